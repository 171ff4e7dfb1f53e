#include "foundation/common_counter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "testing/engine_fixture.h"

namespace foundation {
namespace {

class CommonCounterTest : public testing_support::EngineTest {
 protected:
  CommonCounter<std::string, engine::GameObject*> counter;
};

TEST_F(CommonCounterTest, CapDestroysTheOfferedObjectOnlyWhenAsked) {
  struct Case {
    bool autoDestory;
    int thirdResult;
    int listed;
    bool thirdAlive;
  };
  for (const Case& c : {Case{true, 2, 2, false}, Case{false, 3, 3, true}}) {
    SCOPED_TRACE(c.autoDestory);
    CommonCounter<int, engine::GameObject*> capped;
    capped.set_maxCount(2);
    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    auto* third = engine::GameObject::Create("c");
    EXPECT_EQ(capped.AddValue(7, a, c.autoDestory, false), 1);
    EXPECT_EQ(capped.AddValue(7, b, c.autoDestory, false), 2);
    EXPECT_EQ(capped.AddValue(7, third, c.autoDestory, false), c.thirdResult);
    engine::Handle<engine::GameObject> thirdHandle(third);
    Step();
    EXPECT_EQ(capped.GetTypeCount(7), c.listed);
    EXPECT_EQ(thirdHandle.get() != nullptr, c.thirdAlive);
    EXPECT_TRUE(a->IsAlive());
    EXPECT_TRUE(b->IsAlive());
    EXPECT_EQ(capped.PopupValue(7), c.thirdAlive ? third : b);
  }
}

TEST_F(CommonCounterTest, DeduplicationAndNullValues) {
  auto* a = engine::GameObject::Create("a");
  EXPECT_EQ(counter.AddValue("k", nullptr, false, false), 0);
  EXPECT_EQ(counter.GetList("k", false), nullptr);
  EXPECT_EQ(counter.AddValue("k", a, false, true), 1);
  EXPECT_EQ(counter.AddValue("k", a, false, true), 1);
  EXPECT_EQ(counter.AddValue("k", a, false, false), 2);
  EXPECT_EQ(counter.RemoveValue("k", nullptr), 0);
  EXPECT_EQ(counter.GetTotalCount(), 2);
}

TEST_F(CommonCounterTest, KeysComeAndGoWithTheirLists) {
  auto* a = engine::GameObject::Create("a");
  auto* b = engine::GameObject::Create("b");
  auto* stranger = engine::GameObject::Create("s");
  counter.AddValue("one", a, false, false);
  counter.AddValue("two", a, false, false);
  counter.AddValue("two", b, false, false);
  EXPECT_EQ(counter.GetTotalCount(), 3);

  // Last in, first out; the key goes with its last value.
  EXPECT_EQ(counter.PopupValue("one"), a);
  EXPECT_EQ(counter.GetAllTypes(), std::vector<std::string>{"two"});
  EXPECT_EQ(counter.PopupValue("one"), nullptr);
  EXPECT_EQ(counter.GetTypeCount("one"), 0);

  EXPECT_EQ(counter.RemoveValue("two", stranger), 2);
  EXPECT_EQ(counter.RemoveValue("two", a), 1);
  EXPECT_EQ(counter.RemoveValue("two", b), 0);
  EXPECT_TRUE(counter.GetAllTypes().empty());

  // An empty list registered by GetList goes at the next removal that finds it empty.
  ASSERT_NE(counter.GetList("empty", true), nullptr);
  EXPECT_EQ(counter.GetAllTypes(), std::vector<std::string>{"empty"});
  EXPECT_EQ(counter.RemoveValue("empty", stranger), 0);
  EXPECT_EQ(counter.GetList("empty", false), nullptr);

  counter.AddValue("three", a, false, false);
  counter.RemoveType("three");
  counter.RemoveType("absent");
  EXPECT_EQ(counter.GetTotalCount(), 0);
}

}  // namespace
}  // namespace foundation
