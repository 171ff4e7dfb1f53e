// The stand-ins for the app's Android permission package `com.ombrelune.permission`: the
// permission granter (`FennickPermissionGranter`), the contact reader (`ContactUtils`) and the
// battery reader (`BatteryHandler`), plugin classes of PluginRegistry (phone/plugin_registry.h),
// and the phone's record of the runtime permissions the user has granted (RuntimePermissions).
//
// The granter's static "RequestCameraPermission", "RequestAudioPermission" and
// "RequestContactsPermission" answer later, as the phone does, by a native message
// (phone/native_message.h) to the method "PermissionRequestCallbackInternal" of the scene object
// "!_PermissionManager", carrying "PERMISSION_GRANTED", "PERMISSION_DENIED" or
// "PERMISSION_DENIED_FOREVER". A granted answer grants the permission. What the user answers, first
// that applies: PERMISSION_GRANTED when the permission is granted already; SetRequestAnswer();
// the device profile's "Permissions" → "answers" → Android permission name (a text); granted.
// After how long: SetDelay(), else "Permissions" → "delaySeconds", else at once (the next frame);
// a negative delay never answers. "OpenSetting" opens nothing; "IsNotificationEnabled" answers
// true.
//
// The contact reader answers from SetContacts(), else the profile's "Contacts" (an array: texts as
// they are, other values as JSON), else no contacts: "getAllContacts" (all as one JSON array),
// "getContactsCount", "getContactByIndex" (index; null for an index outside the list) and
// "hasLoadedContacts" (true). Without the contacts permission each fails, as the phone's reader
// does.
//
// The battery reader: construction, "Init" (activity) and "GetTemperature" (tenths of a degree,
// 300 unless the profile's "PhonePlugins" or a test answers another reading).
//
// Every call is recorded and may be made to fail through PluginRegistry. Main thread only; the
// state is reset with PluginRegistry::Reset().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phone {

class PluginRegistry;

class RuntimePermissions {
 public:
  static constexpr std::string_view kCamera = "android.permission.CAMERA";
  static constexpr std::string_view kRecordAudio = "android.permission.RECORD_AUDIO";
  static constexpr std::string_view kReadContacts = "android.permission.READ_CONTACTS";

  // Whether the user granted the permission: as set with SetGranted, else whether the profile's
  // "Permissions" → "granted" (an array of names) lists it.
  static bool IsGranted(std::string_view permission);
  static void SetGranted(std::string_view permission, bool granted);
};

class PermissionPlugins {
 public:
  static constexpr std::string_view kGranterClass =
      "com.ombrelune.permission.FennickPermissionGranter";
  static constexpr std::string_view kContactClass = "com.ombrelune.permission.ContactUtils";
  static constexpr std::string_view kBatteryClass = "com.ombrelune.permission.BatteryHandler";
  static constexpr std::string_view kReceiverObject = "!_PermissionManager";
  static constexpr std::string_view kReceiverMethod = "PermissionRequestCallbackInternal";
  static constexpr int kDefaultTemperature = 300;

  // Tests: what the user answers to a request of the permission (none: never answers), the delay
  // of every later answer and the contact list, until Reset.
  static void SetRequestAnswer(std::string_view permission, std::optional<std::string> answer);
  static void SetDelay(double seconds);
  static void SetContacts(std::vector<std::string> contacts);

 private:
  friend class PluginRegistry;
  // Adds the classes to the registry and forgets every permission, answer and contact set.
  static void Install(PluginRegistry& registry);
};

}  // namespace phone
