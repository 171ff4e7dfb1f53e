// PermissionManager: the runtime permissions the table features need (camera, microphone,
// contacts), asked through the app's Android permission granter, and the phone's contact list,
// read through its contact reader (phone/permission_plugins.h). The granter answers a request
// later, as a native message to PermissionRequestCallbackInternal: an answer "denied forever"
// opens the app's system settings, and a granted camera is followed by the microphone request
// while the microphone is missing. UpdateContact, run by the game manager every frame, loads the
// contact list one contact a frame until it is done.
//
// Main thread only. A component singleton, owned by the engine (see
// foundation/component_singleton.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/component_singleton.h"
#include "phone/native_message.h"

namespace platform {

class PermissionManager : public foundation::ComponentSingleton<PermissionManager>,
                          public phone::INativeMessageReceiver {
 public:
  static constexpr std::string_view PERMISSION_CAMERA = "PERMISSION_CAMERA";
  static constexpr std::string_view PERMISSION_AUDIO = "PERMISSION_AUDIO";
  static constexpr std::string_view PERMISSION_CONTACTS = "PERMISSION_READ_CONTACTS";
  static constexpr std::string_view PERMISSION_SENDSMS = "PERMISSION_SEND_SMS";
  static constexpr std::string_view PERMISSION_GRANTED = "PERMISSION_GRANTED";
  static constexpr std::string_view PERMISSION_DENIED = "PERMISSION_DENIED";
  static constexpr std::string_view PERMISSION_DENIED_FOREVER = "PERMISSION_DENIED_FOREVER";

  // The permission asked last (one of the tags above; empty before the first request).
  static inline std::string currentPermission;
  // The contact list as one text, once read; and whether the contact loading is done.
  static inline std::string strContacts;
  static inline bool loadedContacts = false;

  static void RequestCameraPermission();
  static void RequestAudioPermission();
  static void RequestContactsPermission();
  static void RequestNotification() {}
  static void RequestSendSmsPermission() {}
  // Opens the app's page of the system settings.
  static void OpenSetting();
  static bool IsNotificationEnabled();
  static bool HasContactsPermission();
  // The contact list (read once, then the cached text); empty without the contacts permission.
  static std::string GetContacts();
  // The contact reader's count, contact and loaded flag; 0, empty and false without the contacts
  // permission (and when the reader fails).
  static int GetContactsCount();
  static std::string getContactByIndex(int i);
  static bool hasLoadedContacts();
  static bool HasUserMicrophonePermission() { return false; }
  static bool HasUserCameraPermission() { return false; }

  // The granter's answer to the last request (one of the result texts).
  void PermissionRequestCallbackInternal(const std::string& result);
  // One step of the contact loading.
  void UpdateContact();

  int contactNum() const { return m_contactNum; }
  int currentIndex() const { return m_currentIndex; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}
  bool OnNativeMessage(std::string_view method, const std::string& text) override;

 private:
  std::int32_t m_contactNum = -1;  // -1 until the count is read
  std::int32_t m_currentIndex = 0;
};

}  // namespace platform
