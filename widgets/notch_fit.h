// NotchFit: the screen-notch adapter, in the least form the game manager needs until the screen
// adaptation is built: no notch on this device.
//
// Main thread only. The game manager owns its instance.
#pragma once

namespace widgets {

class NotchFit {
 public:
  int GetNotchPixelHeight() const { return 0; }
};

}  // namespace widgets
