// PlatformManager: platform queries of the scripts on this device family: no Apple sign-in, not
// iOS 14, and no audio session to reset. Any thread; no state.
#pragma once

namespace app {

class PlatformManager {
 public:
  static bool HasAppleLogin() { return false; }
  static bool IsIos14() { return false; }
  static void ResetAudioSession() {}
};

}  // namespace app
