// Script bindings of the panel manager (LuaFramework.PanelManager: the panel operations and the
// widget addressing operations) and of the Lua behaviours (LuaFramework.LuaBehaviour, with
// ControlLuaBehaviour beside it).
//
// Main thread only; called while the Lua host registers its classes.
#pragma once

#include <functional>
#include <utility>

#include "bridge/binder.h"
#include "bridge/delegate.h"

namespace ui {

class PanelManager;

// A host callable over a script's delegate; empty for nil.
template <class... A>
std::function<void(A...)> ToFn(const bridge::Delegate<void(A...)>& d) {
  if (!d) return nullptr;
  return [d](A... args) { d(std::move(args)...); };
}

// The widget operation families, into the PanelManager class being registered.
void RegisterButtonOperations(bridge::ClassBuilder<PanelManager>& c);
void RegisterTextOperations(bridge::ClassBuilder<PanelManager>& c);
void RegisterTweenOperations(bridge::ClassBuilder<PanelManager>& c);
void RegisterTransformOperations(bridge::ClassBuilder<PanelManager>& c);
void RegisterSpineOperations(bridge::ClassBuilder<PanelManager>& c);
void RegisterWarpOperations(bridge::ClassBuilder<PanelManager>& c);
void RegisterImageOperations(bridge::ClassBuilder<PanelManager>& c);

void RegisterPanelManagerSingleton(bridge::Binder& b);
void RegisterPanelManager(bridge::Binder& b);
void RegisterLuaBehaviour(bridge::Binder& b);
// Fills the two registry slots (app/lua_binder.h); an empty argument empties them.
void ProvideUILuaBindings(bool provide = true);

}  // namespace ui
