// Lua bindings of the coin fly-in and the sorting component: the classes `GoldFlyInManager`,
// `GoldParticleSystem`, `ParticleSystemPlayer` and `UISort` of the global module, with their
// members in registration order (each class's "__eq" and "__tostring" come with every bound
// class). The emitters (ParticleSystemFly) reach scripts as MonoBehaviour.
//
// Main thread only. ProvideViewLuaBindings(true) fills the four registry slots
// (app/lua_binder.h), (false) empties them.
#pragma once

#include "bridge/binder.h"

namespace widgets {

void RegisterGoldFlyInManager(bridge::Binder& binder);
void RegisterGoldParticleSystem(bridge::Binder& binder);
void RegisterParticleSystemPlayer(bridge::Binder& binder);
void RegisterUISort(bridge::Binder& binder);
void ProvideViewLuaBindings(bool provide = true);

}  // namespace widgets
