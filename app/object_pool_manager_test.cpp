#include "app/object_pool_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

class ObjectPoolManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    manager = engine::GameObject::Create("GameManager")->AddComponent<ObjectPoolManager>();
    prefab = engine::GameObject::Create("Chip");
  }
  std::vector<int> Take(const char* pool, int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(manager->GetObj(pool));
    return ids;
  }

  ObjectPoolManager* manager = nullptr;
  engine::GameObject* prefab = nullptr;
};

TEST_F(ObjectPoolManagerTest, PoolRootIsMadeOnceUnderTheManager) {
  engine::Transform* root = manager->PoolRootObject();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "ObjectPool");
  EXPECT_EQ(root->parent(), manager->transform());
  EXPECT_EQ(root->localScale(), engine::Vector3::one());
  EXPECT_EQ(root->localPosition(), engine::Vector3::zero());
  EXPECT_EQ(manager->PoolRootObject(), root);
}

TEST_F(ObjectPoolManagerTest, PreMadeInstancesComeLastMadeFirstThenNewClones) {
  manager->CreatePool("chips", 3, 10, prefab);
  engine::Transform* root = manager->PoolRootObject();
  ASSERT_EQ(root->childCount(), 3);
  std::vector<engine::GameObject*> made;
  for (int i = 0; i < 3; ++i) {
    made.push_back(root->GetChild(i)->gameObject());
    EXPECT_FALSE(made.back()->activeSelf());
  }
  EXPECT_EQ(manager->Get("chips"), made[2]);
  EXPECT_EQ(manager->Get("chips"), made[1]);
  EXPECT_EQ(manager->Get("chips"), made[0]);
  EXPECT_TRUE(made[0]->activeSelf());
  engine::GameObject* grown = manager->Get("chips");
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(grown->activeSelf());
  EXPECT_EQ(std::count(made.begin(), made.end(), grown), 0);
  EXPECT_EQ(grown->name(), "Chip(Clone)");
}

TEST_F(ObjectPoolManagerTest, IdsAreSlotsAndAReleasedSlotIsReused) {
  manager->CreatePool("chips", 0, 0, prefab);
  EXPECT_EQ(Take("chips", 3), (std::vector<int>{0, 1, 2}));
  engine::GameObject* second = manager->GetObjById("chips", 1);
  ASSERT_NE(second, nullptr);

  manager->ReleaseObj("chips", 1);
  EXPECT_EQ(manager->GetObjById("chips", 1), nullptr);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_EQ(manager->NullNumber("chips"), 1);
  EXPECT_EQ(manager->GetObj("chips"), 1);
  EXPECT_EQ(manager->GetObjById("chips", 1), second);  // the returned instance came back out
  EXPECT_EQ(manager->NullNumber("chips"), 0);
  EXPECT_EQ(manager->GetObj("chips"), 3);
}

TEST_F(ObjectPoolManagerTest, ReleasingAnIdTwiceReturnsTheInstanceOnce) {
  manager->CreatePool("chips", 0, 0, prefab);
  Take("chips", 2);
  manager->ReleaseObj("chips", 0);
  manager->ReleaseObj("chips", 0);
  EXPECT_EQ(manager->GetPool("chips")->AvailableCount(), 1);
  EXPECT_EQ(manager->NullNumber("chips"), 1);
  // Ids that name nothing are ignored.
  for (int id : {-1, 2, 99, -5}) manager->ReleaseObj("chips", id);
  manager->ReleaseObj("nope", 0);
  EXPECT_EQ(manager->GetPool("chips")->AvailableCount(), 1);
  EXPECT_EQ(log().Count("No pool available with name: "), 0);
}

TEST_F(ObjectPoolManagerTest, EmptiedSlotsAreCountedPerPool) {
  manager->CreatePool("a", 0, 0, prefab);
  manager->CreatePool("b", 0, 0, prefab);
  EXPECT_EQ(Take("a", 2), (std::vector<int>{0, 1}));
  manager->ReleaseObj("a", 0);
  // A slot emptied in pool a neither changes the ids of pool b nor is lost to pool a.
  EXPECT_EQ(Take("b", 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(manager->NullNumber("a"), 1);
  EXPECT_EQ(manager->NullNumber("b"), 0);
  EXPECT_EQ(manager->GetObj("a"), 0);
  EXPECT_EQ(manager->GetObj("a"), 2);
  for (int id = 0; id < 3; ++id) EXPECT_NE(manager->GetObjById("b", id), nullptr);
}

TEST_F(ObjectPoolManagerTest, ASlotReleasedInOnePoolIsNotSpentByAnother) {
  manager->CreatePool("a", 0, 0, prefab);
  manager->CreatePool("b", 0, 0, prefab);
  Take("a", 2);
  Take("b", 2);
  // Pool a's slot 0 reads empty because its instance was destroyed, not released.
  engine::Object::DestroyImmediate(manager->GetObjById("a", 0));
  manager->ReleaseObj("b", 0);
  // Pool a has released nothing: its next id is a new slot, and b keeps its emptied one.
  EXPECT_EQ(manager->GetObj("a"), 2);
  EXPECT_EQ(manager->GetObj("b"), 0);
  EXPECT_EQ(manager->NullNumber("b"), 0);
}

TEST_F(ObjectPoolManagerTest, UnknownPoolsAndPoolsThatCannotGrowWarn) {
  EXPECT_EQ(manager->GetObj("nope"), -1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "Invalid pool name specified: nope"), 1);
  EXPECT_EQ(manager->GetObjById("nope", 0), nullptr);

  manager->Release("nope", prefab);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "No pool available with name: nope"), 1);

  manager->CreatePool("empty", 2, 2, nullptr);
  EXPECT_EQ(manager->GetObj("empty"), -1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "No object available & cannot grow pool: empty"),
            1);
  EXPECT_EQ(log().Count(engine::LogType::Warning,
                        "No object available in pool. Consider setting fixedSize to false.: empty"),
            1);
}

TEST_F(ObjectPoolManagerTest, ReturnedInstancesWaitInactiveUnderThePoolRootKeepingTheirPlace) {
  manager->CreatePool("chips", 0, 0, prefab);
  engine::GameObject* table = engine::GameObject::Create("Table");
  table->transform()->set_localPosition({100, 0, 0});
  const int id = manager->GetObj("chips");
  engine::GameObject* chip = manager->GetObjById("chips", id);
  chip->transform()->SetParent(table->transform(), false);
  chip->transform()->set_localPosition({1, 2, 3});

  manager->Release("other", chip);  // a pool of another name takes nothing
  EXPECT_EQ(chip->transform()->parent(), table->transform());
  manager->GetPool("chips")->ReturnObjectToPool("other", chip);
  EXPECT_TRUE(chip->activeSelf());

  manager->ReleaseObj("chips", id);
  EXPECT_FALSE(chip->activeSelf());
  EXPECT_EQ(chip->transform()->parent(), manager->PoolRootObject());
  EXPECT_EQ(chip->transform()->localPosition(), (engine::Vector3{1, 2, 3}));
}

TEST_F(ObjectPoolManagerTest, InstancesDestroyedElsewhereDropOut) {
  manager->CreatePool("chips", 2, 2, prefab);
  engine::Transform* root = manager->PoolRootObject();
  engine::GameObject* waiting = root->GetChild(1)->gameObject();  // the next one out
  engine::Object::DestroyImmediate(waiting);
  engine::GameObject* next = manager->Get("chips");
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->IsAlive());
  EXPECT_NE(next, waiting);

  const int id = manager->GetObj("chips");
  engine::Object::DestroyImmediate(manager->GetObjById("chips", id));
  EXPECT_EQ(manager->GetObjById("chips", id), nullptr);
  manager->ReleaseObj("chips", id);  // nothing to return
  EXPECT_EQ(manager->NullNumber("chips"), 0);
}

TEST_F(ObjectPoolManagerTest, RecreatingAPoolStartsANewIdTable) {
  manager->CreatePool("chips", 0, 0, prefab);
  Take("chips", 2);
  manager->ReleaseObj("chips", 1);
  manager->CreatePool("chips", 1, 1, prefab);
  EXPECT_EQ(manager->NullNumber("chips"), 0);
  EXPECT_EQ(manager->GetObjById("chips", 0), nullptr);
  EXPECT_EQ(manager->GetObj("chips"), 0);
}

struct Item {
  int value = 0;
};

TEST_F(ObjectPoolManagerTest, TypedPoolsHandOutOnlyWhatWasReleased) {
  EXPECT_EQ(manager->Get<Item*>(), std::nullopt);
  Item stray;
  manager->Release<Item*>(&stray);  // no pool: nothing
  EXPECT_EQ(manager->GetPool<Item*>(), nullptr);

  std::vector<std::string> calls;
  ObjectPool<Item*>* pool = manager->CreatePool<Item*>(
      [&](Item*& item) { calls.push_back("get " + std::to_string(item->value)); },
      [&](Item*& item) { calls.push_back("release " + std::to_string(item->value)); });
  EXPECT_EQ(manager->GetPool<Item*>(), pool);
  EXPECT_EQ(manager->GetPool<Item>(), nullptr);
  EXPECT_EQ(pool->Get(), std::nullopt);

  Item one{1};
  Item two{2};
  manager->Release<Item*>(&one);
  manager->Release<Item*>(&two);
  pool->set_countAll(2);
  EXPECT_EQ(pool->countInactive(), 2);
  EXPECT_EQ(pool->countActive(), 0);
  EXPECT_EQ(manager->Get<Item*>(), &two);
  EXPECT_EQ(pool->countActive(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"release 1", "release 2", "get 2"}));
}

TEST(ObjectPoolTest, ReleasingTheTopElementAgainWarnsAndStillPushes) {
  testing_support::LogCapture log;
  ObjectPool<int> pool(nullptr, nullptr);
  pool.Release(5);
  pool.Release(5);
  EXPECT_EQ(log.Count(engine::LogType::Warning,
                      "Internal error. Trying to destroy object that is already released to pool."),
            1);
  EXPECT_EQ(pool.countInactive(), 2);
  pool.Release(6);
  pool.Release(5);  // not the top: no warning
  EXPECT_EQ(log.Count("Internal error."), 1);
  EXPECT_EQ(pool.Get(), 5);
  EXPECT_EQ(pool.Get(), 6);
  EXPECT_EQ(pool.countAll(), 0);
  EXPECT_EQ(pool.countActive(), -2);  // countAll is the owner's to keep
}

}  // namespace
}  // namespace app
