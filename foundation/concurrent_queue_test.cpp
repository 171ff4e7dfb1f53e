#include "foundation/concurrent_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using namespace std::chrono_literals;

// Waits (generously) until `pred` holds; the threaded tests only use it to see that another
// thread has reached a blocking call.
template <class P>
bool WaitFor(P pred) {
  for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(1ms);
  return pred();
}

TEST(ConcurrentQueueTest, FirstInFirstOut) {
  ConcurrentQueue<std::string> q(0);
  EXPECT_TRUE(q.Empty());
  q.Enqueue("a");
  EXPECT_TRUE(q.TryEnqueue("b"));
  EXPECT_EQ(q.Count(), 2);
  std::string item;
  EXPECT_TRUE(q.Peek(item));
  EXPECT_EQ(item, "a");
  EXPECT_EQ(q.Count(), 2);
  q.Dequeue(item);
  EXPECT_EQ(item, "a");
  EXPECT_TRUE(q.TryDequeue(item));
  EXPECT_EQ(item, "b");
  EXPECT_FALSE(q.TryDequeue(item));
  EXPECT_EQ(item, "");
  q.Enqueue("c");
  q.Clear();
  EXPECT_TRUE(q.Empty());
}

TEST(ConcurrentQueueTest, PeekOnEmptyQueueLeavesTheOutputEmpty) {
  ConcurrentQueue<std::string> q(3);
  std::string item = "stale";
  EXPECT_FALSE(q.Peek(item));
  EXPECT_EQ(item, "");
}

class UnboundedQueueTest : public ::testing::TestWithParam<int> {};

TEST_P(UnboundedQueueTest, ZeroOrNegativeBoundNeverFillsUp) {
  ConcurrentQueue<int> q(GetParam());
  EXPECT_EQ(q.MaxCount(), GetParam());
  for (int i = 0; i < 1000; ++i) q.Enqueue(i);  // never waits
  EXPECT_FALSE(q.Full());
  EXPECT_TRUE(q.TryEnqueue(1000));
  EXPECT_EQ(q.Count(), 1001);
}

INSTANTIATE_TEST_SUITE_P(Bounds, UnboundedQueueTest, ::testing::Values(0, -1, -100));

TEST(ConcurrentQueueTest, BoundedQueueRefusesTryEnqueueAndBlocksEnqueueUntilATake) {
  ConcurrentQueue<int> q(2);
  q.Enqueue(1);
  q.Enqueue(2);
  EXPECT_TRUE(q.Full());
  EXPECT_FALSE(q.TryEnqueue(3));

  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  std::thread producer([&] {
    started = true;
    q.Enqueue(3);
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(done.load());  // still waiting: the queue is full
  int item = 0;
  q.Dequeue(item);
  EXPECT_EQ(item, 1);
  producer.join();
  EXPECT_TRUE(done.load());
  q.Dequeue(item);
  EXPECT_EQ(item, 2);
  q.Dequeue(item);
  EXPECT_EQ(item, 3);
}

TEST(ConcurrentQueueTest, DequeueBlocksUntilAnItemArrives) {
  ConcurrentQueue<int> q(0);
  std::atomic<int> got{-1};
  std::thread consumer([&] {
    int item = 0;
    q.Dequeue(item);
    got = item;
  });
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(got.load(), -1);
  q.Enqueue(42);
  consumer.join();
  EXPECT_EQ(got.load(), 42);
}

TEST(ConcurrentQueueTest, ManyProducersAndConsumersLoseNothing) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 2000;
  ConcurrentQueue<int> q(16);  // small bound: producers and consumers both wait
  std::vector<std::thread> threads;
  std::atomic<long long> sum{0};
  std::atomic<int> taken{0};
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) q.Enqueue(p * kPerProducer + i + 1);
    });
  }
  for (int c = 0; c < 3; ++c) {
    threads.emplace_back([&] {
      for (;;) {
        int item = 0;
        q.Dequeue(item);
        if (item == 0) return;  // end marker
        sum += item;
        ++taken;
      }
    });
  }
  for (int p = 0; p < kProducers; ++p) threads[p].join();
  for (int c = 0; c < 3; ++c) q.Enqueue(0);
  for (std::size_t t = kProducers; t < threads.size(); ++t) threads[t].join();
  const long long n = kProducers * kPerProducer;
  EXPECT_EQ(taken.load(), n);
  EXPECT_EQ(sum.load(), n * (n + 1) / 2);
  EXPECT_TRUE(q.Empty());
}

}  // namespace
}  // namespace foundation
