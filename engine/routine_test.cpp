#include "engine/routine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/async_operation.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

std::vector<std::string> g_events;

// Marks the frame phases around the routines.
class PhaseMarks : public MonoBehaviour {
 public:
  void Update() override { g_events.push_back("Update"); }
  void LateUpdate() override { g_events.push_back("LateUpdate"); }
};

// Counts live coroutine frames: a local of every routine below.
int g_liveFrames = 0;
struct FrameGuard {
  FrameGuard() { ++g_liveFrames; }
  ~FrameGuard() { --g_liveFrames; }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
};

class Host : public MonoBehaviour {};

class RoutineTest : public EngineTest {
 protected:
  RoutineTest() {
    g_events.clear();
    g_liveFrames = 0;
    Time::set_fixedDeltaTime(1000);
    GameObject::Create("marks")->AddComponent<PhaseMarks>();
    host = GameObject::Create("host")->AddComponent<Host>();
  }
  ~RoutineTest() override { EXPECT_EQ(g_liveFrames, 0) << "coroutine frames left behind"; }
  std::vector<std::string> Take() { return std::exchange(g_events, {}); }

  Host* host;
};

Routine Mark(std::string what) {
  FrameGuard guard;
  g_events.push_back(what + ":begin");
  co_await NextFrame{};
  g_events.push_back(what + ":end");
}

TEST_F(RoutineTest, StartRunsToTheFirstSuspensionNextFrameResumesAfterUpdate) {
  Coroutine* c = host->StartCoroutine(Mark("r"));
  EXPECT_EQ(Take(), (std::vector<std::string>{"r:begin"}));
  EXPECT_FALSE(c->isDone());
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "r:end", "LateUpdate"}));
  EXPECT_TRUE(c->isDone());
}

TEST_F(RoutineTest, NextFrameAskedDuringAFrameWaitsForTheFollowingOne) {
  auto routine = []() -> Routine {
    FrameGuard guard;
    co_await NextFrame{};
    g_events.push_back("first");
    co_await NextFrame{};  // asked after this frame's Update: the next frame
    g_events.push_back("second");
  };
  host->StartCoroutine(routine());
  Step();
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "first", "LateUpdate", "Update", "second",
                                              "LateUpdate"}));
}

TEST_F(RoutineTest, EndOfFrameComesAfterLateUpdate) {
  auto routine = []() -> Routine {
    FrameGuard guard;
    co_await WaitForEndOfFrame{};
    g_events.push_back("eof1");
    co_await WaitForEndOfFrame{};  // asked at the end of a frame: the next frame's end
    g_events.push_back("eof2");
  };
  host->StartCoroutine(routine());
  Step();
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "LateUpdate", "eof1", "Update",
                                              "LateUpdate", "eof2"}));
}

TEST_F(RoutineTest, SecondsAreScaledRealtimeIsNot) {
  struct Case {
    const char* name;
    bool realtime;
    double timeScale;
    int expectedFrame;  // frames of 0.25 s until the one second wait ends
  };
  const std::vector<Case> cases = {
      {"scaled, normal speed", false, 1.0, 4},
      {"scaled, half speed", false, 0.5, 8},
      {"realtime, half speed", true, 0.5, 4},
      {"realtime, stopped time", true, 0.0, 4},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    Time::set_timeScale(cs.timeScale);
    int resumedAt = -1;
    auto routine = [](bool realtime, int* out) -> Routine {
      FrameGuard guard;
      if (realtime) {
        co_await WaitForSecondsRealtime{1.0};
      } else {
        co_await WaitForSeconds{1.0};
      }
      *out = Time::frameCount();
    };
    const int start = Time::frameCount();
    host->StartCoroutine(routine(cs.realtime, &resumedAt));
    StepFramesUntil([&] { return resumedAt >= 0; }, 20, 0.25);
    EXPECT_EQ(resumedAt - start, cs.expectedFrame);
  }
}

TEST_F(RoutineTest, ZeroSecondsStillWaitsOneFrame) {
  bool resumed = false;
  auto routine = [](bool* out) -> Routine {
    FrameGuard guard;
    co_await WaitForSeconds{0};
    *out = true;
  };
  host->StartCoroutine(routine(&resumed));
  EXPECT_FALSE(resumed);
  Step();
  EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileCheckAfterEachUpdate) {
  bool flag = false;
  auto until = [](bool* f) -> Routine {
    FrameGuard guard;
    co_await WaitUntil{[f] { return *f; }};
    g_events.push_back("until");
  };
  auto whileTrue = [](bool* f) -> Routine {
    FrameGuard guard;
    co_await WaitWhile{[f] { return !*f; }};
    g_events.push_back("while");
  };
  auto already = []() -> Routine {
    FrameGuard guard;
    co_await WaitUntil{[] { return true; }};  // holds already: no suspension
    g_events.push_back("already");
  };
  host->StartCoroutine(until(&flag));
  host->StartCoroutine(whileTrue(&flag));
  host->StartCoroutine(already());
  EXPECT_EQ(Take(), (std::vector<std::string>{"already"}));
  StepFrames(3);
  EXPECT_EQ(Take().size(), 6u);  // Update and LateUpdate only
  flag = true;
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "until", "while", "LateUpdate"}));
}

Routine Child(int* value, std::vector<std::string>* trace) {
  FrameGuard guard;
  trace->push_back("child:start");
  co_await NextFrame{};
  *value = 7;
  trace->push_back("child:end");
}

Routine Parent(int* value, std::vector<std::string>* trace) {
  FrameGuard guard;
  trace->push_back("parent:start");
  co_await Child(value, trace);
  trace->push_back("parent:after " + std::to_string(*value));
  Routine second = Child(value, trace);  // an lvalue works too
  co_await second;
  trace->push_back("parent:end");
}

TEST_F(RoutineTest, ANestedRoutineRunsInlineAndTheCallerResumesWhenItEnds) {
  int value = 0;
  std::vector<std::string> trace;
  Coroutine* c = host->StartCoroutine(Parent(&value, &trace));
  EXPECT_EQ(trace, (std::vector<std::string>{"parent:start", "child:start"}));
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"parent:start", "child:start", "child:end",
                                             "parent:after 7", "child:start"}));
  Step();
  EXPECT_EQ(trace.back(), "parent:end");
  EXPECT_TRUE(c->isDone());
}

TEST_F(RoutineTest, DeeplyNestedRoutinesUnwindWithoutGrowingTheStack) {
  struct Deep {
    static Routine Run(int depth, int* leaves) {
      FrameGuard guard;
      if (depth == 0) {
        ++*leaves;
        co_return;
      }
      co_await Run(depth - 1, leaves);
      co_await Run(depth - 1, leaves);
    }
  };
  int leaves = 0;
  Coroutine* c = host->StartCoroutine(Deep::Run(12, &leaves));
  EXPECT_TRUE(c->isDone());
  EXPECT_EQ(leaves, 1 << 12);
}

class TestOperation : public AsyncOperation {};

TEST_F(RoutineTest, AwaitingAnAsynchronousOperation) {
  auto op = std::make_unique<TestOperation>();
  auto done = std::make_unique<TestOperation>();
  done->Complete();
  auto routine = [](AsyncOperation* a, AsyncOperation* b) -> Routine {
    FrameGuard guard;
    co_await *b;  // already complete: goes straight on
    g_events.push_back("b");
    co_await *a;
    g_events.push_back("a " + std::to_string(a->progress()));
  };
  host->StartCoroutine(routine(op.get(), done.get()));
  EXPECT_EQ(Take(), (std::vector<std::string>{"b"}));
  op->SetProgress(0.5f);
  StepFrames(2);
  EXPECT_EQ(Take().size(), 4u);
  op->Complete();
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "a 1.000000", "LateUpdate"}));

  // A destroyed operation counts as done.
  auto doomed = std::make_unique<TestOperation>();
  auto waits = [](AsyncOperation* a) -> Routine {
    FrameGuard guard;
    co_await *a;
    g_events.push_back("gone");
  };
  host->StartCoroutine(waits(doomed.get()));
  doomed.reset();
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "gone", "LateUpdate"}));
}

TEST_F(RoutineTest, CompletedCallbacksRunExactlyOnce) {
  TestOperation op;
  int calls = 0;
  op.completed += [&](AsyncOperation* o) {
    EXPECT_EQ(o, &op);
    ++calls;
  };
  op.completed += [](AsyncOperation*) { throw std::runtime_error("bad callback"); };
  op.Complete();
  op.Complete();
  EXPECT_EQ(calls, 1);
  op.completed += [&](AsyncOperation*) { ++calls; };  // after completion: at once
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(log().Count(LogType::Exception, "bad callback"), 1);
}

TEST_F(RoutineTest, AwaitingAnotherCoroutineUntilItEnds) {
  Host* other = GameObject::Create("other")->AddComponent<Host>();
  auto slow = []() -> Routine {
    FrameGuard guard;
    co_await WaitForSeconds{0.1};
    g_events.push_back("slow done");
  };
  Coroutine* s = other->StartCoroutine(slow());
  auto waiter = [](Coroutine* target) -> Routine {
    FrameGuard guard;
    co_await target;
    g_events.push_back("waiter done");
  };
  host->StartCoroutine(waiter(s));
  StepFrames(10);
  std::vector<std::string> events = Take();
  auto slowAt = std::find(events.begin(), events.end(), "slow done");
  ASSERT_NE(slowAt, events.end());
  EXPECT_EQ(*(slowAt + 1), "waiter done");  // same phase, right after

  // A routine ended by its component's destruction also counts as ended.
  Coroutine* forever = other->StartCoroutine([]() -> Routine {
    FrameGuard guard;
    for (;;) co_await NextFrame{};
  }());
  host->StartCoroutine(waiter(forever));
  Object::DestroyImmediate(other->gameObject());
  Step();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "waiter done"), g_events.end());
}

Routine Forever(int* ticks) {
  FrameGuard guard;
  for (;;) {
    co_await NextFrame{};
    ++*ticks;
  }
}

TEST_F(RoutineTest, RoutinesEndWithTheirComponentAndOnDeactivation) {
  struct Case {
    const char* name;
    void (*end)(Host*);
    bool endsAtOnce;  // frames destroyed before the next frame
    bool ends;
  };
  const std::vector<Case> cases = {
      {"DestroyImmediate of the component", [](Host* h) { Object::DestroyImmediate(h); }, true,
       true},
      {"Destroy of the game object", [](Host* h) { Object::Destroy(h->gameObject()); }, false,
       true},
      {"deactivating the game object", [](Host* h) { h->gameObject()->SetActive(false); }, true,
       true},
      {"deactivating a parent",
       [](Host* h) { h->transform()->parent()->gameObject()->SetActive(false); }, true, true},
      {"disabling the component: goes on", [](Host* h) { h->set_enabled(false); }, false, false},
      {"StopAllCoroutines", [](Host* h) { h->StopAllCoroutines(); }, true, true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    GameObject* parent = GameObject::Create("parent");
    Host* h = GameObject::Create("h", parent->transform())->AddComponent<Host>();
    int ticks = 0;
    // Nested, so that the whole chain of frames must go.
    h->StartCoroutine([](int* t) -> Routine {
      FrameGuard guard;
      co_await Forever(t);
    }(&ticks));
    Step();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(g_liveFrames, 2);
    cs.end(h);
    if (cs.endsAtOnce) {
      EXPECT_EQ(g_liveFrames, 0);
    }
    Step();
    EXPECT_EQ(ticks, cs.ends ? (cs.endsAtOnce ? 1 : 2) : 2);
    Step();
    EXPECT_EQ(g_liveFrames, cs.ends ? 0 : 2);
    Object::DestroyImmediate(parent);
    EXPECT_EQ(g_liveFrames, 0);
  }
}

TEST_F(RoutineTest, StoppingARoutineFromInsideEndsItAtItsNextSuspension) {
  Coroutine* self = nullptr;
  auto routine = [](Host* h, Coroutine** me) -> Routine {
    FrameGuard guard;
    co_await NextFrame{};
    h->StopCoroutine(*me);
    g_events.push_back("still running until the next suspension");
    co_await NextFrame{};
    g_events.push_back("never");
  };
  self = host->StartCoroutine(routine(host, &self));
  StepFrames(3);
  std::vector<std::string> events = Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "still running until the next suspension"),
            events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "never"), events.end());
  EXPECT_TRUE(self->isDone());
  host->StopCoroutine(self);     // finished: nothing happens
  host->StopCoroutine(nullptr);  // ignored
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnObject) {
  auto routine = [](Host* h) -> Routine {
    FrameGuard guard;
    co_await NextFrame{};
    Object::DestroyImmediate(h->gameObject());
    g_events.push_back("after destroy");  // the memory is still there this frame
    co_await NextFrame{};
    g_events.push_back("never");
  };
  host->StartCoroutine(routine(host));
  StepFrames(3);
  std::vector<std::string> events = Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "after destroy"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "never"), events.end());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectFails) {
  host->gameObject()->SetActive(false);
  EXPECT_EQ(host->StartCoroutine(Mark("x")), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "inactive"), 1);
  EXPECT_EQ(g_liveFrames, 0);  // the routine was never started and its frame is gone
}

Routine Throws(const char* what, bool atOnce) {
  FrameGuard guard;
  if (!atOnce) co_await NextFrame{};
  throw std::runtime_error(what);
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineAndIsLogged) {
  Coroutine* now = host->StartCoroutine(Throws("thrown at once", true));
  EXPECT_TRUE(now->isDone());
  EXPECT_EQ(log().Count(LogType::Exception, "thrown at once"), 1);
  Coroutine* later = host->StartCoroutine(Throws("thrown later", false));
  host->StartCoroutine(Mark("bystander"));
  Step();
  EXPECT_TRUE(later->isDone());
  EXPECT_EQ(log().Count(LogType::Exception, "thrown later"), 1);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"bystander:begin", "Update", "bystander:end", "LateUpdate"}));
}

TEST_F(RoutineTest, ANestedExceptionRethrowsInTheAwaitingRoutine) {
  auto uncaught = []() -> Routine {
    FrameGuard guard;
    co_await []() -> Routine {
      FrameGuard inner;
      co_await Throws("deep", false);
      g_events.push_back("never: middle");
    }();
    g_events.push_back("never: outer");
  };
  auto caught = []() -> Routine {
    FrameGuard guard;
    try {
      co_await Throws("caught", false);
    } catch (const std::runtime_error& e) {
      g_events.push_back(std::string("caught ") + e.what());
    }
    co_await NextFrame{};
    g_events.push_back("goes on");
  };
  Coroutine* a = host->StartCoroutine(uncaught());
  host->StartCoroutine(caught());
  StepFrames(2);
  EXPECT_TRUE(a->isDone());
  EXPECT_EQ(log().Count(LogType::Exception, "deep"), 1);  // once, at the outermost routine
  EXPECT_EQ(log().Count(LogType::Exception, "caught"), 0);
  std::vector<std::string> events = Take();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.starts_with("never"); }),
            0);
  EXPECT_NE(std::find(events.begin(), events.end(), "caught caught"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "goes on"), events.end());
}

TEST_F(RoutineTest, APredicateThatThrowsRethrowsAtTheAwait) {
  int checks = 0;
  auto routine = [](int* n) -> Routine {
    FrameGuard guard;
    try {
      co_await WaitUntil{[n] {
        if (++*n == 2) throw std::logic_error("predicate failed");
        return false;
      }};
    } catch (const std::logic_error& e) {
      g_events.push_back(e.what());
    }
  };
  host->StartCoroutine(routine(&checks));
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"Update", "predicate failed", "LateUpdate"}));
  auto empty = []() -> Routine {
    FrameGuard guard;
    co_await WaitUntil{};
  };
  host->StartCoroutine(empty());
  EXPECT_EQ(log().Count(LogType::Exception, "without a predicate"), 1);
}

TEST_F(RoutineTest, TheFixtureRunsARoutineToItsEnd) {
  int ticks = 0;
  auto three = [](int* t) -> Routine {
    FrameGuard guard;
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame{};
      ++*t;
    }
  };
  EXPECT_TRUE(RunRoutine(three(&ticks)));
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(RunRoutine(Forever(&ticks), 5));
  EXPECT_EQ(ticks, 8);
}

TEST_F(RoutineTest, EngineTeardownEndsRunningRoutines) {
  int ticks = 0;
  host->StartCoroutine(Forever(&ticks));
  GameObject* kept = GameObject::Create("kept");
  Object::DontDestroyOnLoad(kept);
  kept->AddComponent<Host>()->StartCoroutine(Forever(&ticks));
  Step();
  EXPECT_EQ(g_liveFrames, 2);
  ResetEngine();
  EXPECT_EQ(g_liveFrames, 0);
}

// Start-up in steps: each manager's start-up routine runs to its end before the next manager is
// added; a failing one ends the whole sequence with one logged exception.
class Manager : public MonoBehaviour {
 public:
  std::string id;
  int frames = 0;
  bool fails = false;
  Routine StartUp() {
    FrameGuard guard;
    g_events.push_back(id + " starting");
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    if (fails) throw std::runtime_error(id + " failed");
    g_events.push_back(id + " started");
  }
};

Routine AddManagers(GameObject* root, std::vector<std::pair<std::string, int>> plan,
                    std::string failing) {
  FrameGuard guard;
  for (auto& [id, frames] : plan) {
    auto* m = root->AddComponent<Manager>();
    m->id = id;
    m->frames = frames;
    m->fails = id == failing;
    co_await m->StartUp();
  }
  g_events.push_back("all started");
}

TEST_F(RoutineTest, StartUpRoutinesRunOneAfterAnother) {
  GameObject* root = GameObject::Create("GameManager");
  Object::DontDestroyOnLoad(root);
  EXPECT_TRUE(RunRoutine(AddManagers(root, {{"a", 2}, {"b", 0}, {"c", 1}}, "")));
  std::vector<std::string> events;
  for (auto& e : Take())
    if (e != "Update" && e != "LateUpdate") events.push_back(e);
  EXPECT_EQ(events, (std::vector<std::string>{"a starting", "a started", "b starting", "b started",
                                              "c starting", "c started", "all started"}));
  EXPECT_EQ(root->GetComponents<Manager>().size(), 3u);

  EXPECT_TRUE(RunRoutine(AddManagers(root, {{"x", 1}, {"y", 1}, {"z", 1}}, "y")));
  events.clear();
  for (auto& e : Take())
    if (e != "Update" && e != "LateUpdate") events.push_back(e);
  EXPECT_EQ(events, (std::vector<std::string>{"x starting", "x started", "y starting"}));
  EXPECT_EQ(log().Count(LogType::Exception, "y failed"), 1);
}

}  // namespace
}  // namespace engine
