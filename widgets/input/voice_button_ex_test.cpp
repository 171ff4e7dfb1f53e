#include "widgets/input/voice_button_ex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class VoiceButtonEXTest : public testing_support::EngineTest {
 protected:
  VoiceButtonEXTest() {
    m_button = engine::GameObject::Create("voice")->AddComponent<VoiceButtonEX>();
    m_button->m_VoiceName = "hello";
    m_button->onClick().AddListener([this] { ++m_clicks; });
  }
  engine::GameObject* Child(const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(m_button->transform(), false);
    return go;
  }
  VoiceButtonEX* m_button;
  int m_clicks = 0;
};

TEST_F(VoiceButtonEXTest, PressesLogTheVoiceAndClickOnlyWhenInteractable) {
  using B = engine::PointerEventData::InputButton;
  struct Case {
    const char* name;
    bool interactable;
    bool submit;
    B button;
    int clicks;
  };
  const Case cases[] = {
      {"primary click", true, false, B::Left, 1},
      {"secondary click", true, false, B::Right, 0},
      {"submit", true, true, B::Left, 1},
      {"click, not interactable", false, false, B::Left, 0},
      {"submit, not interactable", false, true, B::Left, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_clicks = 0;
    log().Clear();
    m_button->set_interactable(c.interactable);
    if (c.submit) {
      m_button->OnSubmit();
    } else {
      engine::PointerEventData data;
      data.button = c.button;
      engine::UIInput::Pointer(m_button->gameObject(), engine::PointerEvent::Click, data);
    }
    EXPECT_EQ(m_clicks, c.clicks);
    EXPECT_EQ(log().Count("Player Voice hello"), c.clicks);
  }
  EXPECT_FALSE(m_button->isDown());
  EXPECT_FALSE(m_button->isEnter());
}

TEST_F(VoiceButtonEXTest, ASubmitFlashesThePressedStateForTheFadeTime) {
  m_button->fadeDuration = 0.1f;
  m_button->OnSubmit();
  EXPECT_EQ(m_button->currentSelectionState(), VoiceButtonEX::SelectionState::Pressed);
  Step(0.05);
  EXPECT_EQ(m_button->currentSelectionState(), VoiceButtonEX::SelectionState::Pressed);
  Step(0.06);
  EXPECT_EQ(m_button->currentSelectionState(), VoiceButtonEX::SelectionState::Normal);
}

TEST_F(VoiceButtonEXTest, TheLabelIsTheTextChildOrElseTheFirstChild) {
  EXPECT_EQ(m_button->text(), std::nullopt);
  m_button->set_text("ignored");
  EXPECT_EQ(m_button->text(), std::nullopt);
  auto* first = Child("first")->AddComponent<engine::Text>();
  first->text = "one";
  EXPECT_EQ(m_button->text(), "one");
  Child("Text");  // no text component: the first child still labels it
  EXPECT_EQ(m_button->text(), "one");
  auto* named = m_button->transform()->Find("Text")->gameObject()->AddComponent<engine::Text>();
  m_button->set_text("two");
  EXPECT_EQ(named->text, "two");
  EXPECT_EQ(first->text, "one");
}

}  // namespace
}  // namespace widgets
