// The render-texture operations from Lua: the avatar camera object's render texture reaches the
// texture widget, directly or through its material texture; a missing object, an object without
// the avatar camera's component or a widget of another kind leave it as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/graphics.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"
#include "widgets/avatar_rt_manager.h"
#include "widgets/ui_widget_components.h"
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

}  // namespace
}  // namespace widgets
