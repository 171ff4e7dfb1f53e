#include "app/platform_manager_bindings.h"

#include "app/platform_manager.h"

namespace app {

void RegisterPlatformManager(bridge::Binder& binder) {
  binder.BeginStaticLib("PlatformManager")
      .Function("HasAppleLogin", &PlatformManager::HasAppleLogin)
      .Function("IsIos14", &PlatformManager::IsIos14)
      .Function("ResetAudioSession", &PlatformManager::ResetAudioSession)
      .EndStaticLib();
}

}  // namespace app
