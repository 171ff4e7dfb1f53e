// The render-texture operations from Lua: the avatar camera object's render texture reaches the
// texture widget, directly or through its material texture; a missing object, an object without
// the avatar camera's component or a widget of another kind leave it as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "ui/widget_fixture_test.h"
#include "widgets/ui_widget_components.h"
#include "widgets/views/avatar_rt_manager.h"
#include "widgets/views/ui_texture.h"

namespace widgets {
namespace {

using ui::testing_ui::WidgetTest;

class AvatarRtTest : public WidgetTest {
 protected:
  AvatarRtTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          engine::GameObject* face = t.Child(root, "face");
          face->AddComponent<engine::RawImage>();
          face->AddComponent<UITexture>();
        }),
        m_rt(64, 64, 0, "avatar") {
    engine::GameObject::Create("AvatarCam")->AddComponent<AvatarRtManager>()->m_rendertexture =
        &m_rt;
    engine::GameObject::Create("PlainCam");
    Run(R"(face = reg("UITexture", "face"); txt = reg("Text", "txt"))");
  }
  engine::RawImage* Face() {
    return panel->gameObject()
        ->transform()
        ->Find("face")
        ->gameObject()
        ->GetComponent<engine::RawImage>();
  }
  engine::RenderTexture m_rt;
};

TEST_F(AvatarRtTest, TheAvatarRenderTextureReachesTheTextureWidget) {
  ASSERT_NE(Face(), nullptr);
  struct Case {
    const char* call;
    bool shown;
  } cases[] = {
      {"PM.SetRT(pid, face, 'AvatarCam')", true}, {"PM.SetMatRT(pid, face, 'AvatarCam')", true},
      {"PM.SetRT(pid, face, 'PlainCam')", false}, {"PM.SetMatRT(pid, face, 'Nobody')", false},
      {"PM.SetRT(pid, txt, 'AvatarCam')", false}, {"PM.SetRT(pid, 999, 'AvatarCam')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Face()->texture = nullptr;
    Run(c.call);
    EXPECT_EQ(Face()->texture.get(), c.shown ? &m_rt : nullptr);
  }
}

// The avatar camera draws the stage its canvas names into its own texture each frame, and that
// texture is what the texture widget shows; the stage is not drawn on the screen.
TEST_F(AvatarRtTest, TheAvatarCameraFillsTheTextureTheWidgetShows) {
  engine::GameObject* cam = engine::GameObject::Create("StageCam");
  cam->SetActive(false);
  cam->AddComponent<engine::Camera>();
  auto* avatar = cam->AddComponent<AvatarRtManager>();
  avatar->textureSize = {4, 4};
  cam->SetActive(true);
  engine::GameObject* stage = engine::GameObject::Create("Stage");
  stage->AddComponent<engine::Canvas>()->worldCamera = "StageCam";
  stage->AddComponent<engine::RectTransform>()->sizeDelta = {4, 4};
  engine::GameObject* hero = engine::GameObject::Create("hero");
  hero->transform()->SetParent(stage->transform(), false);
  auto* rect = hero->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  hero->AddComponent<engine::Image>()->color = {255, 0, 0, 255};
  Step();
  engine::RenderTexture* rt = avatar->m_rendertexture.get();
  ASSERT_NE(rt, nullptr);
  for (auto [x, y] : {std::pair{0, 0}, {3, 3}, {1, 2}})
    EXPECT_EQ(rt->GetPixel(x, y), (engine::Color32{255, 0, 0, 255})) << x << "," << y;
  auto redOnScreen = [] {
    std::unique_ptr<engine::Texture2D> screen = engine::UIRenderer::Render(4, 4);
    int red = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) red += screen->GetPixel(x, y) == engine::Color32{255, 0, 0, 255};
    return red;
  };
  // The stage itself is not on the screen; through the widget it is.
  EXPECT_EQ(redOnScreen(), 0);
  Run("PM.SetRT(pid, face, 'StageCam')");
  EXPECT_EQ(Face()->texture.get(), rt);
  EXPECT_GT(redOnScreen(), 0);
  // Disabled, the camera keeps no texture: the widget shows none.
  avatar->set_enabled(false);
  EXPECT_EQ(Face()->texture.get(), nullptr);
}

}  // namespace
}  // namespace widgets
