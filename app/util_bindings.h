// Lua bindings of Util: its static operations and properties as the static library "Util",
// registered into the binder's current module. Main thread only (registration and calls).
//
// Out values come back as extra results (local x, y, z = Util.GetObjPostion(pool, id)); any
// placeholders a script passes for them are ignored. A rectangle is a table with x, y, width and
// height (or the four numbers).
#pragma once

#include "bridge/binder.h"

namespace app {

void RegisterUtil(bridge::Binder& binder);

}  // namespace app
