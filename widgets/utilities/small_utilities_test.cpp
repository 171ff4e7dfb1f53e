#include "widgets/utilities/small_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/poker_table_focus_state_mgr.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "ui/ui_icon.h"
#include "widgets/utilities/frame_util_bindings.h"

namespace widgets {
namespace {

TEST(CommonUtilsTest, MasksFromTextsOfOnes) {
  struct Case {
    const char* text;
    int mask;
  };
  const std::vector<Case> cases = {
      {"101", 5}, {"0010", 2}, {"", 0}, {"1x1", 5}, {"11", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(CommonUtils::GetMask(c.text), c.mask) << c.text;
  // Bit numbers wrap at 32: the 33rd character from the end is bit 0 again.
  EXPECT_EQ(CommonUtils::GetMask("1" + std::string(32, '0')), 1);
  EXPECT_EQ(CommonUtils::GetMask("1" + std::string(31, '0')), static_cast<int>(0x80000000u));
}

TEST(CommonUtilsTest, CopyFromWithAndWithoutUniqueness) {
  const std::vector<int> source = {1, 2, 2, 3};
  std::vector<int> unique = {2};
  CommonUtils::CopyFrom(&unique, &source, true);
  EXPECT_EQ(unique, (std::vector<int>{2, 1, 3}));
  std::vector<int> all = {2};
  CommonUtils::CopyFrom(&all, &source, false);
  EXPECT_EQ(all, (std::vector<int>{2, 1, 2, 2, 3}));
  CommonUtils::CopyFrom<int>(nullptr, &source, true);
  CommonUtils::CopyFrom<int>(&all, nullptr, true);
  EXPECT_EQ(all.size(), 5u);
}

TEST(CommonUtilsTest, PressedWhileTheMouseOrTheFirstTouchHolds) {
  using P = engine::TouchPhase;
  struct Case {
    bool mouse;
    std::vector<P> touches;
    bool pressed;
  };
  const std::vector<Case> cases = {
      {false, {}, false},
      {true, {}, true},
      {false, {P::Began}, true},
      {false, {P::Moved}, true},
      {false, {P::Stationary}, true},
      {false, {P::Ended}, false},
      {false, {P::Canceled, P::Began}, false},
      {true, {P::Ended}, true},
  };
  for (const Case& c : cases) {
    engine::Input::Reset();
    engine::Input::SetMouseButton(0, c.mouse);
    std::vector<engine::Touch> touches;
    for (P phase : c.touches) touches.push_back({0, {}, phase});
    engine::Input::SetTouches(touches);
    EXPECT_EQ(CommonUtils::IsPressed(), c.pressed);
  }
  engine::Input::Reset();
}

TEST(FrameUtilTest, ScriptsReadTheCountersAsTexts) {
  FrameUtil::ResetForTesting();
  bridge::LuaState state;
  bridge::Binder b(state);
  b.BeginModule("");
  RegisterFrameUtil(b);
  b.EndModule();
  state.Start();
  EXPECT_EQ(testing_support::LuaEval(state.L(), "FrameUtil.GetAverageFPS()"), "0");
  EXPECT_EQ(testing_support::LuaEval(state.L(), "FrameUtil.GetRealTimeFPS()"), "0");
  FrameUtil::totalAverageFPS = 179;
  FrameUtil::t_FrameCount = 3;
  FrameUtil::realTimeFPS = 58;
  EXPECT_EQ(testing_support::LuaEval(state.L(), "FrameUtil.GetAverageFPS()"), "59");
  EXPECT_EQ(testing_support::LuaEval(state.L(), "FrameUtil.GetRealTimeFPS()"), "58");
  ASSERT_TRUE(testing_support::LuaRun(state.L(), "FrameUtil.fpsMeasuringDelta = 0.5"));
  EXPECT_FLOAT_EQ(FrameUtil::fpsMeasuringDelta, 0.5f);
  FrameUtil::ResetForTesting();
}

class SmallUtilitiesTest : public testing_support::EngineTest {
 protected:
  ~SmallUtilitiesTest() override {
    DontDestroy::InitedObjList.clear();
    app::PokerTableFocusStateMgr::BgCount = 0;
    engine::Application::Reset();
  }
};

TEST_F(SmallUtilitiesTest, FpsLabelStartsHiddenAndShowsTheRateOfEachPeriod) {
  engine::GameObject* go = engine::GameObject::Create("FPS");
  auto* label = go->AddComponent<engine::Text>();
  auto* fps = go->AddComponent<FPSInfo>();
  EXPECT_FALSE(go->activeSelf());
  fps->m_fpsLabel = label;
  go->SetActive(true);
  StepFrames(60, 0.04);  // 2.4 s: the period ends on the 51st frame
  EXPECT_NEAR(fps->m_FPS, 51 / 2.04, 1e-3);
  EXPECT_EQ(label->text, "25");
}

TEST_F(SmallUtilitiesTest, ASecondObjectOfAKeptNameGoes) {
  engine::Handle<engine::GameObject> first(engine::GameObject::Create("Keeper"));
  first->AddComponent<DontDestroy>();
  engine::Handle<engine::GameObject> second(engine::GameObject::Create("Keeper"));
  second->AddComponent<DontDestroy>();
  Step();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(DontDestroy::InitedObjList, std::vector<std::string>{"Keeper"});
}

TEST_F(SmallUtilitiesTest, WaypointsAreHandedOutOnceEach) {
  engine::GameObject* go = engine::GameObject::Create("Path");
  auto* points = go->AddComponent<Waypoints>();
  engine::GameObject* a = engine::GameObject::Create("A");
  engine::GameObject* b = engine::GameObject::Create("B");
  points->waypoints = {a->transform(), b->transform()};
  points->movingDurations = {0.5f, 1.5f};
  float d = -1;
  EXPECT_EQ(points->GetNextWayPt(d), a->transform());
  EXPECT_FLOAT_EQ(d, 0.5f);
  EXPECT_EQ(points->GetNextWayPt(d), b->transform());
  EXPECT_FLOAT_EQ(d, 1.5f);
  EXPECT_EQ(points->GetNextWayPt(d), nullptr);
  EXPECT_FLOAT_EQ(d, 0.0f);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(points->GetNextWayPt(d), a->transform());
}

TEST_F(SmallUtilitiesTest, TweenMoveGoesThroughTheWaypointsInTurn) {
  engine::GameObject* a = engine::GameObject::Create("A");
  a->transform()->set_position({10, 0, 0});
  engine::GameObject* b = engine::GameObject::Create("B");
  b->transform()->set_position({10, 20, 0});
  engine::GameObject* go = engine::GameObject::Create("Mover");
  go->SetActive(false);
  auto* points = go->AddComponent<Waypoints>();
  points->waypoints = {a->transform(), b->transform()};
  points->movingDurations = {0.5f, 1.0f};
  auto* ctrl = go->AddComponent<TweenMoveCtrl>();
  go->SetActive(true);
  ASSERT_NE(ctrl->currentSeq, nullptr);
  EXPECT_EQ(ctrl->currentSeq->moves.size(), 2u);
  StepFrames(2, 0.25);  // the first move ends after 0.5 s
  EXPECT_NEAR(go->transform()->position().x, 10, 1e-4);
  EXPECT_NEAR(go->transform()->position().y, 0, 1e-4);
  StepFrames(6, 0.25);
  EXPECT_NEAR(go->transform()->position().x, 10, 1e-4);
  EXPECT_NEAR(go->transform()->position().y, 20, 1e-4);
}

TEST_F(SmallUtilitiesTest, RenderTextureForTheImageAndTheCamera) {
  engine::GameObject* camObject = engine::GameObject::Create("RTCam");
  auto* cam = camObject->AddComponent<engine::Camera>();
  engine::GameObject* go = engine::GameObject::Create("Avatar");
  go->SetActive(false);
  auto* image = go->AddComponent<engine::RawImage>();
  auto* rt = go->AddComponent<RTUtility>();
  rt->TargetCam = cam;
  go->SetActive(true);
  engine::RenderTexture* tex = rt->tex.get();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 512);
  EXPECT_EQ(tex->height(), 512);
  EXPECT_EQ(tex->depth(), 0);
  EXPECT_EQ(tex->wrapMode, engine::TextureWrapMode::Clamp);
  EXPECT_EQ(tex->antiAliasing, 2);
  EXPECT_EQ(image->texture.get(), tex);
  EXPECT_EQ(cam->targetTexture.get(), tex);
}

TEST_F(SmallUtilitiesTest, ReachabilityAnswers) {
  const std::vector<std::pair<engine::NetworkReachability, int>> cases = {
      {engine::NetworkReachability::NotReachable, 0},
      {engine::NetworkReachability::ReachableViaCarrierDataNetwork, 1},
      {engine::NetworkReachability::ReachableViaLocalAreaNetwork, 2},
  };
  for (const auto& [reach, state] : cases) {
    engine::ApplicationFacts facts;
    facts.internetReachability = reach;
    engine::Application::Configure(facts);
    EXPECT_EQ(NetworkCheckUtility::NetworkState(), state);
    EXPECT_EQ(NetworkCheckUtility::IsReachability(), state != 0);
    EXPECT_EQ(NetworkCheckUtility::NotReachability(), state == 0);
  }
}

TEST_F(SmallUtilitiesTest, BackgroundIconsFillTheFirstGroupThenTheSecond) {
  std::vector<std::string> groups;
  for (int n = 1; n <= 95; ++n) {
    engine::GameObject* go = engine::GameObject::Create("Bg");
    auto* icon = go->AddComponent<ui::UIIcon>();
    go->AddComponent<IconAtlasHandle>()->IconPath = "bg_" + std::to_string(n);
    Step();
    groups.push_back(icon->Group());
    engine::Object::Destroy(go);
  }
  EXPECT_EQ(groups[45], "Bg256_1");  // the 46th
  EXPECT_EQ(groups[46], "Bg256_2");  // the 47th
  EXPECT_EQ(groups[92], "Bg256_2");
  EXPECT_EQ(groups[94], "Bg256_2") << "past the last group the last one is kept";
  EXPECT_EQ(app::PokerTableFocusStateMgr::BgCount, 95);
}

}  // namespace
}  // namespace widgets
