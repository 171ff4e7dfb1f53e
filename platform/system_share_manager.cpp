#include "platform/system_share_manager.h"

#include "engine/log.h"
#include "phone/plugin_registry.h"
#include "phone/system_share_plugin.h"

namespace platform {
namespace {

void CallShare(std::string_view method, const std::string& a, const std::string& b) {
  auto done =
      phone::PluginRegistry::Instance().Call(phone::SystemSharePlugin::kClass, method, {a, b});
  if (!done)
    engine::Debug::LogError("SystemShareManager " + std::string(method) + ": " + done.message());
}

}  // namespace

void SystemShareManager::StartSystemShare(const std::string& title,
                                          const std::string& chooserText) {
  CallShare("StartSystemShare", title, chooserText);
}

void SystemShareManager::SendMsg(const std::string& phone, const std::string& text) {
  CallShare("SendSMS", phone, text);
}

}  // namespace platform
