#include "widgets/text/typewriter_effect.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "engine/game_object.h"
#include "engine/ui/text_generator.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class TypewriterTest : public testing_support::EngineTest {
 protected:
  TypewriterTest() { app::ClientEventManager::ResetForTesting(); }
  ~TypewriterTest() override { app::ClientEventManager::ResetForTesting(); }

  TypewriterEffect* Make(const std::string& str, int cps) {
    engine::GameObject* go = engine::GameObject::Create("typed");
    go->SetActive(false);
    text = go->AddComponent<engine::Text>();
    text->text = str;
    text->resizeTextForBestFit = true;
    auto* t = go->AddComponent<TypewriterEffect>();  // created inactive: the layout's rate next
    t->charsPerSecond = cps;
    t->Awake();  // the rate as the layout gives it is corrected at creation
    go->SetActive(true);
    return t;
  }
  engine::Text* text = nullptr;
};

TEST_F(TypewriterTest, TheSplitKeepsEveryTagAndSpacesTheVisibleCharacters) {
  struct Case {
    std::u32string in;
    std::u32string skeleton;
    std::vector<int> positions;
  };
  const std::vector<Case> cases = {
      {U"<color=red>Hi</color>", U"<color=red>  </color>", {11, 12}},
      {U"a<b>c", U" <b> ", {0, 4}},
      {U"<b></b>", U"<b></b>", {}},
      {U"ab", U"  ", {0, 1}},
      {U"a<b", U"   ", {}},  // counts of < and > differ: nothing is typed
      {U"\u4f60<i>\u597d</i>", U" <i> </i>", {0, 4}},
      {U"", U"", {}},
  };
  for (const Case& c : cases) {
    std::u32string skeleton;
    std::vector<int> positions;
    TypewriterEffect::RichTextSplit(c.in, skeleton, positions);
    EXPECT_EQ(skeleton, c.skeleton) << c.positions.size();
    EXPECT_EQ(positions, c.positions);
  }
}

TEST_F(TypewriterTest, StepsRevealOneCharacterPerGapThenTheLastStepFinishesEveryTypewriter) {
  TypewriterEffect* t = Make("<color=red>Hi</color>", 10);
  TypewriterEffect* other = Make("xy", 10);
  engine::Text* otherText = text;
  int finished = 0;
  t->myEvent.emplace();
  t->myEvent->AddListener([&] { ++finished; });
  EXPECT_FALSE(t->m_ShowText->enabled());  // hidden until typing starts
  EXPECT_FALSE(t->m_ShowText->resizeTextForBestFit);
  app::ClientEventHelper::PushEvent(kTypewriterStartEvent);
  EXPECT_TRUE(t->isActive);
  EXPECT_TRUE(t->m_ShowText->enabled());
  // After each frame of 0.1 s: the text starts empty; each step shows the tags with the
  // characters typed so far and spaces for the rest.
  const std::vector<std::string> shown = {
      "", "<color=red>H </color>", "<color=red>Hi</color>",
      "<color=red>Hi</color>",  // the step after the last character pushes 3004
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    Step(0.1);
    EXPECT_EQ(t->m_ShowText->text, shown[i]) << i;
  }
  EXPECT_FALSE(t->isActive);
  EXPECT_EQ(finished, 1);
  // The other typewriter was finished by the same event: its whole text is shown.
  EXPECT_FALSE(other->isActive);
  EXPECT_EQ(otherText->text, "xy");
  // At most one character per frame, however long the frame.
  app::ClientEventHelper::PushEvent(kTypewriterStartEvent);
  Step(5);
  Step(5);
  EXPECT_EQ(t->m_ShowText->text, "<color=red>H </color>");
}

TEST_F(TypewriterTest, RatesBelowTwoTypeOnePerSecondAndBrokenTagsShowAtTheFirstStep) {
  struct Case {
    int cps;
    float gap;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {-3, 1}, {1, 1}, {2, 0.5f}, {40, 0.025f}}) {
    TypewriterEffect* t = Make("ab", c.cps);
    app::ClientEventHelper::PushEvent(kTypewriterStartEvent);
    EXPECT_FLOAT_EQ(t->_gap, c.gap) << c.cps;
    t->gameObject()->SetActive(false);
    engine::Object::DestroyImmediate(t->gameObject());
  }
  TypewriterEffect* t = Make("a<b", 10);
  app::ClientEventHelper::PushEvent(kTypewriterStartEvent);
  Step(0.1);
  EXPECT_EQ(text->text, "");
  Step(0.1);
  EXPECT_EQ(text->text, "a<b");
  EXPECT_FALSE(t->isActive);
}

TEST_F(TypewriterTest, AListenerErrorIsLoggedAndDestroyedTypewritersHearNoMore) {
  TypewriterEffect* t = Make("a", 10);
  t->myEvent.emplace();
  t->myEvent->AddListener([] { throw std::runtime_error("listener broke"); });
  app::ClientEventHelper::PushEvent(kTypewriterStartEvent);
  app::ClientEventHelper::PushEvent(kTypewriterFinishEvent);
  EXPECT_EQ(log().Count("listener broke"), 1);
  EXPECT_EQ(text->text, "a");
  engine::Object::DestroyImmediate(t->gameObject());
  app::ClientEventHelper::PushEvent(kTypewriterStartEvent);  // no handler left to call
  app::ClientEventHelper::PushEvent(kTypewriterFinishEvent);
}

class WordSpaceTest : public testing_support::EngineTest {
 protected:
  // The x shift of each character's lower-left corner by the spacing.
  std::vector<float> Shifts(const std::string& str, int alignment, float spacing) {
    engine::GameObject* go = engine::GameObject::Create("spaced");
    go->AddComponent<engine::RectTransform>()->sizeDelta = {300, 100};
    auto* t = go->AddComponent<engine::Text>();
    t->text = str;
    t->fontSize = 20;
    t->alignment = alignment;
    engine::RebuildGraphicMesh(*t);
    const auto plain = go->GetComponent<engine::CanvasRenderer>()->uiVertices();
    go->AddComponent<WordSpace>()->Spacing = spacing;
    engine::RebuildGraphicMesh(*t);
    const auto& spaced = go->GetComponent<engine::CanvasRenderer>()->uiVertices();
    std::vector<float> shifts;
    for (std::size_t i = 0; i < str.size(); ++i) {
      if (str[i] == '\n') continue;
      const float d = spaced[4 * i + 3].position.x - plain[4 * i + 3].position.x;
      // Every corner of a quad moves alike; y never moves.
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(spaced[4 * i + k].position.x - plain[4 * i + k].position.x, d);
        EXPECT_FLOAT_EQ(spaced[4 * i + k].position.y, plain[4 * i + k].position.y);
      }
      shifts.push_back(d);
    }
    engine::Object::DestroyImmediate(go);
    return shifts;
  }
};

TEST_F(WordSpaceTest, SpacingFollowsTheAlignmentLineByLine) {
  struct Case {
    std::string text;
    int alignment;
    std::vector<float> shifts;
  };
  const std::vector<Case> cases = {
      {"abcd", 0, {0, 10, 20, 30}},      {"abcd", 3, {0, 10, 20, 30}},
      {"abcd", 4, {-20, -10, 0, 10}},    {"abcd", 7, {-20, -10, 0, 10}},
      {"abcd", 2, {-40, -30, -20, -10}}, {"abcd", 8, {-40, -30, -20, -10}},
      {"ab\ncd", 0, {0, 10, 0, 10}},     {"ab\ncd", 1, {-5, 5, -5, 5}},
      {"ab\ncd", 5, {-10, 0, -10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.alignment));
    EXPECT_EQ(Shifts(c.text, c.alignment, 10), c.shifts);
  }
}

TEST_F(WordSpaceTest, WithoutATextItWarnsAndChangesNothing) {
  engine::GameObject* go = engine::GameObject::Create("bare");
  auto* effect = go->AddComponent<WordSpace>();
  engine::VertexHelper vh;
  vh.AddUIVertexQuad({});
  effect->ModifyMesh(vh);
  EXPECT_EQ(log().Count("Missing Text component"), 1);
  EXPECT_EQ(vh.vertices()[0].position.x, 0);
}

}  // namespace
}  // namespace widgets
