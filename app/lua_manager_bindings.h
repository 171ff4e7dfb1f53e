// Lua bindings of the Lua host: RegisterLuaManager registers class "LuaManager" (the start-up,
// file and table operations, the collector and the OutLog switch) into the binder's current
// module. Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace app {

void RegisterLuaManager(bridge::Binder& b);

}  // namespace app
