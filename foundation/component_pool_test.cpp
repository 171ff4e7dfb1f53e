#include "foundation/component_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "foundation/list_helpers.h"
#include "testing/engine_fixture.h"

namespace foundation {
namespace {

class Spark : public engine::MonoBehaviour {};
class Extra : public engine::MonoBehaviour {};

class ComponentPoolTest : public testing_support::EngineTest {
 protected:
  ComponentPool<Spark> pool;
};

TEST_F(ComponentPoolTest, ReturnedObjectsAreFreeOneFrameLaterWithAFreshComponent) {
  Spark* first = pool.GetComponentItem();
  ASSERT_NE(first, nullptr);
  engine::GameObject* go = first->gameObject();
  EXPECT_EQ(go->name(), "Spark");
  EXPECT_FALSE(go->activeSelf());
  ASSERT_NE(engine::GameObject::Find("Spark_Pool"), nullptr);
  EXPECT_EQ(pool.templete()->gameObject()->name(), "Spark_t");

  go->SetActive(true);
  go->set_name("in use");
  go->AddComponent<Extra>();
  go->transform()->set_localPosition({4, 5, 6});
  pool.AddToCache(first);
  pool.AddToCache(first);  // twice before Update: listed once
  EXPECT_EQ(pool.PendingCount(), 1);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(go->name(), "Spark");
  EXPECT_EQ(go->transform()->parent(), pool.rootTran());
  EXPECT_EQ(go->transform()->localPosition(), (engine::Vector3{0, 0, 0}));

  // Not free before Update: a new clone comes out.
  Spark* clone = pool.GetComponentItem();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->gameObject(), go);

  Step();  // the stripped components are gone at the end of the frame
  EXPECT_EQ(go->GetComponent<Spark>(), nullptr);
  EXPECT_EQ(go->GetComponent<Extra>(), nullptr);
  pool.Update();
  EXPECT_EQ(pool.FreeCount(), 1);
  Spark* again = pool.GetComponentItem();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->gameObject(), go);
  EXPECT_EQ(pool.FreeCount(), 0);
  pool.AddToCache(nullptr);
  EXPECT_EQ(pool.PendingCount(), 0);
}

TEST_F(ComponentPoolTest, DestroyedPendingObjectsAreDroppedAndClearStartsOver) {
  Spark* a = pool.GetComponentItem();
  Spark* b = pool.GetComponentItem();
  engine::GameObject* kept = b->gameObject();
  pool.AddToCache(a);
  pool.AddToCache(b);
  engine::Object::Destroy(a->gameObject());
  Step();
  pool.Update();
  EXPECT_EQ(pool.FreeCount(), 1);
  EXPECT_EQ(pool.GetComponentItem()->gameObject(), kept);

  const int oldRoot = pool.rootTran()->GetInstanceID();
  pool.Clear();
  Step();
  EXPECT_EQ(engine::GameObject::Find("Spark_Pool"), nullptr);
  EXPECT_NE(pool.GetComponentItem(), nullptr);
  EXPECT_NE(pool.rootTran()->GetInstanceID(), oldRoot);
}

TEST_F(ComponentPoolTest, ListPoolKeepsOneParkedList) {
  ListPool<int>::Release({1, 2});
  ListPool<int>::Release({3});  // slot taken: dropped
  EXPECT_EQ(ListPool<int>::Get(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(ListPool<int>::Get().empty());
}

TEST_F(ComponentPoolTest, ListExOperations) {
  std::vector<int> v;
  v.reserve(16);
  ListEx::Reserve(v, 4);
  EXPECT_GE(v.capacity(), 16u);
  ListEx::Reserve(v, 32);
  EXPECT_GE(v.capacity(), 32u);

  std::vector<int> d{3, 1, 3, 2, 1};
  ListEx::RemoveDuplicate(d);
  EXPECT_EQ(d, (std::vector<int>{3, 1, 2}));

  engine::Random::InitState(7);
  std::vector<int> s{1, 2, 3, 4, 5, 6, 7, 8};
  ListEx::Shuffle(s);
  std::vector<int> sorted = s;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ComponentPoolTest, SortListKeepsKeyOrderAndDropsNullElements) {
  SortListData five(5), one(1), three(3), four(4);
  SortList<SortListData> list;
  for (SortListData* d : {&five, &one, &three}) EXPECT_TRUE(list.Add(d->mKey, d));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], &one);
  EXPECT_EQ(list[1], &three);
  EXPECT_EQ(list[2], &five);
  int index = 0;
  EXPECT_EQ(list.QuickFind(4, index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.QuickFind(5, index), &five);
  EXPECT_EQ(index, 2);

  list.Add(4, &four);
  EXPECT_EQ(list[2], &four);
  // A null element is removed by the next search that meets it.
  list[1] = nullptr;
  EXPECT_EQ(list.QuickFind(1), &one);
  EXPECT_EQ(list.QuickFind(3), nullptr);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.RemoveByKey(4));
  EXPECT_FALSE(list.RemoveByKey(4));
  EXPECT_FALSE(list.RemoveAt(2));
  EXPECT_FALSE(list.RemoveAt(-1));
  EXPECT_TRUE(list.Remove(&five));
  EXPECT_FALSE(list.Remove(&five));
  // Only nulls left in range: the search gives up without touching memory outside the list.
  list[0] = nullptr;
  EXPECT_EQ(list.QuickFind(1), nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ComponentPoolTest, GetOrAddComponentAddsOnce) {
  engine::GameObject* go = engine::GameObject::Create("holder");
  Extra* e = SceneObjectEx::GetOrAddComponent<Extra>(go);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SceneObjectEx::GetOrAddComponent<Extra>(go), e);
  EXPECT_EQ(SceneNodeEx::GetOrAddComponent<Extra>(go->transform()), e);
  EXPECT_EQ(SceneObjectEx::GetOrAddComponent<Extra>(nullptr), nullptr);
}

}  // namespace
}  // namespace foundation
