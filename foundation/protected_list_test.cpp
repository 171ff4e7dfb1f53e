#include "foundation/protected_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace foundation {
namespace {

std::vector<int> Members(ProtectedList<int>& list) {
  std::vector<int> out;
  list.Traverse([&](int v) { out.push_back(v); });
  return out;
}

ProtectedList<int> ListOf(std::initializer_list<int> values) {
  ProtectedList<int> list;
  for (int v : values) list.Add(v);
  return list;
}

TEST(ProtectedListTest, OutsideAWalkChangesApplyAtOnce) {
  ProtectedList<int> list = ListOf({1, 2, 3, 2});
  EXPECT_EQ(list.Count(), 4);
  list.Remove(2);  // the first equal member only
  EXPECT_EQ(Members(list), (std::vector<int>{1, 3, 2}));
  list.Remove(9);  // not there: nothing
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Contains(3));
  EXPECT_FALSE(list.Contains(9));
}

// Each case: the list, what the callback does when it meets a member, what was visited and what
// the list holds afterwards.
struct WalkCase {
  const char* name;
  std::vector<int> start;
  std::function<void(ProtectedList<int>&, int)> onVisit;
  std::vector<int> visited;
  std::vector<int> after;
};

class ProtectedListWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ProtectedListWalkTest, DefersChangesMadeByCallbacks) {
  const WalkCase& c = GetParam();
  ProtectedList<int> list;
  for (int v : c.start) list.Add(v);
  std::vector<int> visited;
  list.Traverse([&](int v) {
    visited.push_back(v);
    c.onVisit(list, v);
  });
  EXPECT_EQ(visited, c.visited);
  EXPECT_FALSE(list.IsLooping());
  EXPECT_EQ(Members(list), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedListWalkTest,
    ::testing::Values(
        WalkCase{"AddIsNotVisitedUntilNextWalk", {1, 2},
                 [](ProtectedList<int>& l, int v) {
                   if (v == 1) {
                     l.Add(7);
                     EXPECT_EQ(l.Count(), 2);  // pending additions are not counted
                     EXPECT_FALSE(l.Contains(7));
                   }
                 },
                 {1, 2},
                 {1, 2, 7}},
        WalkCase{"RemovingTheNextMemberSkipsIt", {1, 2, 3},
                 [](ProtectedList<int>& l, int v) {
                   if (v == 1) {
                     l.Remove(2);
                     EXPECT_TRUE(l.Contains(2));  // as it was when the walk began
                   }
                 },
                 {1, 3},
                 {1, 3}},
        WalkCase{"RemoveAndAddSelfEndsOnceAtTheEnd", {1, 2, 3},
                 [](ProtectedList<int>& l, int v) {
                   if (v == 1) {
                     l.Remove(1);
                     l.Add(1);
                   }
                 },
                 {1, 2, 3},
                 {2, 3, 1}},
        WalkCase{"AddThenRemoveOfANewMemberLeavesItOut", {1},
                 [](ProtectedList<int>& l, int v) {
                   l.Add(5);
                   l.Remove(5);
                 },
                 {1},
                 {1}},
        WalkCase{"RemovingAMissingMemberIsIgnored", {1, 2},
                 [](ProtectedList<int>& l, int v) { l.Remove(42); }, {1, 2}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProtectedListTest, NestedWalkAppliesItsChangesAndTheOuterWalkGoesOn) {
  ProtectedList<int> list = ListOf({1, 2, 3});
  std::vector<int> outer;
  std::vector<int> inner;
  bool nested = false;
  list.Traverse([&](int v) {
    outer.push_back(v);
    if (v == 1 && !nested) {
      nested = true;
      list.Remove(2);
      list.Add(4);
      list.Traverse([&](int w) { inner.push_back(w); });
    }
  });
  // The nested walk skipped 2 and then applied both changes; the outer walk goes on by index
  // over the changed list {1, 3, 4}.
  EXPECT_EQ(inner, (std::vector<int>{1, 3}));
  EXPECT_EQ(outer, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Members(list), (std::vector<int>{1, 3, 4}));
}

TEST(ProtectedListTest, ThrowingCallbackKeepsDeferringUntilAWalkCompletes) {
  ProtectedList<int> list = ListOf({1, 2});
  EXPECT_THROW(list.Traverse([&](int v) {
    list.Add(3);
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_TRUE(list.IsLooping());
  list.Add(4);  // still deferred
  EXPECT_EQ(list.Count(), 2);
  std::vector<int> visited;
  list.Traverse([&](int v) { visited.push_back(v); });
  EXPECT_EQ(visited, (std::vector<int>{1, 2}));
  EXPECT_EQ(Members(list), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace foundation
