#include "engine/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

class FixedCounter : public MonoBehaviour {
 public:
  int steps = 0;
  double lastDelta = -1;
  double lastTime = -1;
  void FixedUpdate() override {
    ++steps;
    lastDelta = Time::deltaTime();
    lastTime = Time::time();
  }
};

TEST_F(EngineTest, TimeScaleMaximumDeltaAndFixedSteps) {
  struct Case {
    const char* name;
    double dt;
    double timeScale;
    double fixedDelta;
    int frames;
    int expectedSteps;
    double expectedTime;
    double expectedUnscaledTime;
  };
  const std::vector<Case> cases = {
      {"one step per frame", 0.02, 1, 0.02, 5, 5, 0.1, 0.1},
      {"a step every other frame", 0.01, 1, 0.02, 4, 2, 0.04, 0.04},
      {"60 fps against 50 steps", 1.0 / 60, 1, 0.02, 60, 50, 1.0, 1.0},
      {"half speed", 0.05, 0.5, 0.02, 4, 5, 0.1, 0.2},
      {"a one second hitch is capped", 1.0, 1, 0.02, 1, 16, 0.3333, 1.0},
      {"stopped time: no steps", 0.1, 0, 0.02, 5, 0, 0, 0.5},
      {"large fixed step", 0.1, 1, 0.25, 10, 4, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    Time::set_timeScale(c.timeScale);
    Time::set_fixedDeltaTime(c.fixedDelta);
    auto* counter = GameObject::Create("f")->AddComponent<FixedCounter>();
    e.StepFrames(c.frames, c.dt);
    EXPECT_EQ(counter->steps, c.expectedSteps);
    EXPECT_NEAR(Time::time(), c.expectedTime, 1e-9);
    EXPECT_NEAR(Time::unscaledTime(), c.expectedUnscaledTime, 1e-9);
    EXPECT_NEAR(Time::realtimeSinceStartup(), c.expectedUnscaledTime, 1e-9);
    EXPECT_EQ(Time::frameCount(), c.frames);
    EXPECT_NEAR(Time::unscaledDeltaTime(), c.dt, 1e-12);
    EXPECT_NEAR(Time::deltaTime(), std::min(c.dt, 0.3333) * c.timeScale, 1e-12);
    if (c.expectedSteps > 0) {
      EXPECT_NEAR(counter->lastDelta, c.fixedDelta, 1e-12);  // the fixed clock inside
      EXPECT_NEAR(counter->lastTime, Time::fixedTime(), 1e-12);
    }
  }
}

TEST_F(EngineTest, OutOfRangeTimeSettingsAreRefused) {
  Time::set_timeScale(-1);
  Time::set_fixedDeltaTime(0);
  Time::set_fixedDeltaTime(std::nan(""));
  Time::set_maximumDeltaTime(-2);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Time::fixedDeltaTime(), 0.02);
  EXPECT_EQ(Time::maximumDeltaTime(), 0.3333);
  EXPECT_EQ(log().Count(LogType::Error, "out of range"), 4);
  Step(-5);  // counts as no time
  EXPECT_EQ(Time::time(), 0);
  EXPECT_EQ(Time::frameCount(), 1);
}

std::vector<std::string> g_order;

class OrderProbe : public MonoBehaviour {
 public:
  void Start() override {
    g_order.push_back("Start");
    StartCoroutine(Frames());
    StartCoroutine(EndOfFrames());
  }
  void FixedUpdate() override { g_order.push_back("FixedUpdate"); }
  void Update() override { g_order.push_back("Update"); }
  void LateUpdate() override { g_order.push_back("LateUpdate"); }
  void OnDestroy() override { g_order.push_back("OnDestroy"); }

  static Routine Frames() {
    for (;;) {
      co_await NextFrame{};
      g_order.push_back("routine");
    }
  }
  static Routine EndOfFrames() {
    for (;;) {
      co_await WaitForEndOfFrame{};
      g_order.push_back("end of frame");
    }
  }
};

TEST_F(EngineTest, OneFrameRunsItsPhasesInOrder) {
  g_order.clear();
  auto* probe = GameObject::Create("probe")->AddComponent<OrderProbe>();
  Step(0.02);
  Object::Destroy(probe->gameObject());
  Step(0.02);
  EXPECT_EQ(g_order, (std::vector<std::string>{"Start", "FixedUpdate", "Update", "LateUpdate",
                                               "end of frame", "FixedUpdate", "Update", "routine",
                                               "LateUpdate", "end of frame", "OnDestroy"}));
}

class QuitProbe : public MonoBehaviour {
 public:
  void OnApplicationQuit() override { g_order.push_back(name() + ":Quit"); }
  void OnDestroy() override { g_order.push_back(name() + ":OnDestroy"); }
  void Update() override { g_order.push_back(name() + ":Update"); }
};

TEST_F(EngineTest, QuitTellsEveryoneThenDestroysScenesInOrder) {
  g_order.clear();
  GameObject* kept = GameObject::Create("kept");
  kept->AddComponent<QuitProbe>();
  Object::DontDestroyOnLoad(kept);
  GameObject* parent = GameObject::Create("parent");
  parent->AddComponent<QuitProbe>();
  GameObject::Create("child", parent->transform())->AddComponent<QuitProbe>();
  GameObject* off = GameObject::Create("off");
  off->AddComponent<QuitProbe>();
  off->SetActive(false);  // inactive: not told to quit, but destroyed
  Step();
  g_order.clear();
  engine().RequestQuit();
  EXPECT_TRUE(engine().quitRequested());
  EXPECT_FALSE(engine().hasQuit());
  Step();
  EXPECT_TRUE(engine().hasQuit());
  EXPECT_EQ(g_order,
            (std::vector<std::string>{"kept:Update", "parent:Update", "child:Update", "parent:Quit",
                                      "child:Quit", "kept:Quit", "child:OnDestroy",
                                      "parent:OnDestroy", "off:OnDestroy", "kept:OnDestroy"}));
  EXPECT_EQ(engine().gameObjectCount(), 0);
  g_order.clear();
  StepFrames(3);
  EXPECT_TRUE(g_order.empty());
  EXPECT_EQ(Time::frameCount(), 2);
}

class Reenters : public MonoBehaviour {
 public:
  void Update() override { Engine::Current().Step(); }
};

TEST_F(EngineTest, StepInsideAFrameIsRefused) {
  GameObject::Create("r")->AddComponent<Reenters>();
  Step();
  EXPECT_EQ(Time::frameCount(), 1);
  EXPECT_EQ(log().Count(LogType::Error, "inside a frame"), 1);
}

class CountsFrames : public MonoBehaviour {
 public:
  int updates = 0;
  std::atomic<bool>* stopAfterTwo = nullptr;
  void Update() override {
    if (++updates == 2 && stopAfterTwo) *stopAfterTwo = true;
  }
};

TEST_F(EngineTest, RealtimeLoopStopsOnFramesSecondsOrTheStopFlag) {
  {
    Engine e;
    EXPECT_EQ(e.RunRealtime(0, 3), 3);
    EXPECT_TRUE(e.hasQuit());
    EXPECT_EQ(Time::frameCount(), 3);
  }
  {
    Engine e;
    EXPECT_EQ(e.RunRealtime(0, std::nullopt, 0.0), 1);  // the first frame already quits
  }
  {
    Engine e;
    std::atomic<bool> stop{false};
    auto* c = GameObject::Create("c")->AddComponent<CountsFrames>();
    c->stopAfterTwo = &stop;
    bool quitSeen = false;
    struct Spy : MonoBehaviour {
      bool* seen;
      void OnApplicationQuit() override { *seen = true; }
    };
    GameObject::Create("spy")->AddComponent<Spy>()->seen = &quitSeen;
    // The flag set in frame 2 is seen when frame 3 begins, which then quits.
    EXPECT_EQ(e.RunRealtime(0, std::nullopt, std::nullopt, &stop), 3);
    EXPECT_TRUE(quitSeen);
    EXPECT_GT(Time::realtimeSinceStartup(), 0);
  }
}

TEST_F(EngineTest, EnginesNestAndTheCurrentOneIsRestored) {
  Engine* outer = &Engine::Current();
  EXPECT_EQ(outer, &engine());
  {
    Engine inner;
    EXPECT_EQ(&Engine::Current(), &inner);
    GameObject::Create("inner");
    EXPECT_EQ(inner.gameObjectCount(), 1);
    EXPECT_EQ(engine().gameObjectCount(), 0);
  }
  EXPECT_EQ(&Engine::Current(), outer);
}

}  // namespace
}  // namespace engine
