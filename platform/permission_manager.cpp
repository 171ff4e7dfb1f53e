#include "platform/permission_manager.h"

#include "engine/log.h"
#include "engine/seam.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"

namespace platform {
namespace {

using phone::PermissionPlugins;
using phone::PluginRegistry;
using phone::RuntimePermissions;

engine::Result<phone::PluginValue> Granter(std::string_view method) {
  auto answer = PluginRegistry::Instance().Call(PermissionPlugins::kGranterClass, method);
  if (!answer)
    engine::Debug::LogError("PermissionManager " + std::string(method) + ": " + answer.message());
  return answer;
}

engine::Result<phone::PluginValue> Contacts(std::string_view method, phone::PluginArgs args = {}) {
  auto answer =
      PluginRegistry::Instance().Call(PermissionPlugins::kContactClass, method, std::move(args));
  if (!answer)
    engine::Debug::LogError("PermissionManager " + std::string(method) + ": " + answer.message());
  return answer;
}

void Request(std::string_view tag, std::string_view method) {
  PermissionManager::currentPermission = std::string(tag);
  static_cast<void>(Granter(method));
}

}  // namespace

void PermissionManager::RequestCameraPermission() {
  Request(PERMISSION_CAMERA, "RequestCameraPermission");
}

void PermissionManager::RequestAudioPermission() {
  Request(PERMISSION_AUDIO, "RequestAudioPermission");
}

void PermissionManager::RequestContactsPermission() {
  Request(PERMISSION_CONTACTS, "RequestContactsPermission");
}

void PermissionManager::OpenSetting() { Request(PERMISSION_CAMERA, "OpenSetting"); }

bool PermissionManager::IsNotificationEnabled() {
  auto answer = Granter("IsNotificationEnabled");
  return answer && answer->is_boolean() && answer->get<bool>();
}

bool PermissionManager::HasContactsPermission() {
  return RuntimePermissions::IsGranted(RuntimePermissions::kReadContacts);
}

std::string PermissionManager::GetContacts() {
  if (!strContacts.empty()) return strContacts;
  if (!HasContactsPermission()) return {};
  auto answer = Contacts("getAllContacts");
  if (answer && answer->is_string()) strContacts = answer->get<std::string>();
  return strContacts;
}

int PermissionManager::GetContactsCount() {
  if (!HasContactsPermission()) return 0;
  auto answer = Contacts("getContactsCount");
  return answer && answer->is_number_integer() ? answer->get<int>() : 0;
}

std::string PermissionManager::getContactByIndex(int i) {
  if (!HasContactsPermission()) return {};
  auto answer = Contacts("getContactByIndex", {i});
  return answer && answer->is_string() ? answer->get<std::string>() : std::string();
}

bool PermissionManager::hasLoadedContacts() {
  if (!HasContactsPermission()) return false;
  auto answer = Contacts("hasLoadedContacts");
  return answer && answer->is_boolean() && answer->get<bool>();
}

void PermissionManager::PermissionRequestCallbackInternal(const std::string& result) {
  if (result == PERMISSION_DENIED_FOREVER) {
    OpenSetting();
    return;
  }
  if (currentPermission == PERMISSION_CONTACTS || currentPermission == PERMISSION_SENDSMS) return;
  if (currentPermission == PERMISSION_CAMERA && result == PERMISSION_GRANTED &&
      !RuntimePermissions::IsGranted(RuntimePermissions::kRecordAudio))
    RequestAudioPermission();
}

bool PermissionManager::OnNativeMessage(std::string_view method, const std::string& text) {
  if (method != PermissionPlugins::kReceiverMethod) return false;
  PermissionRequestCallbackInternal(text);
  return true;
}

void PermissionManager::UpdateContact() {
  if (loadedContacts) return;
  if (!HasContactsPermission()) {
    loadedContacts = true;
    return;
  }
  if (m_contactNum < 0) {
    auto count = Contacts("getContactsCount");
    if (!count || !count->is_number_integer()) {
      loadedContacts = true;
      return;
    }
    m_contactNum = count->get<std::int32_t>();
    m_currentIndex = 0;
  }
  // An empty list has nothing to fetch: the loading ends here rather than asking the reader for
  // contacts it does not have, frame after frame.
  if (m_currentIndex >= m_contactNum) {
    loadedContacts = true;
    return;
  }
  if (!Contacts("getContactByIndex", {m_currentIndex})) {
    loadedContacts = true;
    return;
  }
  ++m_currentIndex;
  if (m_currentIndex == m_contactNum) loadedContacts = true;
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.PermissionManager.statics",
                                         engine::ResetLayer::Platform, [] {
                                           PermissionManager::currentPermission.clear();
                                           PermissionManager::strContacts.clear();
                                           PermissionManager::loadedContacts = false;
                                         }};

}  // namespace
}  // namespace platform
