/*
 * Exposes the Lua host to scripts as one class with its engine base, its methods and a static
 * switch. InitStart yields a routine, so its lambda hands it to StartCoroutine and the start-up
 * proceeds as a coroutine of the component.
 */
#include "app/lua_manager_bindings.h"

#include <string_view>

#include "app/lua_manager.h"
#include "bridge/binder.h"

namespace app {

void RegisterLuaManager(bridge::Binder& b) {
  // CallLuaFunc is bound with the name alone, so a script has no way to pass arguments on through
  // it.
  b.BeginClass<LuaManager, engine::MonoBehaviour>("LuaManager")
      .Method("InitStart",
              [](LuaManager& m, bool loadFromLocal) {
                // Refused while the state runs this very call (see LuaManager::InitStart).
                m.StartCoroutine(m.InitStart(loadFromLocal));
              })
      .Method("InitDebugLib", &LuaManager::InitDebugLib)
      .Method("OpenZbsDebugger", &LuaManager::OpenZbsDebugger)
      .Method("DoFile", [](LuaManager& m, std::string_view file) { m.DoFile(file); })
      .Method("RequireFile", [](LuaManager& m, std::string_view file) { m.RequireFile(file); })
      .Method("GetTable", [](LuaManager& m, std::string_view name) { return m.GetTable(name); })
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("Close", &LuaManager::Close)
      .Method("CallLuaFunc", [](LuaManager& m, std::string_view name) { m.CallLuaFunc(name); })
      .StaticField("OutLog", &LuaManager::OutLog)
      .EndClass();
}

}  // namespace app
