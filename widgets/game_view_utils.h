// GameViewUtils: the screen utilities, in the least form the start-up needs until the screen
// adaptation is built: the camera scale, computed on first use.
//
// Main thread only.
#pragma once

namespace widgets {

struct GameViewUtils {
  static float CameraScale();
};

}  // namespace widgets
