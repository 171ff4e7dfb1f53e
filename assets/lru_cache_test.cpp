#include "assets/lru_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assets {
namespace {

using Keys = std::vector<std::string>;

TEST(LRUTest, KeepsTheMostRecentKeys) {
  LRU<std::string> lru(2);
  EXPECT_TRUE(lru.HasSpace());
  lru.Put("a");
  lru.Put("b");
  EXPECT_FALSE(lru.HasSpace());
  lru.Put("a");  // to the front
  EXPECT_EQ(lru.ToArray(), (Keys{"a", "b"}));
  lru.Put("c");  // b leaves
  EXPECT_EQ(lru.ToArray(), (Keys{"c", "a"}));
  EXPECT_FALSE(lru.Contains("b"));
  // Evicted nodes are reused: many more keys, still two.
  for (int i = 0; i < 100; ++i) lru.Put("k" + std::to_string(i));
  EXPECT_EQ(lru.ToArray(), (Keys{"k99", "k98"}));
  EXPECT_EQ(lru.Count(), 2);
  EXPECT_TRUE(lru.Contains("k98"));
  EXPECT_FALSE(lru.Contains("a"));
}

class FullCacheTest : public ::testing::Test {
 protected:
  FullCacheTest() : cache(2) {
    cache.Put("A");
    cache.Put("B");
  }
  LRUCache cache;
};

TEST_F(FullCacheTest, ANewKeyEntersOnItsSecondAccess) {
  EXPECT_EQ(cache.ToArray(), (Keys{"B", "A"}));
  cache.Put("C");
  EXPECT_FALSE(cache.Contains("C"));
  EXPECT_EQ(cache.HistoryCount(), 1);
  cache.Put("C");
  EXPECT_EQ(cache.ToArray(), (Keys{"C", "B"}));
  EXPECT_FALSE(cache.Contains("A"));
}

TEST_F(FullCacheTest, AKeyAlreadyInRefreshesFromItsSecondAccess) {
  cache.Put("A");
  EXPECT_EQ(cache.ToArray(), (Keys{"B", "A"}));
  cache.Put("A");
  EXPECT_EQ(cache.ToArray(), (Keys{"A", "B"}));
}

TEST_F(FullCacheTest, TheHistoryIsBoundedAndEnsureSizeGrowsBoth) {
  EXPECT_EQ(cache.HistorySize(), 6);
  for (int i = 0; i < 20; ++i) cache.Put("h" + std::to_string(i));
  EXPECT_EQ(cache.HistoryCount(), 6);
  // h0 fell out of the history: one more access counts as its first again.
  cache.Put("h0");
  EXPECT_FALSE(cache.Contains("h0"));
  cache.Put("h19");
  EXPECT_TRUE(cache.Contains("h19"));

  cache.EnsureSize(1);  // never shrinks
  EXPECT_EQ(cache.size(), 2);
  cache.EnsureSize(4);
  EXPECT_EQ(cache.size(), 4);
  EXPECT_EQ(cache.HistorySize(), 12);
  cache.Put("D");  // room again: straight in
  EXPECT_TRUE(cache.Contains("D"));
}

TEST(LRUCacheTest, CustomHistoryAndK) {
  LRUCache cache(1, 1, 3);
  cache.Put("a");
  cache.Put("b");
  cache.Put("b");
  EXPECT_FALSE(cache.Contains("b"));
  cache.Put("b");
  EXPECT_TRUE(cache.Contains("b"));
  EXPECT_FALSE(cache.Contains("a"));
}

}  // namespace
}  // namespace assets
