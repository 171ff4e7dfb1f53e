#include "assets/object_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/fake_package_loader.h"
#include "assets/object_res_mgr.h"
#include "assets/particle_info.h"
#include "assets/particle_manager.h"
#include "assets/particle_res_mgr.h"
#include "engine/animator.h"
#include "engine/handle.h"
#include "engine/particle_system.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

const std::string kDragon = "Assets/Arts/object/prefab/dragon";
const std::string kFx = "Assets/Arts/effect/prefab/fx";

class ObjectManagerTest : public testing_support::EngineTest {
 protected:
  ObjectManagerTest() {
    AssetManager::ResetForTesting();
    ObjectManager::ResetForTesting();
    ObjectResMgr::ResetForTesting();
    ParticleResMgr::ResetForTesting();
    ParticleManager::ResetForTesting();
    AssetManager::set_forceMode(ForceMode::None);
    auto owned = std::make_unique<FakePackageLoader>("/data/AssetBundle");
    loader = owned.get();
    engine::GameObject* dragon = loader->AddTemplate(kDragon, "object.bundle");
    auto* anim = dragon->AddComponent<engine::Animator>();
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddClip("idle", 1.0f, true);
    controller->AddClip("roar", 0.5f, false);
    controller->AddClip("roar", 0.7f, false);  // a second clip of that name
    anim->set_runtimeAnimatorController(controller);
    engine::GameObject* body = engine::GameObject::Create("body", dragon->transform());
    body->AddComponent<engine::Renderer>();
    engine::GameObject* fx = loader->AddTemplate(kFx, "fx.bundle");
    fx->AddComponent<engine::ParticleSystem>()->set_duration(2);
    engine::GameObject* sparks = engine::GameObject::Create("sparks", fx->transform());
    sparks->AddComponent<engine::ParticleSystem>();
    AssetManager::Instance()->AddBundleLoader(std::move(owned));
  }
  ~ObjectManagerTest() override {
    if (ObjectManager::HasInstance()) ObjectManager::Instance()->Release();
    if (ParticleManager::HasInstance()) ParticleManager::Instance()->Release();
    if (ObjectResMgr::HasInstance()) ObjectResMgr::Instance()->Release();
    if (ParticleResMgr::HasInstance()) ParticleResMgr::Instance()->Release();
    if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
  }

  FakePackageLoader* loader = nullptr;
};

TEST_F(ObjectManagerTest, ParticleCopiesAreCachedUpToTenPerKeyAndKeysGoUseless) {
  ParticleResMgr* res = ParticleResMgr::Instance();
  std::vector<engine::GameObject*> got;
  auto keep = [&got](const std::string&, engine::GameObject* go) {
    got.push_back(go);
    return true;
  };
  for (int i = 0; i < 11; ++i) res->LoadRes("fx", keep);
  ASSERT_TRUE(StepFramesUntil([&] { return got.size() == 11; }, 10));
  EXPECT_EQ(res->ActiveCount("fx"), 11);
  engine::Handle<engine::GameObject> first(got.front()), last(got.back());
  for (engine::GameObject* go : got) {
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "fx");
    res->AddCache("fx", go);
  }
  EXPECT_EQ(res->IdleCount("fx"), 10);
  EXPECT_EQ(res->ActiveCount("fx"), 0);
  EXPECT_EQ(res->UselessList(), std::vector<std::string>{"fx"});
  Step();
  EXPECT_EQ(last.get(), nullptr);  // the 11th was destroyed instead of cached
  ASSERT_NE(first.get(), nullptr);
  EXPECT_FALSE(first->activeSelf());

  // An idle copy is handed out in the same call, active again; the key is in use again.
  got.clear();
  const int loads = loader->asyncLoads + loader->syncLoads;
  res->LoadRes("fx", keep);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0]->activeSelf());
  EXPECT_EQ(loader->asyncLoads + loader->syncLoads, loads);
  EXPECT_TRUE(res->UselessList().empty());
  res->ClearUseless("fx");  // in use: nothing happens
  EXPECT_EQ(res->IdleCount("fx"), 9);

  // A refused copy is not counted; giving it back is the caller's duty.
  engine::GameObject* refused = nullptr;
  res->LoadRes("fx", [&refused](const std::string&, engine::GameObject* go) {
    refused = go;
    return false;
  });
  EXPECT_EQ(res->ActiveCount("fx"), 1);
  res->AddCache("fx", refused);
  res->AddCache("fx", got[0]);
  EXPECT_EQ(res->UselessList(), std::vector<std::string>{"fx"});
  res->ClearAllUseless();
  EXPECT_EQ(res->IdleCount("fx"), 0);
  EXPECT_TRUE(res->UselessList().empty());
}

TEST_F(ObjectManagerTest, FailedTemplateLoads) {
  struct Case {
    bool particle;
    const char* warning;
    int callbacks;
  };
  for (const Case& c : {Case{true, "load particle failed.missing", 1},
                        Case{false, "load object failed.missing", 0}}) {
    log().Clear();
    int calls = 0;
    auto fun = [&calls](const std::string&, engine::GameObject* go) {
      EXPECT_EQ(go, nullptr);
      ++calls;
      return true;
    };
    if (c.particle)
      ParticleResMgr::Instance()->LoadRes("missing", fun);
    else
      ObjectResMgr::Instance()->LoadRes("missing", fun);
    StepFrames(3);
    EXPECT_EQ(log().Count(engine::LogType::Warning, c.warning), 1) << c.warning;
    EXPECT_EQ(calls, c.callbacks) << c.warning;
  }
}

TEST_F(ObjectManagerTest, HolderLoadsPlaysAndGoesBackWithItsContent) {
  ObjectManager* mgr = ObjectManager::Instance();
  EXPECT_EQ(mgr->GetObjectInstance("", EObjectType::Monster, 0), nullptr);
  ObjectInstance* inst = mgr->GetObjectInstance("dragon", EObjectType::Monster, 5);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->gameObject()->name(), "dragon");
  EXPECT_EQ(inst->rootTran()->parent(), mgr->activeRootTran());
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Monster, ObjectManager::EObjectState::State_Real), 1);
  EXPECT_FALSE(inst->SetOrder(3));
  EXPECT_EQ(log().Count(engine::LogType::Warning, "failed to set order ,because the obj is null::"),
            1);
  int loaded = 0;
  EXPECT_FALSE(inst->AddLoadedCallBack(nullptr));
  inst->AddLoadedCallBack([&loaded](ObjectInstance*) { ++loaded; });
  inst->AddLoadedCallBack([&loaded](ObjectInstance*) { ++loaded; });
  EXPECT_TRUE(inst->IsPlayOver());  // nothing asked for yet
  ASSERT_TRUE(StepFramesUntil([&] { return inst->ObjectObj() != nullptr; }, 10));
  EXPECT_EQ(loaded, 2);
  engine::GameObject* content = inst->ObjectObj();
  EXPECT_EQ(content->transform()->parent(), inst->rootTran());
  EXPECT_EQ(content->layer(), 5);
  content->SetActive(true);
  ASSERT_NE(inst->GetAnimatorCom(), nullptr);
  EXPECT_TRUE(inst->Stop());
  EXPECT_TRUE(inst->SetOrder(3));
  // Callbacks added once the content is there run at once.
  inst->AddLoadedCallBack([&loaded](ObjectInstance*) { ++loaded; });
  EXPECT_EQ(loaded, 3);

  EXPECT_FALSE(inst->PlayAnim("", false, 1, 0));
  EXPECT_FALSE(inst->PlayAnim("fly", false, 1, 0));
  EXPECT_TRUE(inst->PlayAnim("roar", true, 2, 0.25f));
  EXPECT_EQ(inst->GetAnimatorCom()->speed(), 2);
  EXPECT_EQ(inst->GetAnimatorCom()->calls().back(), "CrossFadeInFixedTime roar 0.250000");
  EXPECT_FLOAT_EQ(inst->GetAnimationLength(), 0.5f);
  EXPECT_FALSE(inst->IsPlayOver());  // still playing
  StepFrames(10, 0.02);              // 0.2 s at speed 2: 0.4 of 0.5 s
  EXPECT_FALSE(inst->IsPlayOver());
  StepFrames(10, 0.02);
  EXPECT_TRUE(inst->IsPlayOver());
  EXPECT_TRUE(inst->PlayAnim("idle", false, 1, 0));
  StepFrames(100, 0.02);
  EXPECT_FALSE(inst->IsPlayOver());  // a looping state never ends
  EXPECT_FLOAT_EQ(inst->GetAnimationClipByName("roar")->length(), 0.7f);  // the last of the name
  EXPECT_EQ(inst->GetAnimationClipByName("fly"), nullptr);

  mgr->AddCache(inst);
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Monster, ObjectManager::EObjectState::State_All), 0);
  EXPECT_EQ(ObjectResMgr::Instance()->IdleCount("dragon"), 1);
  EXPECT_FALSE(content->activeSelf());
  Step();
  // The next holder of that key takes the idle copy in the same call.
  ObjectInstance* again = mgr->GetObjectInstance("dragon", EObjectType::Other, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ObjectObj(), content);
}

TEST_F(ObjectManagerTest, EarlyReturnsAutoReturnsAndClearing) {
  ObjectManager* mgr = ObjectManager::Instance();
  // Returned before its content arrives: the content goes idle, the callbacks never run.
  ObjectInstance* early = mgr->GetObjectInstance("dragon", EObjectType::Monster, 0);
  bool ran = false;
  early->AddLoadedCallBack([&ran](ObjectInstance*) { ran = true; });
  mgr->AddCache(early);
  StepFrames(5);
  EXPECT_FALSE(ran);
  EXPECT_EQ(ObjectResMgr::Instance()->IdleCount("dragon"), 1);

  // Automatic return after 1 s of engine time, detached from its parent.
  engine::GameObject* parent = engine::GameObject::Create("parent");
  bool success = false;
  ObjectInstance* held = mgr->LoadObjInstance(
      "dragon", parent->transform(), {1, 2, 3}, "shown", [&success](bool ok) { success = ok; }, 0);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(success);  // the idle copy was there at once
  EXPECT_EQ(held->gameObject()->name(), "shown");
  EXPECT_EQ(held->rootTran()->parent(), parent->transform());
  mgr->AddCache(held, 1.0f, true);
  EXPECT_EQ(held->rootTran()->parent(), nullptr);
  StepFrames(9, 0.1);
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Unknown, ObjectManager::EObjectState::State_Real), 1);
  StepFrames(3, 0.1);
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Unknown, ObjectManager::EObjectState::State_Real), 0);

  // ClearType returns every holder of a type; ClearInstance destroys the holder and its content.
  for (int i = 0; i < 3; ++i) mgr->GetObjectInstance("dragon", EObjectType::Monster, 0);
  ObjectInstance* other = mgr->GetObjectInstance("dragon", EObjectType::Other, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return other->ObjectObj() != nullptr; }, 10));
  mgr->ClearType(EObjectType::Monster);
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Monster, ObjectManager::EObjectState::State_All), 0);
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Other, ObjectManager::EObjectState::State_All), 1);
  EXPECT_EQ(mgr->GetObjectList(EObjectType::Other, ObjectManager::EObjectState::State_All),
            nullptr);
  engine::Handle<engine::GameObject> content(other->ObjectObj());
  engine::Handle<engine::GameObject> holderObject(other->gameObject());
  mgr->ClearInstance(other);
  Step();
  EXPECT_EQ(holderObject.get(), nullptr);
  EXPECT_EQ(content.get(), nullptr);
  EXPECT_EQ(mgr->GetObjectCount(EObjectType::Other, ObjectManager::EObjectState::State_All), 0);
}

TEST_F(ObjectManagerTest, EffectHoldersTurnFakeFromFiftyRealOnes) {
  ParticleManager* mgr = ParticleManager::Instance();
  using S = ParticleManager::EParticleState;
  std::vector<ParticleInstance*> real;
  for (int i = 0; i < 50; ++i) real.push_back(mgr->GetParticleInstance("fx", EParticleType::UI, 0));
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::UI, S::State_Real), 50);
  ParticleInstance* fake = mgr->GetParticleInstance("fx", EParticleType::UI, 0);
  ASSERT_NE(fake, nullptr);
  EXPECT_TRUE(fake->useFake());
  EXPECT_TRUE(fake->empty());
  bool ran = false;
  EXPECT_TRUE(fake->AddLoadedCallBack([&ran](ParticleInstance*) { ran = true; }));
  EXPECT_TRUE(ran);  // a fake holder is loaded at once
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::UI, S::State_Fake), 1);
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::UI, S::State_All), 51);
  EXPECT_EQ(mgr->GetParticleList(EParticleType::UI, S::State_All), nullptr);
  // Another type is not affected.
  ParticleInstance* bomb = mgr->GetParticleInstance("fx", EParticleType::BombEffect, 0);
  EXPECT_FALSE(bomb->useFake());

  ASSERT_TRUE(StepFramesUntil([&] { return bomb->ParticleObj() != nullptr; }, 10));
  EXPECT_EQ(bomb->ParticleSystems().size(), 2u);
  EXPECT_FLOAT_EQ(bomb->Duration(), 2);
  bomb->Play();
  for (engine::ParticleSystem* p : bomb->ParticleSystems()) EXPECT_TRUE(p->isPlaying());
  EXPECT_FALSE(bomb->IsEnd());
  StepFrames(21, 0.1);
  EXPECT_TRUE(bomb->IsEnd());
  bomb->SetDuration(true, 1);
  EXPECT_FALSE(bomb->IsEnd());  // looping with a set duration never ends
  const engine::Quaternion before = bomb->rootTran()->localRotation();
  bomb->SetLocalRotation(std::vector<int>{90, 0});
  EXPECT_EQ(bomb->rootTran()->localRotation(), before);
  bomb->SetLocalRotation(std::vector<int>{0, 90, 0});
  EXPECT_NE(bomb->rootTran()->localRotation(), before);

  // ClearType leaves white-listed keys alone.
  mgr->whiteList = {"fx"};
  mgr->ClearType(EParticleType::UI);
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::UI, S::State_All), 51);
  mgr->whiteList.clear();
  mgr->ClearType(EParticleType::UI);
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::UI, S::State_All), 0);
  // Their copies went back to the idle cache, up to 10 of them.
  StepFrames(3);
  EXPECT_EQ(ParticleResMgr::Instance()->IdleCount("fx"), 10);
}

TEST_F(ObjectManagerTest, FailedEffectHoldersAndTheirAutomaticReturn) {
  ParticleManager* mgr = ParticleManager::Instance();
  using S = ParticleManager::EParticleState;
  ParticleInstance* missing = mgr->GetParticleInstance("missing", EParticleType::Other, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return missing->loaded(); }, 10));
  EXPECT_TRUE(missing->loadFailed());
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::Other, S::State_Failed), 1);
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::Other, S::State_Real), 0);
  bool ran = false;
  missing->AddLoadedCallBack([&ran](ParticleInstance*) { ran = true; });
  EXPECT_TRUE(ran);  // failed counts as loaded

  int cleared = 0;
  mgr->AddCache(missing, 1.0f, 0.5f, false, [&cleared] { ++cleared; });
  StepFrames(14, 0.1);
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::Other, S::State_All), 1);
  StepFrames(3, 0.1);
  EXPECT_EQ(mgr->GetParticleCount(EParticleType::Other, S::State_All), 0);
  EXPECT_EQ(cleared, 1);
}

// An effect with an effect-info component and a quality setting: the content shows the parts of
// the current particle level, reports the delayed-open time, runs the delayed action on its own
// objects (not the template's) and is switched back when the holder is cleared.
TEST_F(ObjectManagerTest, EffectInfoDelayedActionAndQualityLevel) {
  engine::GameObject* tmpl = loader->AddTemplate("Assets/Arts/effect/prefab/burst", "fx.bundle");
  tmpl->AddComponent<engine::ParticleSystem>()->set_duration(3);
  auto child = [tmpl](const char* name, bool active) {
    engine::GameObject* go = engine::GameObject::Create(name, tmpl->transform());
    go->SetActive(active);
    return go;
  };
  engine::GameObject* stop = child("stop", true);
  engine::GameObject* open = child("open", false);
  engine::GameObject* low = child("low", false);
  engine::GameObject* high = child("high", true);
  auto* info = tmpl->AddComponent<ParticleInfo>();
  info->m_StopList = {stop};
  info->m_OpenList = {open};
  info->m_DelayOpen = 0.7f;
  auto* fx = tmpl->AddComponent<FxSetting>();
  fx->mFxConfList = {{low, 1 << 1}, {high, 1 << 3}};

  ParticleManager* mgr = ParticleManager::Instance();
  ParticleInstance* holder = mgr->GetParticleInstance("burst", EParticleType::Other, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return holder->loaded(); }, 10));
  engine::GameObject* content = holder->ParticleObj();
  ASSERT_NE(content, nullptr);
  auto part = [content](const char* name) {
    for (int i = 0; i < content->transform()->childCount(); ++i) {
      engine::GameObject* go = content->transform()->GetChild(i)->gameObject();
      if (go->name() == name) return go;
    }
    return static_cast<engine::GameObject*>(nullptr);
  };
  EXPECT_TRUE(part("low")->activeSelf());
  EXPECT_FALSE(part("high")->activeSelf());
  EXPECT_FLOAT_EQ(holder->GetDelayDestroyTime(), 0.7f);

  engine::Handle<ParticleInstance> kept(holder);
  int cleared = 0;
  mgr->AddCache(holder, 1.0f, 0.5f, false, [&cleared] { ++cleared; });
  StepFrames(9, 0.1);  // 0.9 s: not yet
  EXPECT_TRUE(part("stop")->activeSelf());
  EXPECT_FALSE(part("open")->activeSelf());
  StepFrames(3, 0.1);  // past 1.0 s: the delayed action
  EXPECT_FALSE(part("stop")->activeSelf());
  EXPECT_TRUE(part("open")->activeSelf());
  // The template's own objects are untouched.
  EXPECT_TRUE(stop->activeSelf());
  EXPECT_FALSE(open->activeSelf());
  StepFrames(5, 0.1);  // past 1.5 s: returned and cleared, the action undone
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(part("stop")->activeSelf());
  EXPECT_FALSE(part("open")->activeSelf());
  // A returned holder may be gone; while it exists it has forgotten the component.
  if (ParticleInstance* alive = kept.get()) EXPECT_EQ(alive->particleInfo(), nullptr);
}

}  // namespace
}  // namespace assets
