// The follow item's placement, the chat bubble's fit to its text and the avatar camera's render
// texture, through the UI model and the stepped clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "widgets/views/auto_fit_text_size.h"
#include "widgets/views/avatar_rt_manager.h"
#include "widgets/views/follow_item.h"

namespace widgets {
namespace {

class FollowFitAvatarTest : public testing_support::EngineTest {};

TEST_F(FollowFitAvatarTest, FollowerSitsOverItsTargetInTheRectanglesSpace) {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  auto* rect = canvas->AddComponent<engine::RectTransform>();
  rect->set_position({20, 10, 0});
  rect->set_localScale({2, 2, 1});
  engine::GameObject* target = engine::GameObject::Create("hero");
  target->transform()->set_position({100, 50, 0});
  auto* follow = engine::GameObject::Create("bar")->AddComponent<FollowItem>();
  follow->transform()->set_localPosition({1, 1, 1});
  Step();
  EXPECT_EQ(follow->transform()->localPosition(), (engine::Vector3{1, 1, 1}));  // nothing set
  // No cameras: world units are screen pixels, so (100 + 10 - 20) / 2, (50 + 4 - 10) / 2.
  follow->SetFollowTarget(target->transform(), {10, 4, 0}, rect, nullptr, nullptr);
  Step();
  EXPECT_EQ(follow->transform()->localPosition(), (engine::Vector3{45, 22, 0}));
  target->transform()->set_position({60, 30, 0});
  Step();
  EXPECT_EQ(follow->transform()->localPosition(), (engine::Vector3{25, 12, 0}));
  // A target that goes stops the follow where it is.
  engine::Object::DestroyImmediate(target);
  Step();
  EXPECT_EQ(follow->transform()->localPosition(), (engine::Vector3{25, 12, 0}));
  follow->Clear();
  EXPECT_FALSE(follow->m_rectTransform);
  EXPECT_EQ(follow->m_worldOffset, (engine::Vector3{0, 0, 0}));
}

// A bubble "bg" (pivot centred) holding the text "label" of font size 20 in a rectangle 300 wide.
class BubbleTest : public FollowFitAvatarTest {
 protected:
  BubbleTest() {
    engine::GameObject* bg = engine::GameObject::Create("bg");
    background = bg->AddComponent<engine::RectTransform>();
    background->sizeDelta = {10, 100};
    engine::GameObject* label = engine::GameObject::Create("label");
    label->transform()->SetParent(bg->transform(), false);
    textRect = label->AddComponent<engine::RectTransform>();
    textRect->sizeDelta = {300, 40};
    text = label->AddComponent<engine::Text>();
    text->fontSize = 20;
    fit = label->AddComponent<AutoFitTextSize>();
  }
  engine::RectTransform* background = nullptr;
  engine::RectTransform* textRect = nullptr;
  engine::Text* text = nullptr;
  AutoFitTextSize* fit = nullptr;
};

TEST_F(BubbleTest, BackgroundTakesTheWidthRuleAndThePreferredHeight) {
  std::string sentence;
  for (int i = 0; i < 12; ++i) sentence += "hello world ";
  sentence.pop_back();
  struct Case {
    const char* name;
    std::string content;
    bool multline, lowerCorner, centred, flip;
  };
  const Case cases[] = {
      {"short", "hi", true, false, true, false},
      {"long wrapped", sentence, true, false, true, false},
      {"long on one line", sentence, false, false, true, false},
      {"lower corner kept", "hi", true, true, true, false},
      {"text placed left", "hi", true, false, false, false},
      {"text placed right", "hi", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    background->sizeDelta = {10, 100};
    background->anchoredPosition = {0, 0};
    textRect->anchoredPosition = {3, 3};
    fit->m_multline = c.multline;
    fit->m_Lower_corner_alignment = c.lowerCorner;
    fit->m_iscenter = c.centred;
    fit->m_isFlip = c.flip;
    fit->m_cur_size = 0;
    text->text = c.content;
    fit->SetSize();
    const float w = text->preferredWidth();
    const int lines = engine::TextLayout::LineCount(*text, 300);
    float width = 602;                                       // the least width and the side offset
    if (w + 102 >= 500) width = c.multline ? 402 : w + 102;  // the text's rectangle, or its own
    EXPECT_FLOAT_EQ(background->sizeDelta.x, width);
    EXPECT_FLOAT_EQ(background->sizeDelta.y, lines * 20 + 160.0f);
    if (c.content == sentence) EXPECT_GT(lines, 1);
    EXPECT_FLOAT_EQ(background->anchoredPosition.y, c.lowerCorner ? 40 : 0);  // (100 - 180) / -2
    engine::Vector2 textAt =
        c.centred ? engine::Vector2{3, 3} : engine::Vector2{c.flip ? 602 - 51.0f : 51.0f, 25};
    EXPECT_EQ(textRect->anchoredPosition, textAt);
  }
  // The same text again: within the tolerance, nothing moves.
  background->sizeDelta = {7, 7};
  fit->SetSize();
  EXPECT_EQ(background->sizeDelta, (engine::Vector2{7, 7}));
}

TEST_F(FollowFitAvatarTest, AvatarCameraRendersIntoItsOwnTextureWhileEnabled) {
  struct Case {
    engine::Vector2 size;
    int width, height;
  };
  const Case cases[] = {
      {{0, 512}, 1024, 1024}, {{300.7f, 200.2f}, 300, 200}, {{-5, 10}, 1024, 1024}};
  for (const Case& c : cases) {
    AvatarRtManager probe;
    probe.textureSize = c.size;
    std::unique_ptr<engine::RenderTexture> rt = probe.CreatRenderTexture();
    EXPECT_EQ(rt->width(), c.width);
    EXPECT_EQ(rt->height(), c.height);
    EXPECT_EQ(rt->depth(), 16);
  }

  engine::GameObject* go = engine::GameObject::Create("AvatarCam");
  go->SetActive(false);
  auto* camera = go->AddComponent<engine::Camera>();
  auto* avatar = go->AddComponent<AvatarRtManager>();
  avatar->textureSize = {128, 64};
  go->SetActive(true);
  engine::RenderTexture* first = avatar->m_rendertexture.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(camera->targetTexture.get(), first);
  EXPECT_EQ(avatar->renderTexture(), first);
  engine::Handle<engine::RenderTexture> held(first);
  avatar->set_enabled(false);
  EXPECT_EQ(camera->targetTexture.get(), nullptr);
  EXPECT_EQ(avatar->renderTexture(), nullptr);
  EXPECT_FALSE(held);  // freed, not left on the device
  avatar->set_enabled(true);
  ASSERT_NE(avatar->m_rendertexture.get(), nullptr);
  EXPECT_EQ(camera->targetTexture.get(), avatar->m_rendertexture.get());

  // Without a camera on its object: nothing.
  auto* lone = engine::GameObject::Create("NoCam")->AddComponent<AvatarRtManager>();
  EXPECT_EQ(lone->renderTexture(), nullptr);
}

}  // namespace
}  // namespace widgets
