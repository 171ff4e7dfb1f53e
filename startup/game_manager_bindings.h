// The game manager as the scripts see it, and the start-up's share of the script registry: the
// registration functions of the classes built here, handed to the registry's slots before the Lua
// host starts. Main thread only.
#pragma once

#include "bridge/binder.h"

namespace app {

// LuaFramework.GameManager: initialize (static), isDebug, FPS (read only), OnApplicationQuit.
void RegisterGameManager(bridge::Binder& binder);

// Fills the registry's slots of the classes built by the start-up (idempotent).
void ProvideStartupLuaBindings();

}  // namespace app
