// The coin fly-in and sorting classes from Lua: an effect handed out, started and recycled by a
// script, its finish callback, the start colour of a particle player and a UISort applied anew.
#include "widgets/views/view_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/lua_binder.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/game_object.h"
#include "engine/particle_system.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/views/gold_fly_in_manager.h"
#include "widgets/views/particle_paths.h"
#include "widgets/views/ui_sort.h"

namespace widgets {
namespace {

class ViewBindingsTest : public testing_support::EngineTest {
 protected:
  ViewBindingsTest() {
    ProvideViewLuaBindings();
    app::LuaBinder::Bind(m_state);
    engine::GameObject* root = engine::GameObject::Create("coins");
    manager = root->AddComponent<GoldFlyInManager>();
    engine::GameObject* tmpl = engine::GameObject::Create("gold");
    tmpl->SetActive(false);
    auto* gold = tmpl->AddComponent<GoldParticleSystem>();
    engine::GameObject* e = engine::GameObject::Create("fly");
    e->transform()->SetParent(tmpl->transform(), false);
    e->AddComponent<engine::ParticleSystem>()->burstCount = 50;
    gold->m_particleSystemFly_01 = e->AddComponent<ParticleSystemFly>();
    manager->m_GTemplate = gold;
    manager->m_GPool = engine::GameObject::Create("pool");
    engine::GameObject* player = engine::GameObject::Create("player");
    system = player->AddComponent<engine::ParticleSystem>();
    Set("player", player->AddComponent<ParticleSystemPlayer>());
    engine::GameObject* sorted = engine::GameObject::Create("sorted");
    sort = sorted->AddComponent<UISort>();
    Set("sort", sort);
    Set("mgr", manager);
    Set("target", engine::GameObject::Create("target")->transform());
    Step();
  }
  ~ViewBindingsTest() override { ProvideViewLuaBindings(false); }
  template <class T>
  void Set(const char* name, T* value) {
    bridge::Push(m_state.L(), value);
    lua_setglobal(m_state.L(), name);
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
  GoldFlyInManager* manager = nullptr;
  engine::ParticleSystem* system = nullptr;
  UISort* sort = nullptr;
};

TEST_F(ViewBindingsTest, ScriptsStartFinishAndRecycleCoinEffects) {
  ASSERT_TRUE(Run(R"(
    done = 0
    fx = mgr:GetGoldParticleSystem()
    fx.duration = 0.25
    fx.onFinish = function() done = done + 1 end
    same = fx:SetParticleSystem(nil, target, 30) == fx
    fly = fx.m_particleSystemFly_01
  )"));
  EXPECT_EQ(Eval("tostring(same)"), "true");
  EXPECT_EQ(Eval("tostring(mgr.m_GTemplate ~= fx)"), "true");
  EXPECT_EQ(Eval("tostring(fx.m_particleSystem_bomb)"), "nil");
  EXPECT_EQ(Eval("tostring(fx.explosionTime)"), "0.5");
  ASSERT_EQ(manager->items().size(), 1u);
  auto* fly = manager->items().begin()->second.goldParticleSystem->m_particleSystemFly_01.get();
  EXPECT_EQ(fly->m_System->maxParticles, 12);
  StepFrames(20);
  EXPECT_EQ(Eval("done"), "1");
  ASSERT_TRUE(Run("mgr:Recycle(fx)"));
  EXPECT_TRUE(manager->items().empty());
  EXPECT_EQ(manager->pool().idleCount(), 1u);
  EXPECT_EQ(Eval("tostring(mgr:GetGoldParticleSystem() == fx)"), "true") << "reused";
}

TEST_F(ViewBindingsTest, StartColourAndSortingFromScripts) {
  ASSERT_TRUE(Run("player:SetStartColor({r = 1, g = 0.5, b = 0.25})"));
  EXPECT_EQ(system->startColor[1], 0.5f);
  EXPECT_EQ(system->startColor[3], 1.0f);
  EXPECT_EQ(Eval("tostring(player.m_ParticleSystem.isPlaying)"), "false");

  ASSERT_TRUE(Run("sort.layerName = 'Top'; sort.order = 9; sort.isRaycast = false"));
  EXPECT_EQ(sort->GetComponent<engine::Canvas>()->sortingOrder, 0) << "not until enabled";
  ASSERT_TRUE(Run("sort:OnEnable()"));
  EXPECT_EQ(sort->GetComponent<engine::Canvas>()->sortingOrder, 9);
  EXPECT_EQ(sort->GetComponent<engine::Canvas>()->sortingLayerName, "Top");
  EXPECT_EQ(Eval("sort.layerName .. sort.order .. tostring(sort.isUI)"), "Top9true");
}

}  // namespace
}  // namespace widgets
