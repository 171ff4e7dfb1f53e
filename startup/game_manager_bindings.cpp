#include "startup/game_manager_bindings.h"

#include <memory>
#include <utility>

#include "app/lua_binder.h"
#include "engine/component.h"
#include "startup/game_manager.h"
#include "widgets/screen/notch_fit.h"

namespace app {

void RegisterGameManager(bridge::Binder& b) {
  // The screen-notch adapter the game manager hands out, registered beside it.
  b.BeginClass<widgets::NotchFit>("NotchFit")
      .Method("Init", [](widgets::NotchFit& n) { n.Init(); })
      .Method("GetNotchPixelHeight", [](widgets::NotchFit& n) { return n.GetNotchPixelHeight(); })
      .Method("Dispose", [](widgets::NotchFit& n) { n.Dispose(); })
      .EndClass();
  b.BeginClass<GameManager, engine::MonoBehaviour>("GameManager")
      .StaticField("initialize", &GameManager::initialize)
      .Property(
          "isDebug", [](GameManager& m) { return m.isDebug; },
          [](GameManager& m, bool v) { m.isDebug = v; })
      .Property("FPS", [](GameManager& m) { return m.FPS(); })
      .Property(
          "m_notchFit", [](GameManager& m) { return m.m_notchFit; },
          [](GameManager& m, std::shared_ptr<widgets::NotchFit> v) { m.m_notchFit = std::move(v); })
      .Method("OnApplicationQuit", [](GameManager& m) { m.OnApplicationQuit(); })
      .EndClass();
}

void ProvideStartupLuaBindings() {
  LuaBinder::Provide("LuaFramework.GameManager", RegisterGameManager);
}

}  // namespace app
