#include "net/safe_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace net {
namespace {

// A stream tagged by its first body byte.
std::unique_ptr<BitMemStream> Tagged(std::uint8_t tag) {
  auto s = std::make_unique<BitMemStream>(8, false);
  s->Buffer()[MemStream::kHeaderSize] = tag;
  return s;
}

std::uint8_t TagOf(const MemStream& s) { return s.Buffer()[MemStream::kHeaderSize]; }

TEST(SafeQueueTest, HoldsOneItemLessThanItsSlots) {
  struct Case {
    int size;
    int holds;
  };
  const Case cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {4, 3}, {16, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    SafeQueue q(c.size);
    EXPECT_EQ(q.Count(), 0);
    for (int i = 0; i < c.holds; ++i) {
      EXPECT_TRUE(q.HasIdle());
      auto s = Tagged(static_cast<std::uint8_t>(i));
      ASSERT_TRUE(q.Push(s));
      EXPECT_EQ(s, nullptr) << "the queue takes the item";
      EXPECT_EQ(q.Count(), i + 1);
    }
    EXPECT_FALSE(q.HasIdle());
    auto extra = Tagged(99);
    EXPECT_FALSE(q.Push(extra));
    ASSERT_NE(extra, nullptr) << "a refused item stays with the caller";
    EXPECT_EQ(TagOf(*extra), 99);
    EXPECT_EQ(q.Count(), c.holds);
  }
}

TEST(SafeQueueTest, PopsInOrderAcrossTheWrap) {
  SafeQueue q(4);
  std::uint8_t next = 0;
  std::uint8_t expected = 0;
  // Keep two or three items in flight so both indexes wrap several times.
  for (int round = 0; round < 10; ++round) {
    while (q.HasIdle()) {
      auto s = Tagged(next++);
      ASSERT_TRUE(q.Push(s));
    }
    EXPECT_EQ(q.Count(), 3);
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<BitMemStream> out;
      ASSERT_TRUE(q.Pop(out));
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(TagOf(*out), expected++);
    }
    EXPECT_EQ(q.Count(), 1) << "count after the write index wrapped below the read index";
  }
  std::unique_ptr<BitMemStream> last;
  ASSERT_TRUE(q.Pop(last));
  EXPECT_EQ(TagOf(*last), expected);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.Pop(last));
  EXPECT_EQ(last, nullptr);
}

TEST(SafeQueueTest, PopAllTakesEveryItemInOrder) {
  SafeQueue q(4);
  std::vector<std::unique_ptr<BitMemStream>> items;
  items.push_back(Tagged(7));
  EXPECT_FALSE(q.PopAll(items));
  EXPECT_TRUE(items.empty()) << "no items from an empty queue";

  // Move the indexes so the items wrap around the end of the slots.
  for (std::uint8_t tag : {1, 2, 3}) {
    auto s = Tagged(tag);
    ASSERT_TRUE(q.Push(s));
  }
  std::unique_ptr<BitMemStream> out;
  ASSERT_TRUE(q.Pop(out));
  ASSERT_TRUE(q.Pop(out));
  for (std::uint8_t tag : {4, 5}) {
    auto s = Tagged(tag);
    ASSERT_TRUE(q.Push(s));
  }
  ASSERT_TRUE(q.PopAll(items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(TagOf(*items[0]), 3);
  EXPECT_EQ(TagOf(*items[1]), 4);
  EXPECT_EQ(TagOf(*items[2]), 5);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_TRUE(q.HasIdle());
  EXPECT_FALSE(q.PopAll(items));
}

TEST(SheetSafeQueueTest, QueuesByteStreams) {
  SheetSafeQueue q(3);
  for (std::uint8_t tag : {1, 2}) {
    auto s = std::make_unique<MemStream>(8, false);
    s->Buffer()[MemStream::kHeaderSize] = tag;
    ASSERT_TRUE(q.Push(s));
  }
  auto refused = std::make_unique<MemStream>(8, false);
  EXPECT_FALSE(q.Push(refused));
  EXPECT_NE(refused, nullptr);
  std::vector<std::unique_ptr<MemStream>> items;
  ASSERT_TRUE(q.PopAll(items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(TagOf(*items[0]), 1);
  EXPECT_EQ(TagOf(*items[1]), 2);
}

}  // namespace
}  // namespace net
