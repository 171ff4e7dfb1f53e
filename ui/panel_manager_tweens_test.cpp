#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween.h"
#include "engine/ui/tween_animation.h"
#include "ui/widget_fixture_test.h"

namespace ui {
namespace {

using engine::TweenAnimation;
using testing_ui::WidgetTest;

class TweenOperationsTest : public WidgetTest {
 protected:
  TweenOperationsTest() {
    Run(R"(
      move = PM.GetTweenAnimation(pid, 1, "mover")
      curve = PM.GetTweenAnimation(pid, 20, "mover")
      fade = PM.GetTweenAnimation(pid, 7, "fader")
      scale = PM.GetTweenAnimation(pid, 5, "scaler")
      text = PM.GetTweenAnimation(pid, 8, "texter")
      item = reg("ControlLuaBehaviour", "item")
    )");
  }
  engine::Vector2 Anchored(const std::string& path) {
    return Get<engine::RectTransform>(path)->anchoredPosition;
  }
  // Seconds until the tween of `compid` completes, stepping 1/100 s frames (-1 past 5 s).
  double SecondsToComplete(TweenAnimation* tween) {
    for (int frame = 1; frame <= 500; ++frame) {
      Step(0.01);
      if (tween->tween() && tween->tween()->IsComplete()) return frame * 0.01;
    }
    return -1;
  }
};

TEST_F(TweenOperationsTest, RegistersByAnimationTypeOnce) {
  EXPECT_EQ(Eval("PM.GetTweenAnimation(pid, 1, 'mover') == move"), "true");
  EXPECT_NE(Eval("move"), Eval("curve"));
  EXPECT_EQ(Eval("PM.GetTweenAnimation(pid, 8, 'mover')"), "-1");  // no text tween there
  EXPECT_EQ(Eval("PM.GetTweenAnimation(pid, 1, 'nothing')"), "-1");
  EXPECT_EQ(Eval("PM.GetTweenAnimation(-1, 1, 'mover')"), "-1");
  EXPECT_EQ(Eval("PM.GetTweenAnimation(nil, 1, 'mover')"), "-1");
}

TEST_F(TweenOperationsTest, MovesRunFromTheStartToTheEndOverFrameTime) {
  auto* tween = Get<TweenAnimation>("mover");
  Run("PM.SetTweenAnimationPlayMove(pid, move, 0.5, 0, false, 10, 20, 110, 220)");
  EXPECT_EQ(Anchored("mover"), (engine::Vector2{10, 20}));
  EXPECT_FLOAT_EQ(tween->duration, 0.5f);
  EXPECT_NEAR(SecondsToComplete(tween), 0.51, 0.015);
  EXPECT_EQ(Anchored("mover"), (engine::Vector2{110, 220}));
  // Eased halfway: linear sits at the middle, in-quad behind it.
  struct Case {
    int ease;
    float atHalf;
  };
  for (const Case& c : std::vector<Case>{{1, 50}, {5, 25}}) {
    Get<engine::RectTransform>("mover")->anchoredPosition = {0, 0};
    Run("PM.TweenAnimationPlayMove_Type(pid, move, " + std::to_string(c.ease) +
        ", 1, 0, false, 100, 0)");
    Step(0.01);  // the tween begins with the next frame
    for (int i = 0; i < 50; ++i) Step(0.01);
    EXPECT_NEAR(Anchored("mover").x, c.atHalf, 1.5) << "ease " << c.ease;
  }
}

// Without a duration the panel form runs 0.3 seconds, the item forms 1 second.
TEST_F(TweenOperationsTest, MoveOverloadsDefaults) {
  auto* tween = Get<TweenAnimation>("mover");
  Run("PM.SetTweenAnimationPlayMove(pid, move, 0, 0, 5, 5)");
  EXPECT_FLOAT_EQ(tween->duration, 0.3f);
  EXPECT_FALSE(tween->isFrom);
  EXPECT_EQ(Eval("PM.GetTweenAnimation(pid, item, 1, '')"), "-1");  // none on the item
  // The mover as an item of the panel.
  Run(R"(
    mitem = reg("ControlLuaBehaviour", "mover")
    m = PM.GetTweenAnimation(pid, mitem, 1, "")
    PM.SetTweenAnimationPlayMove(pid, mitem, m, 0, 0, 5, 5)
  )");
  EXPECT_FLOAT_EQ(tween->duration, 1.0f);
  Run("PM.SetTweenAnimationPlayMove(pid, move, true, 0, 0, 5, 5)");
  EXPECT_FLOAT_EQ(tween->duration, 1.0f);
  EXPECT_TRUE(tween->isFrom);
  Run("PM.SetTweenAnimationPlayMove(panel, move, 2, 0.5, false, Vector3.New(1, 2, 3), "
      "Vector3.New(4, 5, 6))");
  EXPECT_FLOAT_EQ(tween->duration, 2.0f);
  EXPECT_FLOAT_EQ(tween->delay, 0.5f);
  EXPECT_EQ(tween->endValueV3, (engine::Vector3{4, 5, 6}));
  EXPECT_EQ(engine::AnchoredPosition3D(tween->transform()), (engine::Vector3{1, 2, 3}));
}

TEST_F(TweenOperationsTest, InvalidMovesLogAndStillPlay) {
  auto* tween = Get<TweenAnimation>("mover");
  struct Case {
    const char* args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"0, 0, false, 0, 0, 10, 10",
       "SetTweenAnimationPlayMove failed. p_duration is less than zero! 0"},
      {"1, 0, false, 0/0, 0, 10, 10", "SetTweenAnimationPlayMove failed. start_pos is invalid!"},
      {"1, 0, false, 0, 0, 0/0, 10", "SetTweenAnimationPlayMove failed. end_pos value has a NaN!"},
      {"1, 0, false, 0, 0, 1/0, 10",
       "SetTweenAnimationPlayMove failed. end_pos value has a Infinity!"},
  };
  for (const Case& c : cases) {
    log().Clear();
    int builds = tween->buildCount();
    Run(std::string("PM.SetTweenAnimationPlayMove(pid, move, ") + c.args + ")");
    EXPECT_EQ(log().Count(engine::LogType::Error, c.error), 1) << c.args;
    EXPECT_EQ(tween->buildCount(), builds + 1) << c.args;
  }
  Run("PM.SetTweenAnimationPlayMove(pid, move, 0, 0, false, 0, 0, 10, 10)");
  Step(0.01);
  Step(0.01);
  EXPECT_EQ(Anchored("mover"), (engine::Vector2{10, 10}));  // a zero duration jumps to the end
}

TEST_F(TweenOperationsTest, CurvedMoveFromTheFirstOffset) {
  auto* tween = At("mover")->GetComponents<TweenAnimation>()[1];
  Run("PM.TweenBezierAnimationPlayMove(pid, curve, 10, 20, 999, 999)");
  EXPECT_EQ(Anchored("mover"), (engine::Vector2{10, 20}));
  EXPECT_EQ(tween->P1_Offset, (engine::Vector2{60, 120}));
  EXPECT_EQ(tween->P2_Offset, (engine::Vector2{160, 120}));
  EXPECT_EQ(tween->endValueV3, (engine::Vector3{90, 20, 0}));
  Step(0.01);
  for (int i = 0; i < 50; ++i) Step(tween->duration / 100);
  EXPECT_GT(Anchored("mover").y, 20);  // above the straight line halfway
  StepUntil([&] { return tween->tween()->IsComplete(); }, 5, 0.05);
  EXPECT_EQ(engine::AnchoredPosition3D(tween->transform()), (engine::Vector3{90, 20, 0}));
}

TEST_F(TweenOperationsTest, CompletionRunsOnceAndStartOnEveryPlay) {
  Run(R"(
    log = {}
    PM.SetOnComplete(pid, fade, function() log[#log + 1] = "first" end)
    PM.SetOnComplete(pid, fade, function() log[#log + 1] = "done" end)
    PM.SetOnPlay(pid, fade, true, function(b) log[#log + 1] = "start:" .. tostring(b) end)
    PM.TweenAnimationPlayFade(pid, fade, 0.1, 0.05, false, 0)
  )");
  auto* tween = Get<TweenAnimation>("fader");
  auto* group = Get<engine::CanvasGroup>("fader");
  Step(0.01);
  Step(0.03);
  EXPECT_FLOAT_EQ(group->alpha, 1);  // still in the delay
  EXPECT_EQ(Eval("#log"), "0");
  StepUntil([&] { return tween->tween()->IsComplete(); }, 2, 0.01);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_EQ(Eval("table.concat(log, ' ')"), "start:true done");
  Run("PM.TweenAnimationPlay(pid, fade, true)");
  StepUntil([&] { return tween->tween()->IsComplete(); }, 2, 0.01);
  EXPECT_EQ(Eval("table.concat(log, ' ')"), "start:true done start:true");
  Run("PM.RemoveAllOnComplete(pid, fade); PM.TweenAnimationRewind(pid, fade)");
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_FALSE(tween->tween()->IsPlaying());
}

TEST_F(TweenOperationsTest, ScaleTextFromFlagAndControls) {
  auto* scaler = Get<engine::Transform>("scaler");
  Run("PM.TweenAnimationPlayScale(pid, scale, 0.2, 0.1, true, 3, 3)");
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{3, 3, 0}));  // from the end value
  StepFrames(5, 0.01);
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{3, 3, 0}));  // also during the delay
  StepUntil([&] { return Get<TweenAnimation>("scaler")->tween()->IsComplete(); }, 2, 0.01);
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{1, 1, 1}));
  Run("PM.TweenAnimationPlayText(pid, text, 1, 'abcd')");
  Step(0.01);
  for (int i = 0; i < 50; ++i) Step(0.01);
  EXPECT_EQ(Get<engine::Text>("texter")->text, "ab");
  Run("PM.TweenAnimationPlayBackwards(pid, text)");
  StepFrames(80, 0.01);
  EXPECT_EQ(Get<engine::Text>("texter")->text, "");
  Run("PM.TweenAnimationPlayForward(pid, text)");
  StepFrames(120, 0.01);
  EXPECT_EQ(Get<engine::Text>("texter")->text, "abcd");
  // The end-value play keeps the from-flag of the earlier scale.
  Run("PM.TweenAnimationPlayEnd(pid, scale, 0.1, 2, 4)");
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{2, 4, 0}));
  StepFrames(5, 0.01);
  Run("PM.TweenAnimationRewindAll(pid, scale)");
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{2, 4, 0}));
  StepFrames(5, 0.01);
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{2, 4, 0}));  // rewound tweens wait
  Run("PM.TweenAnimationPlayAll(pid, scale)");  // the delay of the earlier play stays too
  StepFrames(30, 0.01);
  EXPECT_EQ(scaler->localScale(), (engine::Vector3{1, 1, 1}));
}

}  // namespace
}  // namespace ui
