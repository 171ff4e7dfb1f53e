/*
 * Drives whole frames and checks what an engine did through probe components, a global event log
 * and captured log lines. The fixture supplies one engine with helpers to step it and read its
 * log; tests that need a fresh clock, a quit or a destruction nest a second engine inside it.
 * Static calls such as GameObject::Create and Time go to the innermost living engine, so the order
 * in which engines are constructed decides which one a line acts on. Later tests cover posting
 * from other threads and the abort when other entry points are called off the main thread.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/main_thread.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"
#include "engine/task_queue.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/web_request.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

// Reads the clock from inside FixedUpdate, where deltaTime() gives the fixed step rather than the
// frame's delta. The last readings stay in the fields so the test can compare them after the
// frames are over.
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
  // Steps follow accumulated scaled time: half speed gives 4 * 0.05 * 0.5 = 0.1 s, which holds
  // five steps of 0.02. In the hitch case the frame is cut to 0.3333 s, which holds 16 whole steps
  // (0.32 s), while unscaled time still advances the full second.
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
    // A new engine per case starts from zero time and default settings, and becomes the current
    // one, so the Time setters and Create below act on it and not on the fixture's engine.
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
    // The cap comes before the scale: half speed gives 0.05 * 0.5 = 0.025, the hitch gives 0.3333.
    // The unscaled delta above is not capped.
    EXPECT_NEAR(Time::deltaTime(), std::min(c.dt, 0.3333) * c.timeScale, 1e-12);
    // With time stopped FixedUpdate never runs, so both readings would still be -1.
    if (c.expectedSteps > 0) {
      EXPECT_NEAR(counter->lastDelta, c.fixedDelta, 1e-12);  // the fixed clock inside
      EXPECT_NEAR(counter->lastTime, Time::fixedTime(), 1e-12);
    }
  }
}

// Each of the four bad values, NaN included, must leave its setting at the default and write one
// error line, hence the count of 4.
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

// Shared by the probes and the posted tasks, and it outlives a single test, so a test that reads
// it clears it first.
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

  // Loops forever; it ends only because destroying the owning object ends its routines. Being
  // static, it touches no member of the component.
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

// A delta of 0.02 equals the default fixed step, so each frame has exactly one FixedUpdate.
// "routine" is missing from the first frame because NextFrame, awaited during Start, resumes only
// in the second. Destroy called between frames merely queues the object: it still gets a complete
// second frame, and OnDestroy comes after the end-of-frame routines.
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

// Three different orders are checked. Update follows creation here, so "kept" is first; the quit
// message follows the hierarchy with the kept scene last; destruction takes children before
// parents, again with the kept scene last. "off" was awake before it was switched off, which is
// why OnDestroy still reaches it.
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
  // Still 2: the three steps after the quit did not even advance the frame count.
  EXPECT_EQ(Time::frameCount(), 2);
}

class Reenters : public MonoBehaviour {
 public:
  void Update() override { Engine::Current().Step(); }
};

// The nested call must return without starting a frame, so the count stays at 1 and the outer
// frame finishes normally.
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
    // The result goes to a local of the test because the quit destroys the spy; neither component
    // may be read once RunRealtime has returned.
    GameObject::Create("spy")->AddComponent<Spy>()->seen = &quitSeen;
    // The flag set in frame 2 is seen when frame 3 begins, which then quits.
    EXPECT_EQ(e.RunRealtime(0, std::nullopt, std::nullopt, &stop), 3);
    EXPECT_TRUE(quitSeen);
    EXPECT_GT(Time::realtimeSinceStartup(), 0);
  }
}

// Object counts are kept per engine, so the inner object never shows in the outer count.
// Destroying the inner engine makes the previous one current again.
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

// ---- posted tasks ----

TEST_F(EngineTest, PostedTasksRunAfterTimeAdvancesAndBeforeTheFrameCallbacks) {
  g_order.clear();
  GameObject::Create("probe")->AddComponent<OrderProbe>();
  // The frame count is read when the task runs, not when it is posted: it gives 1 because time has
  // already advanced by then.
  engine().Post([] { g_order.push_back("task in frame " + std::to_string(Time::frameCount())); });
  engine().Post([] { g_order.push_back("second task"); });
  EXPECT_EQ(engine().tasks()->pendingCount(), 2u);
  EXPECT_TRUE(g_order.empty());  // nothing runs outside a frame
  Step(0.02);
  EXPECT_EQ(g_order,
            (std::vector<std::string>{"task in frame 1", "second task", "Start", "FixedUpdate",
                                      "Update", "LateUpdate", "end of frame"}));
  EXPECT_EQ(engine().tasks()->pendingCount(), 0u);
}

TEST_F(EngineTest, TasksPostedWhileTasksRunWaitForTheNextFrame) {
  std::vector<int> ran;
  engine().Post([&] {
    ran.push_back(Time::frameCount());
    engine().Post([&] { ran.push_back(Time::frameCount()); });
  });
  Step();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  Step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // A third frame adds nothing, which shows that a task leaves the queue once it has run.
  Step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// The throwing task is posted first on purpose, so the counter can reach 1 only if the queue
// carries on past the exception.
TEST_F(EngineTest, ATaskThatThrowsIsLoggedAndTheOthersRun) {
  int ran = 0;
  engine().Post([] { throw std::runtime_error("task broke"); });
  engine().Post([&] { ++ran; });
  Step();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(log().Count(LogType::Exception, "task broke"), 1);
}

TEST_F(EngineTest, TasksFromManyThreadsAllRunInEachPostersOrder) {
  constexpr int kThreads = 4;
  constexpr int kTasks = 500;
  // Sized up front and filled only by tasks on the main thread, so it needs no lock although four
  // workers post.
  std::vector<std::vector<int>> seen(kThreads);  // main thread only (inside the tasks)
  std::shared_ptr<TaskQueue> tasks = engine().tasks();
  std::atomic<int> started{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // The index is copied because the loop changes it, and the queue pointer is copied so each
    // worker shares ownership of the queue.
    posters.emplace_back([&, t, tasks] {
      ++started;
      for (int i = 0; i < kTasks; ++i)
        EXPECT_TRUE(tasks->Post([&seen, t, i] { seen[t].push_back(i); }));
    });
  }
  // Frames run while the workers post.
  int total = 0;
  // The frame limit turns a lost task into a failed size check instead of an endless loop;
  // normally it stops at 4 * 500 = 2000 tasks.
  for (int frame = 0; frame < 100000 && total < kThreads * kTasks; ++frame) {
    Step();
    total = 0;
    for (const auto& v : seen) total += static_cast<int>(v.size());
  }
  for (auto& p : posters) p.join();
  // Picks up tasks posted after the last frame, in case the loop ended at its limit.
  Step();
  for (int t = 0; t < kThreads; ++t) {
    // Must stop the test on a short list, since the loop below indexes up to kTasks.
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasks)) << "poster " << t;
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[t][i], i) << "poster " << t;
  }
}

// Records where (and whether) a task's captures were destroyed.
struct DestroyProbe {
  // Held through a shared_ptr in the tests, so copies of a lambda share one probe and the callback
  // fires once, when the last copy goes.
  explicit DestroyProbe(std::function<void()> onDestroy) : m_onDestroy(std::move(onDestroy)) {}
  ~DestroyProbe() { m_onDestroy(); }
  std::function<void()> m_onDestroy;
};

TEST_F(EngineTest, TasksLeftWhenTheEngineGoesAreDroppedAndLaterPostsRefused) {
  bool ran = false;
  bool droppedOnMain = false;
  auto inner = std::make_unique<Engine>();
  std::shared_ptr<TaskQueue> tasks = inner->tasks();
  {
    // The inner scope drops the test's own reference, leaving the queued task as the last owner;
    // otherwise the probe would outlive the engine and the flag would stay false.
    auto probe = std::make_shared<DestroyProbe>([&] { droppedOnMain = IsMainThread(); });
    EXPECT_TRUE(inner->Post([&ran, probe] { ran = true; }));
  }
  inner.reset();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(droppedOnMain);  // the waiting task was destroyed with the engine, unrun
  EXPECT_TRUE(tasks->closed());
  EXPECT_EQ(tasks->pendingCount(), 0u);

  // A worker that kept the queue posts after the engine is gone: refused, and its task destroyed
  // on the worker.
  bool refused = false;
  bool destroyedOnWorker = false;
  std::thread([&] {
    auto probe = std::make_shared<DestroyProbe>([&] { destroyedOnWorker = true; });
    // If the closed queue had kept the refused task, the probe would still be alive after the join
    // and its flag unset.
    refused = !tasks->Post([probe] {});
  }).join();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(destroyedOnWorker);
  EXPECT_FALSE(tasks->Post(nullptr));
  Step();  // the fixture's engine is unaffected
  EXPECT_FALSE(ran);
}

TEST_F(EngineTest, EachEngineRunsOnlyItsOwnTasks) {
  std::vector<std::string> ran;
  engine().Post([&] { ran.push_back("outer"); });
  {
    Engine inner;
    inner.Post([&] { ran.push_back("inner"); });
    inner.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"inner"}));
  }
  Step();
  EXPECT_EQ(ran, (std::vector<std::string>{"inner", "outer"}));
}

// ---- main-thread checks ----

// The engine's entry points abort when called from another thread in builds with the checks
// (debug and sanitizer builds).
class EngineMainThreadDeathTest : public EngineTest {};

TEST_F(EngineMainThreadDeathTest, EntryPointsAbortOffTheMainThread) {
#if HOST_THREAD_CHECKS
  // This style starts the test program anew for each death check instead of only forking, which
  // suits statements that create threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GameObject* go = GameObject::Create("target");
  struct Plain : MonoBehaviour {};
  struct Case {
    const char* where;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"Engine::Step", [this] { engine().Step(); }},
      {"Engine::StepFrames", [this] { engine().StepFrames(2); }},
      {"Engine::RunRealtime", [this] { engine().RunRealtime(0, 1); }},
      {"GameObject::Create", [] { GameObject::Create("off"); }},
      {"GameObject::AddComponent", [go] { go->AddComponent<Plain>(); }},
      {"GameObject::SetActive", [go] { go->SetActive(false); }},
      {"Object::Destroy", [go] { Object::Destroy(go); }},
      {"Object::DestroyImmediate", [go] { Object::DestroyImmediate(go); }},
      {"Object::Instantiate", [go] { Object::Instantiate(go); }},
      {"Object::DontDestroyOnLoad", [go] { Object::DontDestroyOnLoad(go); }},
      {"SceneManager::LoadScene", [] { SceneManager::LoadScene("Other"); }},
      {"SceneManager::LoadSceneAsync", [] { SceneManager::LoadSceneAsync("Other"); }},
      {"WebRequest::SendWebRequest",
       [] { WebRequest::Get("http://127.0.0.1:1/")->SendWebRequest(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The abort happens in a child process, so the target object stays intact for the next case.
    // The name must be followed directly by " called", so "Engine::StepFrames" has to report
    // itself and cannot pass on the check inside Step.
    EXPECT_DEATH(std::thread(c.call).join(), std::string(c.where) + " called off the main thread");
  }
  // Posting is the one call other threads make.
  bool posted = false;
  // The join orders the worker's write before the read below, so a plain bool is enough.
  std::thread([&] { posted = engine().Post([] {}); }).join();
  EXPECT_TRUE(posted);
#else
  GTEST_SKIP() << "main-thread checks are compiled out of this build";
#endif
}

}  // namespace
}  // namespace engine
