#include "assets/object_manager_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine_bindings.h"
#include "assets/asset_manager.h"
#include "assets/fake_package_loader.h"
#include "assets/object_manager.h"
#include "assets/object_res_mgr.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace assets {
namespace {

class LuaObjectManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    AssetManager::ResetForTesting();
    ObjectManager::ResetForTesting();
    ObjectResMgr::ResetForTesting();
    auto owned = std::make_unique<FakePackageLoader>("/data/AssetBundle");
    owned->AddTemplate("Assets/Arts/object/prefab/dragon", "object.bundle");
    AssetManager::Instance()->AddBundleLoader(std::move(owned));
    m_state = std::make_unique<bridge::LuaState>();
    bridge::Binder b(*m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineTransform(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    RegisterObjectInstance(b);
    RegisterObjectManager(b);
    b.BeginModule("ObjectInstance");
    RegisterObjectInstanceDelegates(b);
    b.EndModule();
    b.EndModule();
    m_state->Start();
  }
  void TearDown() override {
    m_state.reset();
    if (ObjectManager::HasInstance()) ObjectManager::Instance()->Release();
    if (ObjectResMgr::HasInstance()) ObjectResMgr::Instance()->Release();
    if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state->L(), expr); }

  std::unique_ptr<bridge::LuaState> m_state;
};

TEST_F(LuaObjectManagerTest, ScriptsHandOutLoadAndReturnHolders) {
  ASSERT_TRUE(testing_support::LuaRun(m_state->L(), R"(
    loaded = "no"
    mgr = ObjectManager.Instance()
    inst = mgr:LoadObjInstance("dragon", nil, 1, 2, 3, "shown",
                               function(ok) loaded = tostring(ok) end, 0)
    inst:AddLoadedCallBack(function(i) seen = i.m_ObjectKey end)
  )"));
  EXPECT_EQ(Eval("inst.loadFailed"), "false");
  EXPECT_EQ(Eval("inst.ObjectObj"), "nil");
  EXPECT_EQ(Eval("mgr:GetObjectCount(0, 0)"), "1");
  ASSERT_TRUE(StepFramesUntil([&] { return Eval("loaded") == "true"; }, 10));
  EXPECT_EQ(Eval("seen"), "dragon");
  EXPECT_EQ(Eval("inst.ObjectObj.name"), "dragon");
  EXPECT_EQ(Eval("inst:IsPlayOver()"), "true");
  EXPECT_EQ(Eval("inst:PlayAnim('roar', false, 1, 0)"), "false");  // no animator
  ASSERT_TRUE(testing_support::LuaRun(m_state->L(), "mgr:AddCache(inst)"));
  EXPECT_EQ(Eval("mgr:GetObjectCount(0, 2)"), "0");
  EXPECT_EQ(ObjectResMgr::Instance()->IdleCount("dragon"), 1);
}

}  // namespace
}  // namespace assets
