#include "widgets/ui_widget_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"
#include "widgets/grid_layout_group_ex.h"
#include "widgets/input/event_trigger_listener.h"
#include "widgets/text/sprite_graphic.h"
#include "widgets/views/auto_fit_text_size.h"
#include "widgets/voice_button_ex.h"

namespace widgets {
namespace {

using ui::testing_ui::WidgetTest;

// The panel of the widget tests with this subsystem's components: an extended button "voice"
// (label "image/Text"), a label "bg/label" that fits its background, a text "rich" with inline
// sprites, an object "hot" for pointer events and a reversed grid "list" holding "tpl".
class WidgetComponentsTest : public WidgetTest {
 protected:
  WidgetComponentsTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          engine::GameObject* voice = t.Child(root, "voice");
          voice->AddComponent<VoiceButtonEX>();
          t.Widget<engine::Text>(t.Child(voice, "image"), "Text")->text = "Hold";
          engine::GameObject* bg = t.Child(root, "bg");
          engine::GameObject* label = t.Child(bg, "label");
          label->AddComponent<engine::Text>()->fontSize = 20;
          label->AddComponent<AutoFitTextSize>();
          engine::GameObject* rich = t.Child(root, "rich");
          rich->AddComponent<engine::Text>();
          t.Child(rich, "sprites")->AddComponent<SpriteGraphic>();
          t.Widget<engine::Text>(root, "plaintext");
          t.Child(root, "hot");
          engine::GameObject* list = t.Child(root, "list");
          list->AddComponent<GridLayoutGroupEx>()->m_ReverseOrder = true;
          t.Child(list, "first");
          t.Child(list, "tpl");
        }) {
    Run(R"(
      voice = reg("VoiceButtonEX", "voice"); label = reg("Text", "bg/label")
      hot = reg("Transform", "hot"); tpl = reg("Transform", "list/tpl")
      item = reg("ControlLuaBehaviour", "item")
    )");
  }
};

TEST_F(WidgetComponentsTest, ExtendedButtonLabelStateAndClicks) {
  EXPECT_EQ(Eval("PM.GetExButtonValue(pid, voice)"), "Hold");
  Run("PM.SetExButtonValue(pid, voice, 'Talk'); PM.SetExButtonValue(pid, 999, 'x')");
  EXPECT_EQ(Get<engine::Text>("voice/image/Text")->text, "Talk");
  EXPECT_EQ(Eval("PM.GetExButtonValue(-1, voice)"), "");
  Run("clicks = 0; PM.ExButtonAddClick(pid, voice, function() clicks = clicks + 1 end)");
  StepFrames(3);
  engine::UIInput::Click(At("voice"));
  Step();
  engine::UIInput::Click(At("voice"));  // debounced with every other button
  EXPECT_EQ(Eval("clicks"), "1");
  StepFrames(3);
  Run("PM.SetExButtonEnable(pid, voice, false)");
  engine::UIInput::Click(At("voice"));
  EXPECT_EQ(Eval("clicks"), "1");
  Run("PM.SetExButtonEnable(panel, voice, true); PM.ExButtonRemoveClick(pid, voice)");
  engine::UIInput::Click(At("voice"));
  EXPECT_EQ(Eval("clicks"), "1");
  // A second registration under the same name is refused; the first stays.
  Run(R"(
    PM.ExButtonAddClick(pid, voice, function() clicks = clicks + 10 end)
    PM.ExButtonAddClick(pid, voice, function() clicks = clicks + 100 end)
  )");
  StepFrames(3);
  engine::UIInput::Click(At("voice"));
  EXPECT_EQ(Eval("clicks"), "11");
}

TEST_F(WidgetComponentsTest, PointerEventsAppendAndDeleteByKind) {
  Run(R"(
    got = {}
    PM.SetEventClick(pid, hot, function() got[#got + 1] = "click1" end)
    PM.SetEventClick(pid, hot, function() got[#got + 1] = "click2" end)
    PM.SetEventClickDown(pid, hot, function() got[#got + 1] = "down" end)
    PM.SetEventDrag(PM.GetPanelCompomentObj(pid, hot), function() got[#got + 1] = "drag" end)
    PM.SetEventSelect(-1, hot, function() got[#got + 1] = "lost" end)
  )");
  engine::UIInput::Click(At("hot"));
  engine::UIInput::Pointer(At("hot"), engine::PointerEvent::Drag);
  engine::UIInput::Pointer(At("hot"), engine::PointerEvent::Select);
  EXPECT_EQ(Eval("table.concat(got, ' ')"), "down click1 click2 drag");
  // Deleting removes every callback of the kind, also ones other code added.
  auto* listener = At("hot")->GetComponent<EventTriggerListener>();
  ASSERT_NE(listener, nullptr);
  int native = 0;
  listener->onClick.AddListener([&native](engine::GameObject*) { ++native; });
  Run(R"(
    got = {}
    PM.DelEventClick(pid, hot)
    PM.SetEventClick(pid, hot, function() got[#got + 1] = "new" end)
  )");
  engine::UIInput::Click(At("hot"));
  EXPECT_EQ(Eval("table.concat(got, ' ')"), "down new");
  EXPECT_EQ(native, 0);
  // Each of the nine kinds reaches its own list.
  Run("kinds = {}");
  for (const auto& [name, kind] : ui::PanelManager::PointerEventNames()) {
    Run("PM.SetEvent" + name + "(pid, hot, function() kinds[#kinds + 1] = '" + name + "' end)");
    engine::UIInput::Pointer(At("hot"), kind);
    Run("PM.DelEvent" + name + "(pid, hot)");
    engine::UIInput::Pointer(At("hot"), kind);
  }
  EXPECT_EQ(Eval("table.concat(kinds, ' ')"),
            "ClickDown ClickUp ClickEnter ClickExit Click BeginDrag Drag EndDrag Select");
}

TEST_F(WidgetComponentsTest, AutoSizedTextsFitTheirBackground) {
  Run(R"(PM.SetTextValueAutoSize(pid, label, [[a\nb]]))");
  auto* text = Get<engine::Text>("bg/label");
  EXPECT_EQ(text->text, "a\nb");
  ASSERT_GT(text->preferredWidth(), 0);
  // A short text: the least width plus the side offset; two lines of 20 plus the top offset.
  EXPECT_FLOAT_EQ(Get<engine::RectTransform>("bg")->sizeDelta.x, 602);
  EXPECT_FLOAT_EQ(Get<engine::RectTransform>("bg")->sizeDelta.y, 200);
  // Within 0.01 of the recorded width the background is left as it is.
  Get<engine::RectTransform>("bg")->sizeDelta.x = 7;
  Run(R"(PM.SetTextValueAutoSize(pid, label, [[a\nb]]))");
  EXPECT_FLOAT_EQ(Get<engine::RectTransform>("bg")->sizeDelta.x, 7);
}

TEST_F(WidgetComponentsTest, InlineSpriteTexts) {
  auto* rich = Get<engine::Text>("rich");
  rich->gameObject()->SetActive(false);
  ui::PanelManager::ShowInlieSpriteText("  win <#coin> now\n ", rich);
  EXPECT_EQ(rich->text, "win <quad name=coin size=56 width=1 /> now");
  EXPECT_TRUE(rich->gameObject()->activeSelf());
  EXPECT_EQ(rich->verticesDirtyCount, 1);
  ui::PanelManager::ShowInlieSpriteText("<#a\nb><#c>", rich);  // the name may hold line breaks
  EXPECT_EQ(rich->text, "<quad name=a\nb size=56 width=1 /><quad name=c size=56 width=1 />");
  // Without an inline sprite renderer, or without a text, nothing changes.
  auto* plain = Get<engine::Text>("plaintext");
  plain->text = "keep";
  ui::PanelManager::ShowInlieSpriteText("<#x>", plain);
  ui::PanelManager::ShowInlieSpriteText(std::nullopt, rich);
  EXPECT_EQ(plain->text, "keep");
  EXPECT_EQ(rich->verticesDirtyCount, 2);
}

TEST_F(WidgetComponentsTest, ClonesIntoAReversedGridComeFirst) {
  Run("copy = PM.CloneSceneObject(pid, tpl, 'row')");
  ASSERT_NE(Eval("copy"), "-1");
  EXPECT_EQ(At("list")->transform()->GetChild(0)->gameObject()->name(), "row");
  Get<GridLayoutGroupEx>("list")->m_ReverseOrder = false;
  Run("copy2 = PM.GetPanelCloneSceneObject(pid, tpl, -1, -1, -1, -1)");
  engine::Transform* list = At("list")->transform();
  EXPECT_EQ(list->GetChild(list->childCount() - 1)->gameObject()->name(), "tpl");
  EXPECT_EQ(list->GetChild(0)->gameObject()->name(), "row");
}

}  // namespace
}  // namespace widgets
