#include "update/launcher.h"

#include "app/cs_to_lua_helper.h"
#include "app/game_log_manager.h"
#include "update/service_manager.h"

namespace update {

engine::Routine LauncherGame::Launch() {
  if (startUp) co_await startUp();
  co_await LoadScene();
}

engine::Routine LauncherGame::LoadScene() {
  app::CsToLuaHelper::GetInstance()->AutoLogin();
  co_await engine::NextFrame{};
}

void HotUpdate::OnVersionUpdate(int version) {
  if (ServiceManager::GetInstance().UpdateControlVersion() < version)
    app::GameLogManager::Log(
        0,
        "Prompt that the resource version number is too low, please update the resource, it "
        "is recommended to update; ");
}

}  // namespace update
