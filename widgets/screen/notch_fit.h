// NotchFit: the screen-notch adapter. It holds the Android notch wrapper (AndoridNotchFit),
// answers the notch height in pixels and moves a UI element down below the notch.
//
// Init makes the wrapper when it is missing and initialises the plugin's notch setting; the first
// height query runs it when nothing has, so the setting is always initialised before the first
// query. Without a wrapper (after Dispose) the height is asked again through a new one.
//
// Main thread only. The game manager owns its instance (shared with the scripts); NotchFit owns
// its wrapper.
#pragma once

#include <memory>

#include "widgets/screen/andorid_notch_fit.h"

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine

namespace widgets {

class NotchFit {
 public:
  void Init();
  // The notch height in pixels; 0 when there is none or the plugin fails.
  int GetNotchPixelHeight();
  // Lowers the element by `pixelHeight` screen pixels as the UI camera sees it: only its local y
  // changes (to the lowered point in its parent's rectangle, or its own without a parent
  // rectangle). Nothing happens without an element.
  static void Fit(engine::RectTransform* rt, const engine::Camera* uiCam, int pixelHeight);
  void Dispose();

  const AndoridNotchFit* android() const { return m_android.get(); }

 private:
  std::unique_ptr<AndoridNotchFit> m_android;
};

}  // namespace widgets
