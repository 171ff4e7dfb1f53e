#include "app/startup/game_manager_bindings.h"

#include "app/lua_binder.h"
#include "app/startup/game_manager.h"
#include "engine/component.h"

namespace app {

void RegisterGameManager(bridge::Binder& b) {
  b.BeginClass<GameManager, engine::MonoBehaviour>("GameManager")
      .StaticField("initialize", &GameManager::initialize)
      .Property(
          "isDebug", [](GameManager& m) { return m.isDebug; },
          [](GameManager& m, bool v) { m.isDebug = v; })
      .Property("FPS", [](GameManager& m) { return m.FPS(); })
      .Method("OnApplicationQuit", [](GameManager& m) { m.OnApplicationQuit(); })
      .EndClass();
}

void ProvideStartupLuaBindings() {
  LuaBinder::Provide("LuaFramework.GameManager", RegisterGameManager);
}

}  // namespace app
