#include "widgets/utilities/capture_util.h"

#include <memory>
#include <utility>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/gui.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/screen_capture.h"

namespace widgets {

void CaptureUtil::Start() {
  const std::string& data = engine::Application::dataPath();
  mPath1 = data + "\\ScreenShot\\ScreenShot1.png";
  mPath2 = data + "\\ScreenShot\\ScreenShot2.png";
  mPath3 = data + "\\ScreenShot\\ScreenShot3.png";
}

void CaptureUtil::OnGUI() {
  if (engine::GUILayout::Button("screenshot method 1", kButtonHeight)) CaptureByEngine(mPath1);
  if (engine::GUILayout::Button("screenshot method 2", kButtonHeight))
    CaptureByRect(engine::Rect{0, 0, 1024, 768}, mPath2);
  if (engine::GUILayout::Button("screenshot method 3", kButtonHeight)) {
    engine::Camera* camera = nullptr;
    if (engine::Transform* t = CameraTrans.get()) {
      camera = t->GetComponent<engine::Camera>();
      if (camera != nullptr) camera->set_enabled(true);
    }
    if (engine::Camera* main = engine::Camera::main(); main != nullptr && main != camera)
      main->set_enabled(false);
    CaptureByCamera(camera, engine::Rect{0, 0, 1024, 768}, mPath3);
  }
}

void CaptureUtil::CaptureByEngine(const std::string& fileName) {
  engine::ScreenCapture::CaptureScreenshot(fileName);
}

void CaptureUtil::CaptureByRect(engine::Rect rect, const std::string& fileName) {
  StartCoroutine(CaptureByRectRoutine(rect, fileName));
}

void CaptureUtil::CaptureByCamera(engine::Camera* camera, engine::Rect rect,
                                  const std::string& fileName) {
  StartCoroutine(CaptureByCameraRoutine(engine::Handle<engine::Camera>(camera), rect, fileName));
}

engine::Routine CaptureUtil::CaptureByRectRoutine(engine::Rect rect, std::string fileName) {
  co_await engine::WaitForEndOfFrame{};
  const std::unique_ptr<engine::Texture2D> screen = engine::ScreenCapture::ScreenPicture();
  engine::ScreenCapture::WriteFile(fileName,
                                   engine::ScreenCapture::EncodeRectToRGB24PNG(*screen, rect));
}

engine::Routine CaptureUtil::CaptureByCameraRoutine(engine::Handle<engine::Camera> camera,
                                                    engine::Rect rect, std::string fileName) {
  co_await engine::WaitForEndOfFrame{};
  engine::Camera* cam = camera.get();
  if (cam == nullptr) {
    engine::Debug::LogWarning("CaptureUtil: no camera to capture");
    co_return;
  }
  auto rt = std::make_unique<engine::RenderTexture>(static_cast<int>(rect.width),
                                                    static_cast<int>(rect.height), 0);
  cam->targetTexture = engine::Handle<engine::RenderTexture>(rt.get());
  cam->Render();
  std::vector<std::uint8_t> png = engine::ScreenCapture::EncodeRectToRGB24PNG(*rt, rect);
  cam->targetTexture = nullptr;
  rt.reset();
  engine::ScreenCapture::WriteFile(fileName, png);
}

}  // namespace widgets
