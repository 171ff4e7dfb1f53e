#include "platform/age_gate_test_runners.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "phone/consent_service.h"
#include "phone/plugin_registry.h"
#include "platform/age_gate_scene.h"
#include "platform/age_signals_manager.h"
#include "platform/google_cmp_manager.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using Prefs = engine::PlayerPrefs;

class AgeGateRunnerTest : public testing_support::EngineTest {
 protected:
  AgeGateRunnerTest() {
    Prefs::Open(m_dir.str());
    Prefs::DeleteAll();
    phone::PluginRegistry::Instance().Reset();
    phone::ConsentService::Reset();
    GoogleCmpManager::ResetForTesting();
  }
  ~AgeGateRunnerTest() override { Prefs::Close(); }
  // One application start with the age-signals runner at `index`; steps until the scenario ran
  // and settled.
  AgeSignalsTestExample* RunStart(int index) {
    ResetEngine();
    Prefs::SetInt(AgeSignalsTestExample::kIndexKey, index);
    AgeGateScene::Build({engine::GameObject::Create("StartUp")});
    auto* runner = engine::GameObject::Create("Runner")->AddComponent<AgeSignalsTestExample>();
    StepFramesUntil([runner] { return runner->scenariosRun() > 0; }, 600);
    StepFrames(60);
    return runner;
  }
  testing_support::TempDir m_dir{"age_gate_runner_test"};
};

TEST_F(AgeGateRunnerTest, OneScenarioPerStartAndItsPlaceIsKept) {
  struct Case {
    int index;
    int nextIndex;
    bool completed;
    const char* line;
  };
  const Case cases[] = {
      {3, 4, true, "[TDD] ✅ PASS: expected Adult, got Adult"},
      {7, 8, true, "[TDD] ✅ PASS: expected Minor, got Minor"},
      {11, 12, true, "[TDD] ✅ PASS: blocking panel shown"},
      {13, 13, false, "this test runs again at every start"},
      {5, 6, true, "[TDD] ✅ PASS: Blocked: consent refused"},
      {26, 26, false, "🎉 ALL TDD TESTS COMPLETED! 🎉"},
      {27, 28, false, "TDD test index out of range: 27"},
  };
  for (const Case& c : cases) {
    log().Clear();
    RunStart(c.index);
    EXPECT_EQ(
        log().Count("TDD Test #" + std::to_string(c.index) + ": " + TDDTestScenarioName(c.index)),
        1)
        << c.index;
    EXPECT_GE(log().Count(c.line), 1) << c.index;
    EXPECT_EQ(log().Count("❌ FAIL"), 0) << c.index;
    EXPECT_EQ(Prefs::GetInt(AgeSignalsTestExample::kIndexKey), c.nextIndex) << c.index;
    EXPECT_EQ(Prefs::GetInt(AgeSignalsTestExample::kCompletedKeyPrefix + std::to_string(c.index)),
              c.completed ? 1 : 0)
        << c.index;
  }
}

TEST_F(AgeGateRunnerTest, ResettingTheIndexForgetsWhatWasDone) {
  Prefs::SetInt("TDD_TestCompleted_4", 1);
  ResetEngine();
  Prefs::SetInt(AgeSignalsTestExample::kIndexKey, 9);
  AgeGateScene::Build({engine::GameObject::Create("StartUp")});
  auto* runner = engine::GameObject::Create("Runner")->AddComponent<AgeSignalsTestExample>();
  runner->resetTDDTestIndex = true;
  StepFramesUntil([runner] { return runner->scenariosRun() > 0; }, 600);
  EXPECT_EQ(log().Count("TDD Test #0: NonAffectedRegion_EmptyUserStatus"), 1);
  EXPECT_FALSE(Prefs::HasKey("TDD_TestCompleted_4"));
}

TEST_F(AgeGateRunnerTest, TheDeclaredAgeRangeRunnerGoesRoundItsScenarios) {
  struct Case {
    int index;
    int next;
    const char* line;
  };
  const Case cases[] = {
      {0, 1, "[DAR TDD] Running test 1/16: GatedFeatureAccessMinorToAdult"},
      {15, 16, "[DAR TDD] Running test 16/16: iOSVersionCheck"},
      {16, 0, "[DAR TDD] All DAR tests completed"},
  };
  for (const Case& c : cases) {
    ResetEngine();
    Prefs::SetInt(DARTestExample::kIndexKey, c.index);
    auto* runner = engine::GameObject::Create("DAR")->AddComponent<DARTestExample>();
    runner->runOneTDDTestPerStart = true;
    Step();
    EXPECT_EQ(log().Count(c.line), 1) << c.index;
    EXPECT_EQ(Prefs::GetInt(DARTestExample::kIndexKey), c.next) << c.index;
  }
}

}  // namespace
}  // namespace platform
