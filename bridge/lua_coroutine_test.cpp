/*
 * Runs scripts against stepped engine frames and checks in which frame and pass each coroutine
 * goes on. The fixture holds one Lua state, a runner on which the host routines start, and a pump
 * whose frame passes call Lua globals. Scripts record what happened in globals, which the tests
 * read back as strings. The usual order is script, frames, comparison, since a wait that suspends
 * a coroutine ends only in a stepped frame or by a resume by hand. A test that resets the engine
 * makes a new runner and registers again before it starts a coroutine.
 */
#include "bridge/lua_coroutine.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "engine/async_operation.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace bridge {
namespace {

// Forwards the frame's passes to the scripts ("OnFixed", "OnUpdate", "OnLate") so they can note
// where in the frame a coroutine resumes.
class Pump : public engine::MonoBehaviour {
 public:
  LuaState* state = nullptr;
  void FixedUpdate() override { Call("OnFixed"); }
  void Update() override { Call("OnUpdate"); }
  void LateUpdate() override { Call("OnLate"); }

 private:
  void Call(const char* name) {
    // The pump still gets frame passes after a test has disposed of the state, so this is checked
    // before the lookup.
    if (!state || state->IsDisposed()) return;
    if (LuaFunction fn = state->GetFunction(name, false)) fn.Call();
  }
};

// Adds no behaviour: host routines need a MonoBehaviour to run on, and one apart from the pump can
// be destroyed or deactivated on its own.
class Runner : public engine::MonoBehaviour {};

// Whether the state's main thread is inside a call (what the Lua host checks before closing).
int InMainCall(lua_State* L) {
  lua_State* main = CoreOf(L)->L;
  lua_Debug ar;
  // Level 0 exists only while the thread runs a function. The main thread is asked, not L: L is
  // the calling coroutine and has this function at level 0 anyway.
  lua_pushboolean(L, lua_getstack(main, 0, &ar) == 1);
  return 1;
}

class LuaCoroutineTest : public testing_support::EngineTest {
 protected:
  LuaCoroutineTest() {
    m_RunnerObject = engine::GameObject::Create("Runner");
    m_Runner = m_RunnerObject->AddComponent<Runner>();
    m_Pump = engine::GameObject::Create("Pump")->AddComponent<Pump>();
    m_Pump->state = &m_State;
    LuaCoroutine::Register(m_State, m_Runner);
    lua_register(m_State.L(), "InMainCall", &InMainCall);
    lua_register(m_State.L(), "Frame", [](lua_State* L) {
      lua_pushinteger(L, engine::Time::frameCount());
      return 1;
    });
    // mark joins a letter and the frame number, so Update in frame 2 leaves U2. OnUpdate calls
    // startInUpdate once, after its own mark, so that coroutine begins its wait inside the Update
    // pass, not before the first frame.
    m_State.DoString(R"(
      trace = {}
      function mark(what) trace[#trace + 1] = what .. Frame() end
      function OnFixed() mark('F') end
      function OnUpdate() mark('U') if startInUpdate then startInUpdate() startInUpdate = nil end end
      function OnLate() mark('L') end
    )");
  }

  std::string Str(const std::string& expr) { return testing_support::LuaEval(m_State.L(), expr); }
  std::string Trace() { return Str("table.concat(trace, ' ')"); }

  // Must stay declared before m_State, which takes its address: the loader is then built first and
  // destroyed last.
  ScriptLoader m_Loader{false};
  LuaState m_State{&m_Loader};
  engine::GameObject* m_RunnerObject = nullptr;
  Runner* m_Runner = nullptr;
  Pump* m_Pump = nullptr;
};

TEST_F(LuaCoroutineTest, EachWaitResumesWhereTheEngineResumesItsRoutines) {
  struct Case {
    const char* wait;
    double dt;
    int frames;
    const char* trace;  // U/L/F: the frame's passes; R: the coroutine resumed
  };
  // Frames of 0.05 hold two or three fixed steps of 0.02; frames of 0.015 hold one at most.
  const Case cases[] = {
      {"Yield()", 0.05, 2, "F1 F1 U1 L1 F2 F2 F2 U2 R2 L2"},
      {"Yield(nil)", 0.05, 2, "F1 F1 U1 L1 F2 F2 F2 U2 R2 L2"},
      {"WaitForEndOfFrame()", 0.05, 2, "F1 F1 U1 L1 R1 F2 F2 F2 U2 L2"},
      // Started at 0.05 of scaled time: due at 0.15, the time of frame 3.
      {"WaitForSeconds(0.1)", 0.05, 3, "F1 F1 U1 L1 F2 F2 F2 U2 L2 F3 F3 U3 R3 L3"},
      // No fixed step in frame 1: the first one after the start runs in frame 2.
      {"WaitForFixedUpdate()", 0.015, 3, "U1 L1 F2 U2 R2 L2 F3 U3 L3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    // The Lua state carries over from case to case while the engine starts over, so Register has
    // to point the globals at the new runner.
    ResetEngine();
    m_Runner = engine::GameObject::Create("Runner")->AddComponent<Runner>();
    m_Pump = engine::GameObject::Create("Pump")->AddComponent<Pump>();
    m_Pump->state = &m_State;
    LuaCoroutine::Register(m_State, m_Runner);
    m_State.DoString(
        std::string("trace = {} startInUpdate = function() StartCoroutine(function() ") + c.wait +
        " mark('R') end) end");
    StepFrames(c.frames, c.dt);
    // In the last case frame 2 reaches 0.03 and runs the step at 0.02 before Update, yet R2
    // follows U2: the driver polls fixedTime through WaitUntil, which resumes after the Update
    // pass.
    EXPECT_EQ(Trace(), c.trace);
  }
  EXPECT_TRUE(log().Lines().empty());
}

TEST_F(LuaCoroutineTest, StartRunsAtOnceUpToTheFirstWaitAndDrivesEveryLaterWait) {
  m_State.DoString(R"(
    steps = {}
    co = StartCoroutine(function()
      steps[#steps + 1] = 'a' .. Frame()
      Yield()
      steps[#steps + 1] = 'b' .. Frame()
      WaitForSeconds(0.05)
      steps[#steps + 1] = 'c' .. Frame()
      WaitForEndOfFrame()
      steps[#steps + 1] = 'd' .. Frame()
    end)
    steps[#steps + 1] = 'started'
  )");
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "a0 started");
  EXPECT_EQ(Str("coroutine.status(co)"), "suspended");
  StepFrames(4, 0.02);
  // With steps of 0.02, b runs at 0.02 and its 0.05 wait is due at 0.07. Frame 3 is at 0.06, so c
  // runs in frame 4, at 0.08, and d at the end of that same frame.
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "a0 started b1 c4 d4");
  EXPECT_EQ(Str("coroutine.status(co)"), "dead");
  EXPECT_TRUE(log().Lines().empty());
}

TEST_F(LuaCoroutineTest, ResumesFromInsideACallOfTheMainThread) {
  // The check comes after a Yield so that the driver does the resume. Before it the answer would
  // be true in any case, because DoString is itself a call on the main thread.
  m_State.DoString(R"(
    StartCoroutine(function() Yield() inCall = InMainCall() end)
  )");
  Step();
  EXPECT_EQ(Str("inCall"), "true");
}

TEST_F(LuaCoroutineTest, AWaitOutsideACoroutineIsALuaError) {
  // WaitForSeconds gets a valid number because it checks its argument before it checks for a
  // coroutine.
  for (const char* call :
       {"WaitForSeconds(1)", "WaitForFixedUpdate()", "WaitForEndOfFrame()", "Yield()"}) {
    SCOPED_TRACE(call);
    m_State.DoString(std::string("ok, err = pcall(function() ") + call + " end)");
    EXPECT_EQ(Str("ok"), "false");
    EXPECT_NE(Str("err").find("not inside a coroutine"), std::string::npos) << Str("err");
  }
}

TEST_F(LuaCoroutineTest, BadArgumentsAreLuaErrors) {
  // Runs inside a coroutine because Yield checks for one before it looks at its argument.
  // select(2, ...) skips the false from pcall and keeps the message.
  m_State.DoString(R"(
    results = {}
    StartCoroutine(function()
      results[1] = select(2, pcall(WaitForSeconds, 'soon'))
      results[2] = select(2, pcall(Yield, 3))
      results[3] = select(2, pcall(StopCoroutine, 'x'))
      results[4] = select(2, pcall(StartCoroutine, 42))
    end)
  )");
  EXPECT_NE(Str("results[1]").find("number expected"), std::string::npos) << Str("results[1]");
  EXPECT_NE(Str("results[2]").find("asynchronous operation or a routine expected, got number"),
            std::string::npos)
      << Str("results[2]");
  EXPECT_NE(Str("results[3]").find("thread expected"), std::string::npos) << Str("results[3]");
  EXPECT_NE(Str("results[4]").find("function expected"), std::string::npos) << Str("results[4]");
}

TEST_F(LuaCoroutineTest, AnErrorInsideAResumedCoroutineIsLoggedAndTheFrameGoesOn) {
  m_State.DoString(R"(
    others = 0
    StartCoroutine(function() Yield() error('boom after the wait') end)
    StartCoroutine(function() while true do Yield() others = others + 1 end end)
    co = StartCoroutine(function() error('boom at once') end)
    afterStart = coroutine.status(co)
  )");
  // StartCoroutine logs the error and does not raise it in its caller, so the script went on to
  // this assignment.
  EXPECT_EQ(Str("afterStart"), "dead");
  Step();
  Step();
  // One count for each of the two steps: the failure in frame 1 did not hold up the other
  // coroutine.
  EXPECT_EQ(Str("others"), "2");
  EXPECT_EQ(log().Count(engine::LogType::Error, "boom at once"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Error, "boom after the wait"), 1);
  for (const auto& line : log().Lines()) {
    EXPECT_EQ(line.type, engine::LogType::Error);
    EXPECT_NE(line.message.find("stack traceback"), std::string::npos) << line.message;
  }
}

TEST_F(LuaCoroutineTest, StopCoroutineCancelsTheWait) {
  m_State.DoString(R"(
    n = 0
    waiting = StartCoroutine(function() WaitForSeconds(0.05) n = n + 1 end)
    selfStop = StartCoroutine(function()
      Yield()
      StopCoroutine(coroutine.running())
      n = n + 10
      Yield()
      n = n + 100
    end)
    StopCoroutine(waiting)
    StopCoroutine(nil)
    StopCoroutine(coroutine.create(function() end))
  )");
  StepFrames(10);
  // waiting is cancelled before any frame, so its 1 is never added. selfStop is being resumed when
  // it stops itself: it is only marked, runs on to add 10, and its next Yield hands control back
  // to a driver that then ends.
  EXPECT_EQ(Str("n"), "10");
  // Stopping ends only the host's part; the Lua coroutine itself stays suspended.
  EXPECT_EQ(Str("coroutine.status(waiting)"), "suspended");
  EXPECT_EQ(Str("coroutine.status(selfStop)"), "suspended");
  EXPECT_TRUE(log().Lines().empty());
}

TEST_F(LuaCoroutineTest, APlainCoroutineMayWaitToo) {
  // No task exists for this coroutine yet, so Yield makes one and starts its driver before
  // yielding back to coroutine.resume.
  m_State.DoString(R"(
    co = coroutine.create(function() Yield() done = Frame() end)
    coroutine.resume(co)
  )");
  StepFrames(2);
  EXPECT_EQ(Str("done"), "1");
}

TEST_F(LuaCoroutineTest, AResumeByHandVoidsThePendingWait) {
  m_State.DoString(R"(
    steps = {}
    co = StartCoroutine(function()
      WaitForSeconds(0.05)
      steps[#steps + 1] = 'a' .. Frame()
      WaitForSeconds(1)
      steps[#steps + 1] = 'b' .. Frame()
    end)
    coroutine.resume(co)
  )");
  // The second wait finds the task of the first one, not being resumed by the host, so it erases
  // that task and stops its driver before starting afresh.
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "a0");
  StepFrames(10, 0.02);  // the voided 0.05 wait must not cut the 1 second short
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "a0");
  StepFrames(50, 0.02);
  // The 1 second wait began at time 0, so at 0.02 a frame it is due in frame 50 of the 60 stepped.
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "a0 b50");
}

TEST_F(LuaCoroutineTest, EndsQuietlyWithTheRunnerOrTheState) {
  struct Case {
    const char* what;
    void (*end)(Runner* runner, engine::GameObject* runnerObject);
    const char* resumes;  // how often the coroutine ran past its wait
    int errorLines;       // the engine refuses routines on an inactive object, with an error line
  };
  const Case cases[] = {
      {"runner destroyed", [](Runner* r, engine::GameObject*) { engine::Object::Destroy(r); }, "2",
       0},  // destroyed at the end of the next frame, after that frame's routines
      {"runner object destroyed at once",
       [](Runner*, engine::GameObject* go) { engine::Object::DestroyImmediate(go); }, "1", 0},
      {"runner object deactivated", [](Runner*, engine::GameObject* go) { go->SetActive(false); },
       "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    m_RunnerObject = engine::GameObject::Create("Runner");
    m_Runner = m_RunnerObject->AddComponent<Runner>();
    LuaCoroutine::Register(m_State, m_Runner);
    m_State.DoString("n = 0 StartCoroutine(function() while true do Yield() n = n + 1 end end)");
    Step();
    c.end(m_Runner, m_RunnerObject);
    StepFrames(3);
    EXPECT_EQ(Str("n"), c.resumes);
    // Later waits of new coroutines end too, without a runner.
    m_State.DoString("m = 0 StartCoroutine(function() m = 1 Yield() m = 2 end)");
    StepFrames(2);
    // The part up to the first wait runs inside StartCoroutine and needs no runner.
    EXPECT_EQ(Str("m"), "1");
    // A deactivated runner is still reached through its handle, so the engine is asked to start
    // the routine and logs its refusal. A destroyed one reads as null, and no start is attempted.
    EXPECT_EQ(log().Count(engine::LogType::Error, "inactive"), c.errorLines);
    EXPECT_EQ(static_cast<int>(log().Lines().size()), c.errorLines);
    log().Clear();
  }
}

TEST_F(LuaCoroutineTest, NeverResumesIntoAClosedState) {
  m_State.DoString(R"(
    StartCoroutine(function() while true do Yield() end end)
    StartCoroutine(function() WaitForSeconds(0.05) end)
    StartCoroutine(function() WaitForEndOfFrame() end)
  )");
  Step();
  m_State.Dispose();
  // A driver that wakes now finds no state behind its thread reference and returns. It holds its
  // own share of the support, so its guard can still erase the task.
  StepFrames(5);
  engine::Object::DestroyImmediate(m_RunnerObject);
  Step();
  EXPECT_TRUE(log().Lines().empty());
}

// An operation class of the host, as the bindings register them.
class LoadOperation : public engine::AsyncOperation {};

TEST_F(LuaCoroutineTest, YieldWaitsForHostOperationsAndRoutines) {
  Binder binder(m_State);
  binder.BeginModule("")
      .BeginClass<engine::AsyncOperation>("AsyncOperation")
      .EndClass()
      .BeginClass<LoadOperation, engine::AsyncOperation>("LoadOperation")
      .EndClass()
      .BeginClass<engine::Coroutine>("Coroutine")
      .EndClass()
      .EndModule();
  LoadOperation pending;
  engine::AsyncOperation done;
  done.Complete();
  // The lambda captures nothing, so the routine needs nothing from the lambda object, which is
  // gone after this statement. Its two waits finish it in frame 2.
  auto* hostRoutine = m_Runner->StartCoroutine([]() -> engine::Routine {
    engine::NextFrame next;
    co_await next;
    co_await next;
  }());
  lua_State* L = m_State.L();
  Push(L, &pending);
  lua_setglobal(L, "pending");
  Push(L, &done);
  lua_setglobal(L, "done");
  Push(L, hostRoutine);
  lua_setglobal(L, "hostRoutine");
  m_State.DoString(R"(
    steps = {}
    StartCoroutine(function() Yield(done) steps[#steps + 1] = 'done' .. Frame() end)
    StartCoroutine(function() Yield(pending) steps[#steps + 1] = 'pending' .. Frame() end)
    StartCoroutine(function() Yield(hostRoutine) steps[#steps + 1] = 'routine' .. Frame() end)
  )");
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "done0");
  StepFrames(3);
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "done0 routine2");
  pending.Complete();
  Step();
  // Completed after frame 3, the operation lets its coroutine go on in frame 4.
  EXPECT_EQ(Str("table.concat(steps, ' ')"), "done0 routine2 pending4");
  EXPECT_TRUE(log().Lines().empty());
}

}  // namespace
}  // namespace bridge
