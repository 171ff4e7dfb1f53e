#include "assets/priority_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "assets/gc_pool.h"

namespace assets {
namespace {

TEST(PriorityQueueTest, SmallestPriorityFirstAndArrivalOrderWithinOne) {
  PriorityQueue<std::string> q;
  q.Enqueue(1000, "a");
  q.Enqueue(100, "b");
  q.Enqueue(1000, "c");
  q.Enqueue(0, "d");
  q.Enqueue(-5, "e");
  std::vector<std::string> out;
  while (!q.IsEmpty()) out.push_back(q.Dequeue());
  EXPECT_EQ(out, (std::vector<std::string>{"e", "d", "b", "a", "c"}));
}

TEST(PriorityQueueTest, EmptiedQueuesAreDroppedAndEmptyReadsThrow) {
  PriorityQueue<int> q;
  EXPECT_TRUE(q.IsEmpty());
  q.Enqueue(5, 1);
  EXPECT_EQ(q.Peek(), 1);
  EXPECT_EQ(q.Dequeue(), 1);
  // The priority's queue is still in the map, empty; reads skip it.
  EXPECT_TRUE(q.IsEmpty());
  try {
    q.Dequeue();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "priority queue is empty.");
  }
  EXPECT_THROW(q.Peek(), std::logic_error);
  // An empty queue in front of a later one is skipped.
  q.Enqueue(1, 10);
  q.Enqueue(2, 20);
  q.Dequeue();
  EXPECT_EQ(q.Peek(), 20);
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
}

struct Pooled : IGCPool {
  int resets = 0;
  int value = 0;
  void Reset() override {
    ++resets;
    value = 0;
  }
};

TEST(GCPoolTest, ReusesFreedItemsOnceAndRefusesForeignOnes) {
  GCPool<Pooled> pool;
  Pooled* a = pool.Get();
  Pooled* b = pool.Get();
  EXPECT_NE(a, b);
  a->value = 7;
  pool.Free(a);
  pool.Free(a);  // a double free enters the pool once and resets once
  EXPECT_EQ(a->resets, 1);
  EXPECT_EQ(a->value, 0);
  EXPECT_EQ(pool.FreeCount(), 1);
  EXPECT_TRUE(pool.IsPooled(a));

  EXPECT_EQ(pool.Get(), a);  // the freed item comes back
  EXPECT_FALSE(pool.IsPooled(a));
  EXPECT_EQ(pool.FreeCount(), 0);
  Pooled* c = pool.Get();  // empty again: a new one
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);

  Pooled foreign;
  pool.Free(&foreign);
  EXPECT_EQ(foreign.resets, 0);
  EXPECT_EQ(pool.FreeCount(), 0);
  pool.Free(nullptr);
  EXPECT_EQ(pool.FreeCount(), 0);
}

TEST(GCPoolTest, FreedItemsComeBackOldestFirst) {
  GCPool<Pooled> pool;
  Pooled* a = pool.Get();
  Pooled* b = pool.Get();
  pool.Free(b);
  pool.Free(a);
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), a);
}

}  // namespace
}  // namespace assets
