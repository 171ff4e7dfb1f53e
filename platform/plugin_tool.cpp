#include "platform/plugin_tool.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "phone/plugin_registry.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using phone::PluginRegistry;
using phone::PluginValue;

std::unique_ptr<PluginTool>& Shared() {
  static std::unique_ptr<PluginTool> tool;
  return tool;
}

// Calls a method of the studio class. A failure gives none and its message; Call() logs it.
engine::Result<PluginValue> Raw(std::string_view method, phone::PluginArgs args) {
  return PluginRegistry::Instance().Call(PluginRegistry::kStudioClass, method, std::move(args));
}

// Calls a method of the studio class; a failure is logged naming the operation and gives none.
std::optional<PluginValue> CallStudio(std::string_view op, std::string_view method,
                                      phone::PluginArgs args = {}) {
  engine::Result<PluginValue> answer = Raw(method, std::move(args));
  if (!answer.ok()) {
    engine::Debug::LogError("PluginTool." + std::string(op) + ": " + answer.status().message());
    return std::nullopt;
  }
  return std::move(answer).value();
}

bool AsBool(const std::optional<PluginValue>& v) { return v && v->is_boolean() && v->get<bool>(); }
std::string AsText(const std::optional<PluginValue>& v) {
  return v && v->is_string() ? v->get<std::string>() : std::string();
}
template <typename Int>
Int AsInt(const std::optional<PluginValue>& v) {
  return v && v->is_number_integer() ? v->get<Int>() : Int{0};
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return value;
}

// A free-size call: "exception===" and the message on failure, 0.
std::int64_t FreeSize(std::string_view method, phone::PluginArgs args) {
  engine::Result<PluginValue> answer = Raw(method, std::move(args));
  if (!answer.ok()) {
    engine::Debug::LogError("exception===" + answer.status().message());
    return 0;
  }
  return AsInt<std::int64_t>(*answer);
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

bool PluginTool::Init() { return AsBool(CallStudio("Init", "Init")); }

bool PluginTool::HasViberator() {
  EnsureObject();
  return AsBool(CallStudio("HasViberator", "HasViberator"));
}

void PluginTool::HitHard() {
  EnsureObject();
  CallStudio("HitHard", "HitHard");
}

bool PluginTool::HasDataFile(const std::string& folder) {
  EnsureObject();
  return AsBool(CallStudio("HasDataFile", "DataExist", {folder}));
}

bool PluginTool::AssetFileExist(const std::string& path) {
  EnsureObject();
  return AsBool(CallStudio("AssetFileExist", "FileExist", {path}));
}

void PluginTool::Install(const std::string& file) {
  EnsureObject();
  CallStudio("Install", "InstallApk", {file});
}

void PluginTool::OpenUrl(const std::string& url) {
  EnsureObject();
  CallStudio("OpenUrl", "OpenUrl", {url});
}

int PluginTool::GetAssetFilesNumber(const std::string& dir) {
  EnsureObject();
  return AsInt<int>(CallStudio("GetAssetFilesNumber", "BeginCopyDataFiles", {dir}));
}

std::string PluginTool::GetAssetFileName(int index) {
  EnsureObject();
  return AsText(CallStudio("GetAssetFileName", "GetNeedCopyFileName", {index}));
}

void PluginTool::CopyAFile(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return;
  EnsureObject();
  CallStudio("CopyAFile", "CopyAFile", {source, target});
}

void PluginTool::CopyAssets(const std::string& dir, const std::string& target) {
  EnsureObject();
  CallStudio("CopyAssets", "CopyAssets", {dir, target});
}

std::string PluginTool::GetMobileCPUInfo() {
  if (mCpuInfo.empty()) {
    EnsureObject();
    std::string text = AsText(CallStudio("GetMobileCPUInfo", "GetCpuInfo"));
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    mCpuInfo = std::move(text);
  }
  return mCpuInfo;
}

std::string PluginTool::GetBundleId() {
  EnsureObject();
  return AsText(CallStudio("GetBundleId", "GetBundleId"));
}

std::string PluginTool::GetBundleVersion() {
  EnsureObject();
  return AsText(CallStudio("GetBundleVersion", "GetBundleVersion"));
}

std::string PluginTool::GetSDCardPath() {
  EnsureObject();
  return AsText(CallStudio("GetSDCardPath", "GetSDCardPath"));
}

std::string PluginTool::GetSysPath() {
  EnsureObject();
  return AsText(CallStudio("GetSysPath", "GetSysPath"));
}

std::int64_t PluginTool::GetSDFreeSize() {
  const std::string card = GetSDCardPath();
  if (card.empty()) return 0;
  return FreeSize("GetSDFreeSize", {card});
}

std::int64_t PluginTool::GetFreeSize() {
  EnsureObject();
  return FreeSize("GetFreeSize", {});
}

int PluginTool::GetNetState() {
  EnsureObject();
  engine::Result<PluginValue> answer = Raw("GetNetState", {});
  if (!answer.ok()) {
    engine::Debug::LogError(answer.status().message());
    return -1;
  }
  return AsInt<int>(*answer);
}

void PluginTool::CopyToClipboard(const std::string& text) {
  if (text.empty()) return;
  EnsureObject();
  engine::Result<PluginValue> answer = Raw("CopyTextToClipboard", {text});
  if (!answer.ok()) engine::Debug::LogError(answer.status().message());
}

std::string PluginTool::GetFromClipboard() {
  EnsureObject();
  engine::Result<PluginValue> answer = Raw("GetTextFromClipboard", {});
  if (!answer.ok()) {
    engine::Debug::LogError(answer.status().message());
    return std::string();
  }
  return AsText(*answer);
}

void PluginTool::EnableLockScreen() {
  EnsureObject();
  CallStudio("EnableLockScreen", "EnableLockScreen");
}

std::int64_t PluginTool::GetInstallAssetsSDCardSize() {
  EnsureObject();
  return AsInt<std::int64_t>(
      CallStudio("GetInstallAssetsSDCardSize", "GetInstallAssetsSDCardSize"));
}

std::string PluginTool::GetAvailMemory() {
  EnsureObject();
  return AsText(CallStudio("GetAvailMemory", "GetAvailMemory"));
}

std::string PluginTool::GetTotalMemory() {
  EnsureObject();
  return AsText(CallStudio("GetTotalMemory", "GetTotalMemory"));
}

std::string PluginTool::GetAllMemoryInfo() {
  EnsureObject();
  return AsText(CallStudio("GetAllMemoryInfo", "GetMemInfo"));
}

void PluginTool::SetBrightness(int value) {
  EnsureObject();
  CallStudio("SetBrightness", "setBrightness", {value});
}

int PluginTool::GetBrightness() {
  EnsureObject();
  return AsInt<int>(CallStudio("GetBrightness", "getScreenBrightness"));
}

float PluginTool::GetBatLevel() {
  EnsureObject();
  engine::Result<PluginValue> answer = Raw("GetBatLevel", {});
  std::string cause;
  if (!answer.ok()) {
    cause = answer.status().message();
  } else if (!answer->is_string()) {
    cause = "the battery level is not a text";
  } else {
    std::string text = answer->get<std::string>();
    if (text.empty()) return 100.0f;
    text.pop_back();
    float level = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, level);
    if (!text.empty() && ec == std::errc() && p == end) return level;
    cause = "the battery level \"" + answer->get<std::string>() + "\" is not a number";
  }
  engine::Debug::LogError("GetBatLevel-Exception is " + cause);
  return 100.0f;
}

bool PluginTool::AppIsExist(const std::string& package) {
  EnsureObject();
  engine::Result<PluginValue> answer = Raw("AppIsInstall", {package});
  if (!answer.ok()) {
    engine::Debug::LogError("AppIsExist-Exception is " + answer.status().message());
    return false;
  }
  return AsBool(*answer);
}

void PluginTool::RestartApp() {
  EnsureObject();
  CallStudio("RestartApp", "restartApplication");
}

std::string PluginTool::GetPhoneSign(bool readImei) {
  EnsureObject();
  return AsText(CallStudio("GetPhoneSign", "getPhoneSign", {readImei}));
}

std::string PluginTool::GetResPath() { return engine::Application::persistentDataPath() + "/"; }

bool PluginTool::CopyFile(const std::string& source, const std::string& target) {
  std::error_code ec;
  const fs::path to(target);
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(source, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    engine::Debug::LogWarning("PluginTool.CopyFile " + source + " -> " + target + ": " +
                              ec.message());
    return false;
  }
  return true;
}

void PluginTool::GetAllFilesByRecursion(std::optional<std::vector<std::string>>& list,
                                        const std::string& dir) {
  if (!list) list.emplace();
  if (dir.empty()) return;
  std::vector<fs::path> files, folders;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec)) {
      folders.push_back(it->path());
    } else if (it->is_regular_file(ec)) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : files) list->push_back(f.string());
  for (const fs::path& d : folders) GetAllFilesByRecursion(list, d.string());
}

int PluginTool::GetBundleVersionToInt() {
  const std::string version = GetBundleVersion();
  std::vector<std::string_view> parts;
  std::string_view rest(version);
  while (true) {
    const size_t dot = rest.find('.');
    parts.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (version.empty() || parts.size() < 3) return -1;
  std::optional<int> major = ParseInt(parts[0]), minor = ParseInt(parts[1]),
                     patch = ParseInt(parts[2]);
  if (!major || !minor || !patch) return -1;
  return *major * 10000 + *minor * 100 + *patch;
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
