#include "bridge/lua_looper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "engine/main_thread.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"

namespace bridge {
namespace {

class LuaLooperTest : public ::testing::Test {
 protected:
  std::string Str(const char* expr) { return testing_support::LuaEval(m_State.L(), expr); }
  void Frame(double dt, double unscaled, int fixedSteps) {
    for (int i = 0; i < fixedSteps; ++i) m_Looper.FixedUpdate(0.02);
    m_Looper.Update(dt, unscaled);
    m_Looper.LateUpdate();
  }

  testing_support::LogCapture m_Log;
  ScriptLoader m_Loader{false};
  LuaState m_State{&m_Loader};
  LuaLooper m_Looper{m_State};
};

TEST_F(LuaLooperTest, CallsTheScriptEntriesWhenTheyExist) {
  Frame(0.016, 0.016, 1);  // nothing defined yet: silent
  EXPECT_TRUE(m_Log.Lines().empty());
  m_State.DoString(R"(
    calls = {}
    function Update(dt, unscaled) calls[#calls + 1] = string.format('U%.3f/%.3f', dt, unscaled) end
    function LateUpdate() calls[#calls + 1] = 'L' end
    function FixedUpdate(step) calls[#calls + 1] = string.format('F%.2f', step) end
  )");
  Frame(0.5, 0.25, 2);
  EXPECT_EQ(Str("table.concat(calls, ' ')"), "F0.02 F0.02 U0.500/0.250 L");
  EXPECT_TRUE(m_Log.Lines().empty());
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

// The entries are looked up each frame: a script may replace or remove one between frames, and
// the looper keeps no more than its three names in the registry however many frames run.
TEST_F(LuaLooperTest, LooksTheEntriesUpEachFrame) {
  m_State.DoString(R"(
    calls = {}
    function Update() calls[#calls + 1] = 'U1' end
    function FixedUpdate() calls[#calls + 1] = 'F1' end
  )");
  Frame(0.1, 0.1, 1);
  lua_State* L = m_State.L();
  const auto registrySize = [L] {
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
      ++n;
      lua_pop(L, 1);
    }
    return n;
  };
  const int before = registrySize();
  m_State.DoString(R"(
    function Update() calls[#calls + 1] = 'U2' end
    FixedUpdate = nil
    function LateUpdate() calls[#calls + 1] = 'L2' end
  )");
  for (int i = 0; i < 50; ++i) Frame(0.1, 0.1, 1);
  EXPECT_EQ(registrySize(), before);
  m_State.DoString("Update = 'not a function'");
  Frame(0.1, 0.1, 1);
  EXPECT_EQ(Str("table.concat(calls, ' ', 1, 4)"), "F1 U1 U2 L2");
  EXPECT_EQ(Str("#calls"), "103");  // the last frame: LateUpdate only
  EXPECT_TRUE(m_Log.Lines().empty());
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

TEST_F(LuaLooperTest, AnErrorIsLoggedWithItsTraceAndTheNextFrameRuns) {
  m_State.DoString(R"(
    frames = 0
    function Update(dt) frames = frames + 1; if frames == 1 then local t = nil; t.boom = 1 end end
    function LateUpdate() late = (late or 0) + 1 end
  )");
  Frame(0.1, 0.1, 0);
  auto errors = m_Log.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("LuaLooper: Update"), std::string::npos);
  EXPECT_NE(errors[0].find("attempt to index"), std::string::npos);
  EXPECT_NE(errors[0].find("stack traceback"), std::string::npos);
  Frame(0.1, 0.1, 0);
  EXPECT_EQ(Str("frames"), "2");
  EXPECT_EQ(Str("late"), "2");  // the late update of the failing frame still ran
  EXPECT_EQ(m_Log.Messages(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

TEST_F(LuaLooperTest, FreesQueuedReferencesAfterLateUpdate) {
  m_State.DoString("function F() end");
  m_State.Collect();
  { LuaFunction held = m_State.GetFunction("F"); }
  EXPECT_EQ(m_State.core()->QueuedCount(), 1u);
  m_Looper.Update(0.1, 0.1);
  EXPECT_EQ(m_State.core()->QueuedCount(), 1u);
  m_Looper.LateUpdate();
  EXPECT_EQ(m_State.core()->QueuedCount(), 0u);
}

// References may die on any thread: workers drop (and copy) theirs while the main thread runs
// frames, and every value is freed once the looper has collected the queue.
TEST_F(LuaLooperTest, ReferencesReleasedOnWorkerThreadsAreFreedByTheLooper) {
  struct MainThread {
    MainThread() { engine::SetMainThread(); }
    ~MainThread() { engine::ClearMainThread(); }
  } mainThread;
  m_State.DoString(R"(
    collected = 0
    function MakeValue()
      local p = newproxy(true)
      getmetatable(p).__gc = function() collected = collected + 1 end
      return p
    end
    function Update() frames = (frames or 0) + 1 end
  )");
  constexpr int kWorkers = 4;
  constexpr int kPerWorker = 300;
  lua_State* L = m_State.L();
  std::vector<std::vector<LuaRef>> batches(kWorkers);
  for (auto& batch : batches) {
    for (int i = 0; i < kPerWorker; ++i) {
      lua_getglobal(L, "MakeValue");
      lua_call(L, 0, 1);
      batch.emplace_back(L, -1);
      lua_pop(L, 1);
    }
  }
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (auto& batch : batches) {
    workers.emplace_back([&go, &done, refs = std::move(batch)]() mutable {
      while (!go.load()) std::this_thread::yield();
      while (!refs.empty()) {
        LuaRef copy = refs.back();  // a second share of the slot, dropped on this thread too
        refs.pop_back();
        if (refs.size() % 16 == 0) std::this_thread::yield();
      }
      done.fetch_add(1);
    });
  }
  go.store(true);
  while (done.load() < kWorkers) Frame(0.016, 0.016, 1);
  for (auto& w : workers) w.join();
  Frame(0.016, 0.016, 0);
  EXPECT_EQ(m_State.core()->QueuedCount(), 0u);
  m_State.LuaGC();
  EXPECT_EQ(Str("collected"), std::to_string(kWorkers * kPerWorker));
  EXPECT_TRUE(m_Log.Lines().empty());
}

TEST_F(LuaLooperTest, DoesNothingAfterDestroyOrDispose) {
  m_State.DoString("n = 0 function Update() n = n + 1 end");
  m_Looper.Destroy();
  Frame(0.1, 0.1, 1);
  EXPECT_EQ(Str("n"), "0");
  LuaLooper second(m_State);
  m_State.Dispose();
  second.Update(0.1, 0.1);
  second.LateUpdate();
  second.FixedUpdate(0.02);
  EXPECT_FALSE(second.IsRunning());
}

}  // namespace
}  // namespace bridge
