// Lua bindings of PlatformManager, registered into the binder's current module. Main thread only.
#pragma once

#include "bridge/binder.h"

namespace app {

void RegisterPlatformManager(bridge::Binder& binder);

}  // namespace app
