#include "widgets/views/view_bindings.h"

#include <array>
#include <string>
#include <utility>

#include "app/lua_binder.h"
#include "bridge/lua_ref.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/particle_system.h"
#include "engine/transform.h"
#include "widgets/views/gold_fly_in_manager.h"
#include "widgets/views/particle_paths.h"
#include "widgets/views/ui_sort.h"

namespace widgets {
namespace {

ParticleSystemFly* AsFly(engine::MonoBehaviour* b) { return dynamic_cast<ParticleSystemFly*>(b); }

}  // namespace

void RegisterGoldFlyInManager(bridge::Binder& binder) {
  using C = GoldFlyInManager;
  binder.BeginClass<C, engine::MonoBehaviour>("GoldFlyInManager")
      .Method("GetGoldParticleSystem", [](C& c) { return c.GetGoldParticleSystem(); })
      // Scripts hold the effect, not the manager's item record: the effect names its item.
      .Method("Recycle",
              [](C& c, GoldParticleSystem* effect) {
                for (const auto& [id, item] : c.items())
                  if (item.goldParticleSystem.get() == effect) {
                    C::GoldItem copy = item;
                    c.Recycle(copy);
                    return;
                  }
              })
      .Property(
          "m_GPool", [](const C& c) { return c.m_GPool.get(); },
          [](C& c, engine::GameObject* go) { c.m_GPool = go; })
      .Property(
          "m_GTemplate", [](const C& c) { return c.m_GTemplate.get(); },
          [](C& c, GoldParticleSystem* t) { c.m_GTemplate = t; })
      .EndClass();
}

void RegisterGoldParticleSystem(bridge::Binder& binder) {
  using C = GoldParticleSystem;
  binder.BeginClass<C, engine::MonoBehaviour>("GoldParticleSystem")
      .Method("OnEnable", [](C& c) { c.OnEnable(); })
      .Method("SetParticleSystem",
              [](C& c, engine::Transform* tOrigin, engine::Transform* tTarget, int particleNum) {
                return c.SetParticleSystem(tOrigin, tTarget, particleNum);
              })
      .Method("SetParticleSystemFly",
              [](C& c, engine::MonoBehaviour* fly, engine::Transform* tTarget, int particleNum) {
                c.SetParticleSystemFly(AsFly(fly), tTarget, particleNum);
              })
      .Method("OnFinish", [](C& c) { c.OnFinish(); })
      .Method("Clear", [](C& c) { c.Clear(); })
      .Field("duration", &C::duration)
      .Property(
          "_target", [](const C& c) { return c._target.get(); },
          [](C& c, engine::Transform* t) { c._target = t; })
      .Field("explosionTime", &C::explosionTime)
      .Property(
          "m_particleSystemFly_01",
          [](const C& c) {
            return static_cast<engine::MonoBehaviour*>(c.m_particleSystemFly_01.get());
          },
          [](C& c, engine::MonoBehaviour* f) { c.m_particleSystemFly_01 = AsFly(f); })
      .Property(
          "m_particleSystemFly_02",
          [](const C& c) {
            return static_cast<engine::MonoBehaviour*>(c.m_particleSystemFly_02.get());
          },
          [](C& c, engine::MonoBehaviour* f) { c.m_particleSystemFly_02 = AsFly(f); })
      .Property(
          "m_particleSystemFly_03",
          [](const C& c) {
            return static_cast<engine::MonoBehaviour*>(c.m_particleSystemFly_03.get());
          },
          [](C& c, engine::MonoBehaviour* f) { c.m_particleSystemFly_03 = AsFly(f); })
      .Property(
          "m_particleSystem_bomb", [](const C& c) { return c.m_particleSystem_bomb.get(); },
          [](C& c, engine::ParticleSystem* p) { c.m_particleSystem_bomb = p; })
      .Property(
          "onFinish", [](const C& c) { return static_cast<bool>(c.onFinish); },
          [](C& c, bridge::LuaFunction fn) {
            if (!fn) {
              c.onFinish = nullptr;
              return;
            }
            c.onFinish = [fn = std::move(fn)] { fn.Call(); };
          })
      .EndClass();
}

void RegisterParticleSystemPlayer(bridge::Binder& binder) {
  using C = ParticleSystemPlayer;
  binder
      .BeginClass<C, engine::MonoBehaviour>("ParticleSystemPlayer")
      // A colour table {r, g, b, a}; alpha 1 when left out.
      .Method(
          "SetStartColor",
          [](C& c, bridge::LuaTable color) {
            c.SetStartColor({color.Get<float>("r").value_or(0), color.Get<float>("g").value_or(0),
                             color.Get<float>("b").value_or(0), color.Get<float>("a").value_or(1)});
          })
      .Property("m_ParticleSystem", [](const C& c) { return const_cast<C&>(c).m_ParticleSystem(); })
      .EndClass();
}

void RegisterUISort(bridge::Binder& binder) {
  using C = UISort;
  binder.BeginClass<C, engine::MonoBehaviour>("UISort")
      .Method("OnEnable", [](C& c) { c.OnEnable(); })
      .Field("layerName", &C::layerName)
      .Field("order", &C::order)
      .Field("isUI", &C::isUI)
      .Field("isRaycast", &C::isRaycast)
      .EndClass();
}

void ProvideViewLuaBindings(bool provide) {
  auto fill = [provide](const char* slot, app::LuaRegisterFn fn) {
    app::LuaBinder::Provide(slot, provide ? std::move(fn) : nullptr);
  };
  fill("GoldFlyInManager", RegisterGoldFlyInManager);
  fill("GoldParticleSystem", RegisterGoldParticleSystem);
  fill("ParticleSystemPlayer", RegisterParticleSystemPlayer);
  fill("UISort", RegisterUISort);
}

}  // namespace widgets
