// FaceUnityManager: the face-effects (video) mode's authorisation. RequestAuthorization asks the
// camera permission, or the microphone's when the camera is granted already (through
// PermissionManager, platform/permission_manager.h), and then checks once a second until both
// are granted; it then tells the scripts (StartFaceMode: client event 100021 through the Lua
// function "CsToLuaManager.PushEvent"). A new request replaces the checking of an earlier one.
//
// Main thread only. A component singleton, owned by the engine (see
// foundation/component_singleton.h).
#pragma once

#include "engine/routine.h"
#include "foundation/component_singleton.h"

namespace platform {

class FaceUnityManager : public foundation::ComponentSingleton<FaceUnityManager> {
 public:
  // The scripts' event of the face-effects mode: camera and microphone are both granted.
  static constexpr int kFaceModeEvent = 100021;

  void RequestAuthorization();
  static bool HasMicrophonePermission();
  static bool HasCamPermission();
  static bool HasMicrophoneAndCam();
  void StartFaceMode();

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  static engine::Routine Authorize(FaceUnityManager* self);

  engine::Coroutine* m_authorization = nullptr;
};

}  // namespace platform
