// CaptureUtil: a debug screenshot tool. Its on-screen interface has three buttons, each taking a
// screenshot its own way into its own file under the application data folder:
//   "screenshot method 1"  the engine's screen capture to mPath1;
//   "screenshot method 2"  the screen rectangle (0, 0, 1024, 768) read at the end of the frame
//                          into 24-bit RGB and written as PNG to mPath2;
//   "screenshot method 3"  switches to the camera of CameraTrans (the main camera off, both
//                          stay so) and renders it into a render texture of the rectangle's size
//                          at the end of the frame, read as in method 2, to mPath3.
//
// Main thread only. Owned by its game object; the render texture of method 3 lives for one
// capture.
#pragma once

#include <string>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace widgets {

class CaptureUtil : public engine::MonoBehaviour {
 public:
  static constexpr float kButtonHeight = 30;

  std::string mPath1;
  std::string mPath2;
  std::string mPath3;
  engine::Handle<engine::Transform> CameraTrans;

  void Start() override;
  void OnGUI() override;

  // The engine's capture of the whole screen to `fileName`.
  static void CaptureByEngine(const std::string& fileName);
  // At the end of the frame: `rect` of the screen as RGB 24-bit PNG to `fileName`.
  void CaptureByRect(engine::Rect rect, const std::string& fileName);
  // At the end of the frame: `camera` rendered into a render texture of `rect`'s size, `rect`
  // of it as RGB 24-bit PNG to `fileName`.
  void CaptureByCamera(engine::Camera* camera, engine::Rect rect, const std::string& fileName);

 private:
  engine::Routine CaptureByRectRoutine(engine::Rect rect, std::string fileName);
  engine::Routine CaptureByCameraRoutine(engine::Handle<engine::Camera> camera, engine::Rect rect,
                                         std::string fileName);
};

}  // namespace widgets
