#include "assets/object_manager_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "assets/asset_manager.h"
#include "assets/fake_package_loader.h"
#include "assets/object_manager.h"
#include "assets/object_res_mgr.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/transform.h"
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
    engine::GameObject* dragon =
        owned->AddTemplate("Assets/Arts/object/prefab/dragon", "object.bundle");
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddClip("idle", 1.0f, true);
    controller->AddClip("roar", 0.5f, false);
    controller->AddClip("roar", 0.75f, false);  // the last clip of a name is the one found
    dragon->AddComponent<engine::Animator>()->set_runtimeAnimatorController(controller);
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
    app::RegisterEngineVector3(b);
    app::RegisterEngineQuaternion(b);
    app::RegisterEngineAnimator(b);
    app::RegisterEngineAnimationClip(b);
    RegisterObjectInstance(b);
    RegisterObjectManagerSingleton(b);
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
    inst = mgr:LoadObjInstance("dragon", nil, Vector3.New(1, 2, 3), "shown",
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
  EXPECT_EQ(Eval("inst:PlayAnim('fly', false, 1, 0)"), "false");  // no such state
  ASSERT_TRUE(testing_support::LuaRun(m_state->L(), "mgr:AddCache(inst)"));
  EXPECT_EQ(Eval("mgr:GetObjectCount(0, 2)"), "0");
  EXPECT_EQ(ObjectResMgr::Instance()->IdleCount("dragon"), 1);
}

TEST_F(LuaObjectManagerTest, ScriptsPlaceHoldersWithVectorsAndReachTheirAnimator) {
  ASSERT_TRUE(testing_support::LuaRun(m_state->L(), R"(
    mgr = ObjectManager.Instance()
    inst = mgr:GetObjectInstance("dragon", 1, Vector3.New(4, 5, 6))
    held = inst:GetAnimatorCom()
    inst:SetLocalPostion(Vector3.New(7, 8, 9))
    inst:SetScale(Vector3.New(2, 3, 4))
    inst:SetLocalRotation(Quaternion.New(0, 0.6, 0, 0.8))
  )"));
  const std::vector<ObjectInstance*>* real = ObjectManager::Instance()->GetObjectList(
      EObjectType::Monster, ObjectManager::EObjectState::State_Real);
  ASSERT_TRUE(real && real->size() == 1u);
  ObjectInstance* inst = real->front();
  engine::Transform* t = inst->GetTransform();
  EXPECT_EQ(t->localPosition(), (engine::Vector3{7, 8, 9}));
  EXPECT_EQ(t->localScale(), (engine::Vector3{2, 3, 4}));
  EXPECT_FLOAT_EQ(t->localRotation().y, 0.6f);
  ASSERT_TRUE(testing_support::LuaRun(m_state->L(), "inst:SetScale(5)"));
  EXPECT_EQ(t->localScale(), (engine::Vector3{5, 5, 5}));
  EXPECT_EQ(Eval("held"), "nil");  // nothing loaded yet

  // The list of a state, by type: the holder while real, nil for State_All.
  EXPECT_EQ(Eval("#mgr:GetObjectList(1, 0)"), "1");
  EXPECT_EQ(Eval("mgr:GetObjectList(1, 0)[1] == inst"), "true");
  EXPECT_EQ(Eval("mgr:GetObjectList(1, 2)"), "nil");

  // The field replaces the callbacks; reading it gives one delegate or nil.
  ASSERT_TRUE(testing_support::LuaRun(m_state->L(), R"(
    calls = ""
    inst:AddLoadedCallBack(function() calls = calls .. "dropped;" end)
    inst.OnObjectLoadedComplete = function(i) calls = calls .. "field:" .. i.m_ObjectKey .. ";" end
    inst:AddLoadedCallBack(function() calls = calls .. "added;" end)
    before = inst.OnObjectLoadedComplete ~= nil
  )"));
  EXPECT_EQ(Eval("before"), "true");
  ASSERT_TRUE(StepFramesUntil([&] { return inst->loaded(); }, 10));
  EXPECT_EQ(Eval("calls"), "field:dragon;added;");
  EXPECT_EQ(Eval("inst.OnObjectLoadedComplete"), "nil");  // run once, then gone

  // The content's animator and its clips.
  EXPECT_EQ(Eval("inst:GetAnimatorCom().gameObject == inst.ObjectObj"), "true");
  EXPECT_EQ(Eval("inst:GetAnimatorCom().speed"), "1");
  EXPECT_EQ(Eval("inst:GetAnimationClipByName('roar').length"), "0.75");
  EXPECT_EQ(Eval("inst:GetAnimationClipByName('idle').isLooping"), "true");
  EXPECT_EQ(Eval("inst:GetAnimationClipByName('fly')"), "nil");
  EXPECT_EQ(Eval("inst:PlayAnim('roar', true, 2, 0.25)"), "true");
  EXPECT_EQ(Eval("inst:GetAnimatorCom().speed"), "2");

  // The base's statics reach the same service.
  EXPECT_EQ(Eval("ComponentSingleton_ObjectManager.Instance() == mgr"), "true");
}

}  // namespace
}  // namespace assets
