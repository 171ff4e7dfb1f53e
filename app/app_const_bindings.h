// Script bindings of the application constants: AppConst (its public fields, constants and
// properties), ManagerName, PoolInfo, PingElement and VersionInfo, each registered into the
// binder's current module. Main thread only (the Lua state's thread).
#pragma once

#include "bridge/binder.h"

namespace app {

void RegisterAppConst(bridge::Binder& binder);
void RegisterManagerName(bridge::Binder& binder);
// PoolInfo.New() and its fields poolName, poolSize and fixedSize.
void RegisterPoolInfo(bridge::Binder& binder);
void RegisterPingElement(bridge::Binder& binder);
void RegisterVersionInfo(bridge::Binder& binder);

}  // namespace app
