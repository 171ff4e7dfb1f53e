// Lua bindings of LocalDatabaseManager: its operations as static functions of the class and as
// members of the instances LuaHelper hands over, registered into the binder's current module.
// Main thread only (registration and calls).
#pragma once

#include "bridge/binder.h"

namespace app {

// The forms with an out value take the key (and an ignored placeholder) and return the value.
void RegisterLocalDatabaseManager(bridge::Binder& binder);

}  // namespace app
