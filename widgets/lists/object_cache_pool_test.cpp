#include "widgets/lists/object_cache_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "ui/panel_fixture_test.h"
#include "ui/panel_manager.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

// A pool in the scene, a template "tpl" with a LuaItem of module "Row", a template "plain"
// without any pool component, and a parent "list" for taken items; the Lua host records calls.
class ObjectCachePoolTest : public testing_support::EngineTest {
 protected:
  ObjectCachePoolTest() {
    RegisterUIWidgetComponents();
    ui::PanelManager::callLuaFuncAdapter.Fill(&lua);
    pool = engine::GameObject::Create("pools")->AddComponent<ObjectCachePool>();
    tpl = engine::GameObject::Create("tpl");
    tpl->AddComponent<LuaItem>()->luaFile = "Row";
    plain = engine::GameObject::Create("plain");
    list = engine::GameObject::Create("list")->transform();
  }
  ~ObjectCachePoolTest() override { ui::PanelManager::callLuaFuncAdapter.Reset(); }

  ui::testing_ui::RecordingLua lua;
  ObjectCachePool* pool;
  engine::GameObject* tpl;
  engine::GameObject* plain;
  engine::Transform* list;
};

TEST_F(ObjectCachePoolTest, TakingAgainAfterReturningGivesTheSameObjectAndTellsLuaInOrder) {
  ASSERT_EQ(ObjectCachePool::instance(), pool);
  auto* item = pool->OcpNew<LuaItem>("row", tpl, list, {1, 2, 0});
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->transform()->parent(), list);
  EXPECT_EQ(item->transform()->localPosition(), (engine::Vector3{1, 2, 0}));
  EXPECT_TRUE(item->isUsing);
  EXPECT_EQ(item->objKey, "row");
  EXPECT_TRUE(pool->OcpStore(item));
  EXPECT_FALSE(item->gameObject()->activeSelf());
  EXPECT_EQ(item->transform()->parent(), pool->cacheRoot());
  EXPECT_FALSE(pool->OcpStore(item));  // no longer taken
  EXPECT_EQ(pool->OcpNew<LuaItem>("row", tpl, list), item);
  EXPECT_TRUE(item->gameObject()->activeSelf());
  item->ItemRefresh(std::string("data"), 3);
  item->OnSelectItem();
  EXPECT_EQ(lua.calls, (std::vector<std::string>{"Row.ObjEnable(row)", "Row.ObjDisable()",
                                                 "Row.ObjEnable(row)", "Row.ItemRefresh(data,3)"}));
}

TEST_F(ObjectCachePoolTest, KeysKeepIndependentStacksAndTheirFirstTemplate) {
  auto* a = pool->OcpNew("a", plain, list);
  auto* b = pool->OcpNew("b", plain, list);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool->GetPoolCacheInfo("a", tpl)->templateObj.get(), plain);
  EXPECT_TRUE(pool->OcpStore(a));
  EXPECT_TRUE(pool->OcpStore(b));
  EXPECT_EQ(pool->OcpNew("b", plain, list), b);
  EXPECT_EQ(pool->OcpNew("a", plain, list), a);
  // An item of no known pool.
  auto* stray = engine::GameObject::Create("stray")->AddComponent<ObjectCache>();
  stray->ObjEnable("nope");
  EXPECT_FALSE(pool->OcpStore(stray));
  EXPECT_FALSE(pool->OcpStore(nullptr));
}

TEST_F(ObjectCachePoolTest, PreMadeObjectsWaitParkedAndReleaseDestroysOnlyParkedOnes) {
  engine::GameObject* pre = pool->OcpPreNew("row", tpl);
  ASSERT_NE(pre, nullptr);
  EXPECT_FALSE(pre->activeSelf());
  EXPECT_EQ(pre->transform()->parent(), pool->cacheRoot());
  auto* preItem = pre->GetComponent<LuaItem>();
  EXPECT_TRUE(preItem->isUsing);
  // Returning it while parked changes nothing.
  EXPECT_TRUE(pool->OcpStore(preItem));
  EXPECT_EQ(pool->GetPoolCacheInfo("row", tpl)->objects.size(), 1u);
  lua.calls.clear();
  EXPECT_EQ(pool->OcpNew<LuaItem>("row", tpl, list), preItem);
  EXPECT_EQ(lua.calls, (std::vector<std::string>{"Row.ObjEnable(row)"}));

  auto* parked = pool->OcpNew<LuaItem>("row", tpl, list);
  ASSERT_TRUE(pool->OcpStore(parked));
  engine::Handle<engine::GameObject> parkedObj(parked->gameObject());
  engine::Handle<engine::GameObject> takenObj(preItem->gameObject());
  pool->OcpRelease();
  Step();
  EXPECT_FALSE(parkedObj);
  EXPECT_TRUE(takenObj);
  EXPECT_EQ(pool->poolCount(), 0);
}

TEST_F(ObjectCachePoolTest, OnlyTheFirstPoolIsTheInstanceAndReturnsNeedTheCachePool) {
  auto* second = engine::GameObject::Create("more")->AddComponent<ObjectCachePool>();
  EXPECT_EQ(ObjectCachePool::instance(), pool);
  EXPECT_EQ(second->cacheRoot(), nullptr);
  auto* item = pool->OcpNew("k", plain, list);
  pool->cacheRoot()->gameObject()->SetActive(false);
  EXPECT_TRUE(pool->OcpStore(item));
  // Without an active "CachePool" the item stays where it is, active and not parked.
  EXPECT_TRUE(item->gameObject()->activeSelf());
  EXPECT_EQ(item->transform()->parent(), list);
  EXPECT_FALSE(item->isUsing);
}

}  // namespace
}  // namespace widgets
