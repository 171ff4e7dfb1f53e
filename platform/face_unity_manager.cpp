#include "platform/face_unity_manager.h"

#include "app/cs_to_lua_helper.h"
#include "phone/permission_plugins.h"
#include "platform/permission_manager.h"

namespace platform {

using phone::RuntimePermissions;

bool FaceUnityManager::HasMicrophonePermission() {
  return RuntimePermissions::IsGranted(RuntimePermissions::kRecordAudio);
}

bool FaceUnityManager::HasCamPermission() {
  return RuntimePermissions::IsGranted(RuntimePermissions::kCamera);
}

bool FaceUnityManager::HasMicrophoneAndCam() {
  return HasMicrophonePermission() && HasCamPermission();
}

void FaceUnityManager::RequestAuthorization() {
  StopCoroutine(m_authorization);
  m_authorization = StartCoroutine(Authorize(this));
}

engine::Routine FaceUnityManager::Authorize(FaceUnityManager* self) {
  if (!HasCamPermission()) {
    PermissionManager::RequestCameraPermission();
  } else if (!HasMicrophonePermission()) {
    PermissionManager::RequestAudioPermission();
  }
  for (;;) {
    if (HasMicrophoneAndCam()) {
      self->StartFaceMode();
      co_return;
    }
    co_await engine::WaitForSeconds{1.0};
  }
}

void FaceUnityManager::StartFaceMode() {
  app::CsToLuaHelper::GetInstance()->PushEventToLua(kFaceModeEvent);
}

}  // namespace platform
