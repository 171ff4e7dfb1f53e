#include "platform/plugin_tool.h"

#include <memory>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "phone/plugin_registry.h"

namespace platform {
namespace {

using phone::PluginRegistry;
using phone::PluginValue;

std::unique_ptr<PluginTool>& Shared() {
  static std::unique_ptr<PluginTool> tool;
  return tool;
}

// Calls a method of the studio class; a failure is logged and gives none.
std::optional<PluginValue> CallStudio(std::string_view op, std::string_view method,
                                      phone::PluginArgs args) {
  engine::Result<PluginValue> answer =
      PluginRegistry::Instance().Call(PluginRegistry::kStudioClass, method, std::move(args));
  if (!answer.ok()) {
    engine::Debug::LogError("PluginTool." + std::string(op) + ": " + answer.status().message());
    return std::nullopt;
  }
  return std::move(answer).value();
}

}  // namespace

PluginTool& PluginTool::instance() {
  HOST_ASSERT_MAIN_THREAD("PluginTool");
  std::unique_ptr<PluginTool>& tool = Shared();
  if (!tool) {
    tool.reset(new PluginTool());
    tool->EnsureObject();
  }
  return *tool;
}

void PluginTool::EnsureObject() {
  if (m_constructed) return;
  engine::Status made = PluginRegistry::Instance().Construct(PluginRegistry::kStudioClass);
  if (!made.ok()) {
    engine::Debug::LogError("PluginTool: " + made.message());
    return;
  }
  m_constructed = true;
  Init();
}

bool PluginTool::Init() {
  std::optional<PluginValue> v = CallStudio("Init", "Init", {});
  return v && v->is_boolean() && v->get<bool>();
}

bool PluginTool::AssetFileExist(const std::string& path) {
  EnsureObject();
  std::optional<PluginValue> v = CallStudio("AssetFileExist", "FileExist", {path});
  return v && v->is_boolean() && v->get<bool>();
}

void PluginTool::CopyAFile(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return;
  EnsureObject();
  CallStudio("CopyAFile", "CopyAFile", {source, target});
}

void PluginTool::ResetForTesting() { Shared().reset(); }

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.PluginTool", engine::ResetLayer::Platform,
                                         [] { PluginTool::ResetForTesting(); }};

}  // namespace
}  // namespace platform
