#include "foundation/singleton_base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace foundation {
namespace {

std::atomic<int> g_constructed{0};

class Counted : public SingletonBase<Counted> {
 public:
  Counted() {
    ++g_constructed;
    std::this_thread::yield();  // widen the window for a racing second construction
  }
};

TEST(SingletonBase, ConcurrentFirstUseConstructsOnce) {
  std::vector<std::thread> threads;
  std::vector<Counted*> seen(10);
  for (int i = 0; i < 10; ++i) threads.emplace_back([&, i] { seen[i] = Counted::GetInstance(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_constructed.load(), 1);
  for (Counted* p : seen) EXPECT_EQ(p, seen[0]);
}

int g_attempts = 0;

class FailsOnce : public SingletonBase<FailsOnce> {
 public:
  FailsOnce() {
    if (++g_attempts == 1) throw std::runtime_error("first construction fails");
  }
};

TEST(SingletonBase, ThrowingConstructorStoresNothingAndALaterCallRetries) {
  EXPECT_THROW(FailsOnce::GetInstance(), std::runtime_error);
  FailsOnce* instance = FailsOnce::GetInstance();  // the lock was released; this one succeeds
  EXPECT_NE(instance, nullptr);
  EXPECT_EQ(FailsOnce::GetInstance(), instance);
  EXPECT_EQ(g_attempts, 2);
}

}  // namespace
}  // namespace foundation
