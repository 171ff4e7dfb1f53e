// Script bindings of ResourcesPath (its read-only path properties), registered into the binder's
// current module. Main thread only.
#pragma once

#include "bridge/binder.h"

namespace app {

void RegisterResourcesPath(bridge::Binder& binder);

}  // namespace app
