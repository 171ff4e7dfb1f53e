#include "widgets/utilities/capture_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/live_render_objects.h"
#include "testing/temp_dir.h"

namespace widgets {
namespace {

class CaptureUtilTest : public testing_support::EngineTest {
 protected:
  CaptureUtilTest() {
    engine::ApplicationFacts facts;
    facts.screenWidth = 1024;
    facts.screenHeight = 768;
    facts.dataPath = dir.str() + "/app";
    engine::Application::Configure(facts);
    // The screen: red; a tree that only the capture camera draws: green, under the red one.
    Tree("Screen", 0, "", red);
    Tree("CameraOnly", -1, "CaptureCam", green);
    engine::GameObject* main = engine::GameObject::Create("Main Camera");
    mainCamera = main->AddComponent<engine::Camera>();
    engine::GameObject* cam = engine::GameObject::Create("CaptureCam");
    captureCamera = cam->AddComponent<engine::Camera>();
    captureCamera->set_enabled(false);
    tool = engine::GameObject::Create("Capture")->AddComponent<CaptureUtil>();
    tool->CameraTrans = cam->transform();
    Step();
  }

  void Tree(const char* name, int order, const char* camera, engine::Color32 color) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* r = go->AddComponent<engine::RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = order;
    canvas->worldCamera = camera;
    go->AddComponent<engine::Image>()->color = color;
  }

  // The file's PNG: its colour type (2: RGB) and its pixels.
  struct Png {
    int colorType = -1;
    std::unique_ptr<engine::Texture2D> picture = std::make_unique<engine::Texture2D>(0, 0);
  };
  static Png Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    Png png;
    if (bytes.size() > 25) png.colorType = bytes[25];
    png.picture->LoadImage(bytes);
    return png;
  }

  const engine::Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
  testing_support::TempDir dir{"capture_util"};
  engine::Camera* mainCamera = nullptr;
  engine::Camera* captureCamera = nullptr;
  CaptureUtil* tool = nullptr;
};

TEST_F(CaptureUtilTest, ThreeButtonsWriteTheirScreenshots) {
  const std::string data = dir.str() + "/app";
  EXPECT_EQ(tool->mPath1, data + "\\ScreenShot\\ScreenShot1.png");
  EXPECT_EQ(tool->mPath2, data + "\\ScreenShot\\ScreenShot2.png");
  EXPECT_EQ(tool->mPath3, data + "\\ScreenShot\\ScreenShot3.png");
  ASSERT_EQ(engine::GUI::controls().size(), 3u);
  const char* labels[] = {"screenshot method 1", "screenshot method 2", "screenshot method 3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(engine::GUI::controls()[static_cast<std::size_t>(i)].call,
              std::string("Button ") + labels[i] + " 30");
  }

  struct Case {
    float clickY;
    std::string path;
    int width, height, colorType;
    engine::Color32 color;
    const char* what;
  };
  const testing_support::LiveRenderObjects live = testing_support::LiveRenderObjects::Now();
  const std::vector<Case> cases = {
      {15, tool->mPath1, 1024, 768, 6, red, "the engine's capture: the whole screen"},
      {45, tool->mPath2, 1024, 768, 2, red, "the screen's rectangle in 24-bit RGB"},
      {75, tool->mPath3, 1024, 768, 2, green, "the capture camera's own picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GUI::Click({10, c.clickY});
    Step();
    ASSERT_TRUE(std::filesystem::exists(c.path));
    const Png png = Read(c.path);
    EXPECT_EQ(png.colorType, c.colorType);
    EXPECT_EQ(png.picture->width(), c.width);
    EXPECT_EQ(png.picture->height(), c.height);
    EXPECT_EQ(png.picture->GetPixel(512, 384), c.color);
  }
  // Method 3 switched the cameras and both stay so; its render texture is gone.
  EXPECT_TRUE(captureCamera->enabled());
  EXPECT_FALSE(mainCamera->enabled());
  EXPECT_EQ(captureCamera->targetTexture.get(), nullptr);
  EXPECT_EQ(testing_support::LiveRenderObjects::Now().renderTextures, live.renderTextures);
}

TEST_F(CaptureUtilTest, CaptureByRectReadsItsRectangleFromTheLowerLeft) {
  // A blue band over the screen's lowest 100 rows.
  engine::GameObject* band = engine::GameObject::Create("Band");
  auto* r = band->AddComponent<engine::RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 0};
  r->set_offsetMin({0, 0});
  r->set_offsetMax({0, 100});
  band->AddComponent<engine::Canvas>()->sortingOrder = 5;
  band->AddComponent<engine::Image>()->color = {0, 0, 255, 255};
  const std::string path = dir.str() + "/rect.png";
  tool->CaptureByRect(engine::Rect{0, 50, 20, 100}, path);
  EXPECT_FALSE(std::filesystem::exists(path)) << "read at the end of the frame";
  Step();
  const Png png = Read(path);
  ASSERT_EQ(png.picture->height(), 100);
  EXPECT_EQ(png.picture->GetPixel(5, 99), (engine::Color32{0, 0, 255, 255})) << "row 50 from below";
  EXPECT_EQ(png.picture->GetPixel(5, 0), red) << "row 149 from below";
}

}  // namespace
}  // namespace widgets
