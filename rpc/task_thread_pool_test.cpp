#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "rpc/client_engine.h"
#include "rpc/semaphore.h"
#include "rpc/task_thread_pool.h"

namespace rpc {
namespace {

using namespace std::chrono_literals;

// Polls `done` until it holds, for at most a generous bound (worker threads start and leave on
// their own).
template <class F>
bool Eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(TaskThreadPoolTest, RefusesSettingsOutOfRange) {
  struct Case {
    std::int32_t init, perfect, max;
    const char* message;
  };
  const Case cases[] = {
      {-1, 2, 4, "Param initThreadCount is less than Zero."},
      {1, 2, 0, "Param maxThreadCount is less than or equal to Zero."},
      {3, 2, 4, "Param perfectThreadCount is less than initThreadCount"},
      {1, 5, 4, "Param maxThreadCount is less than perfectThreadCount"},
  };
  for (const auto& c : cases) {
    auto pool = TaskThreadPool::Create(c.init, c.perfect, c.max, 0, 60, false);
    ASSERT_FALSE(pool.ok()) << c.message;
    EXPECT_EQ(pool.message(), c.message);
  }
}

TEST(TaskThreadPoolTest, GrowsUnderLoadAndTemporaryWorkersLeaveWhenIdle) {
  auto pool = TaskThreadPool::Create(1, 2, 4, 0, 1, false);
  ASSERT_TRUE(pool.ok());
  EXPECT_EQ((*pool)->GetCounts().normal, 1);
  auto gate = std::make_shared<ManualResetEvent>();
  std::atomic<int> ran{0};
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE((*pool)->Wakeup([gate, &ran] {
      gate->Wait();
      ++ran;
    }));
  }
  const auto grown = (*pool)->GetCounts();
  EXPECT_EQ(grown.normal, 2);
  EXPECT_EQ(grown.temporary, 2);
  gate->Set();
  EXPECT_TRUE(Eventually([&] { return ran.load() == 8; }));
  // Temporary workers leave after their idle budget (1 s here); normal ones stay.
  EXPECT_TRUE(Eventually([&] { return (*pool)->GetCounts().temporary == 0; }));
  EXPECT_EQ((*pool)->GetCounts().normal, 2);
}

TEST(TaskThreadPoolTest, FullQueueAndClosedPoolRefuseTasks) {
  auto pool = TaskThreadPool::Create(1, 1, 1, 3, 60, false);
  ASSERT_TRUE(pool.ok());
  auto gate = std::make_shared<ManualResetEvent>();
  auto started = std::make_shared<ManualResetEvent>();
  ASSERT_TRUE((*pool)->Wakeup([gate, started] {
    started->Set();
    gate->Wait();
  }));
  ASSERT_TRUE(started->WaitFor(20s));
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE((*pool)->Wakeup([&ran] { ++ran; }));
  EXPECT_FALSE((*pool)->Wakeup([&ran] { ++ran; }));
  EXPECT_FALSE((*pool)->Wakeup(std::shared_ptr<ITask>()));
  gate->Set();
  (*pool)->Close(false);  // queued tasks still run before the workers leave
  EXPECT_EQ(ran.load(), 3);
  EXPECT_FALSE((*pool)->Wakeup([] {}));
}

class Throwing : public ErrorRecorder {
 public:
  void RecordError(const std::exception& e) override {
    std::lock_guard<std::mutex> lock(mutex);
    lines.emplace_back(e.what());
  }
  void RecordError(std::string_view m) override {}
  void RecordError(std::string_view m, const std::exception& e) override {}
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST(TaskThreadPoolTest, TaskErrorsAreRecordedAndTheWorkerGoesOn) {
  auto pool = TaskThreadPool::Create(1, 1, 1, 0, 60, false);
  ASSERT_TRUE(pool.ok());
  auto recorder = std::make_shared<Throwing>();
  (*pool)->SetErrorRecorder(recorder);
  std::atomic<bool> after{false};
  ASSERT_TRUE((*pool)->Wakeup([] { throw std::runtime_error("boom"); }));
  ASSERT_TRUE((*pool)->Wakeup([&after] { after = true; }));
  (*pool)->Close(false);
  EXPECT_TRUE(after.load());
  std::lock_guard<std::mutex> lock(recorder->mutex);
  EXPECT_EQ(recorder->lines, std::vector<std::string>{"boom"});
}

TEST(ClientEngineTest, CloseStopsTheEngineForGood) {
  ClientEngine::ResetForTesting();
  ClientEngine::Close();  // never started: returns at once
  ASSERT_TRUE(ClientEngine::Init().ok());
  std::atomic<bool> ran{false};
  ASSERT_TRUE(ClientEngine::RunTask([&ran] { ran = true; }));
  ClientEngine::Close();
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(ClientEngine::RunTask([] {}));
  ClientEngine::ResetForTesting();

  Config bad;
  bad.taskThreadPoolConfig.maxThreadCount = 0;
  EXPECT_EQ(ClientEngine::Init(&bad).message(),
            "Param maxThreadCount is less than or equal to Zero.");
  ClientEngine::ResetForTesting();
}

}  // namespace
}  // namespace rpc
