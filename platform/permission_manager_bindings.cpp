/*
 * Makes two component singletons reachable from Lua by giving the binder a registration function
 * for each class and for its singleton base. Filling or emptying the registry only records or
 * clears those functions. The classes are described to a binder when a registration function runs.
 * Static C++ members become functions called on the class table with a dot, while instance members
 * go through lambdas that take the object, so scripts call them with a colon on the instance.
 */
#include "platform/permission_manager_bindings.h"

#include <string>

#include "app/lua_binder.h"
#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "platform/face_unity_manager.h"
#include "platform/permission_manager.h"

namespace platform {
namespace {

// The tags are string views, so each read hands the binder a std::string of its own.
std::string Text(std::string_view v) { return std::string(v); }

void RegisterPermissionManager(bridge::Binder& b) {
  using M = PermissionManager;
  // Instance() is not listed here: scripts reach it through the ComponentSingleton base named as
  // the second template argument. The three state properties are getters that run at each access,
  // so a script that polls loadedContacts sees the value of that moment.
  b.BeginClass<M, foundation::ComponentSingleton<M>>("PermissionManager")
      .StaticProperty("PERMISSION_CAMERA", [] { return Text(M::PERMISSION_CAMERA); })
      .StaticProperty("PERMISSION_AUDIO", [] { return Text(M::PERMISSION_AUDIO); })
      .StaticProperty("PERMISSION_CONTACTS", [] { return Text(M::PERMISSION_CONTACTS); })
      .StaticProperty("PERMISSION_SENDSMS", [] { return Text(M::PERMISSION_SENDSMS); })
      .StaticProperty("PERMISSION_GRANTED", [] { return Text(M::PERMISSION_GRANTED); })
      .StaticProperty("PERMISSION_DENIED", [] { return Text(M::PERMISSION_DENIED); })
      .StaticProperty("PERMISSION_DENIED_FOREVER",
                      [] { return Text(M::PERMISSION_DENIED_FOREVER); })
      .StaticProperty("currentPermission", [] { return M::currentPermission; })
      .StaticProperty("strContacts", [] { return M::strContacts; })
      .StaticProperty("loadedContacts", [] { return M::loadedContacts; })
      .Function("RequestCameraPermission", &M::RequestCameraPermission)
      .Function("RequestAudioPermission", &M::RequestAudioPermission)
      .Function("RequestContactsPermission", &M::RequestContactsPermission)
      .Function("RequestNotification", &M::RequestNotification)
      .Function("RequestSendSmsPermission", &M::RequestSendSmsPermission)
      .Function("OpenSetting", &M::OpenSetting)
      .Function("IsNotificationEnabled", &M::IsNotificationEnabled)
      .Function("HasContactsPermission", &M::HasContactsPermission)
      .Function("GetContacts", &M::GetContacts)
      .Function("GetContactsCount", &M::GetContactsCount)
      .Function("getContactByIndex", &M::getContactByIndex)
      .Function("hasLoadedContacts", &M::hasLoadedContacts)
      .Function("HasUserMicrophonePermission", &M::HasUserMicrophonePermission)
      .Function("HasUserCameraPermission", &M::HasUserCameraPermission)
      .Method("PermissionRequestCallbackInternal",
              [](M& m, const std::string& result) { m.PermissionRequestCallbackInternal(result); })
      .Method("UpdateContact", [](M& m) { m.UpdateContact(); })
      .EndClass();
}

void RegisterFaceUnityManager(bridge::Binder& b) {
  using M = FaceUnityManager;
  b.BeginClass<M, foundation::ComponentSingleton<M>>("FaceUnityManager")
      .Method("RequestAuthorization", [](M& m) { m.RequestAuthorization(); })
      .Function("HasMicrophonePermission", &M::HasMicrophonePermission)
      .Function("HasCamPermission", &M::HasCamPermission)
      .Function("HasMicrophoneAndCam", &M::HasMicrophoneAndCam)
      .Method("StartFaceMode", [](M& m) { m.StartFaceMode(); })
      .EndClass();
}

}  // namespace

void ProvidePermissionLuaBindings(bool provide) {
  // With provide false each name is given null instead of its function, so one list of names
  // serves both filling and emptying, and a name added below is covered in both directions.
  auto fn = [provide](app::LuaRegisterFn f) { return provide ? f : nullptr; };
  app::LuaBinder::Provide("PermissionManager", fn(RegisterPermissionManager));
  app::LuaBinder::Provide("FaceUnityManager", fn(RegisterFaceUnityManager));
  // The slot key carries the module path, while the registration gets the bare class name. A
  // script uses the full path, as in
  // Velotra.Engine.Utility.ComponentSingleton_PermissionManager.Instance().
  app::LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_PermissionManager",
                          fn([](bridge::Binder& b) {
                            app::RegisterComponentSingleton<PermissionManager>(
                                b, "ComponentSingleton_PermissionManager");
                          }));
  app::LuaBinder::Provide(
      "Velotra.Engine.Utility.ComponentSingleton_FaceUnityManager", fn([](bridge::Binder& b) {
        app::RegisterComponentSingleton<FaceUnityManager>(b, "ComponentSingleton_FaceUnityManager");
      }));
}

}  // namespace platform
