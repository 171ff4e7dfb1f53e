// Built only into the program's test build (pokerclient_testhooks), never into pokerclient: the
// environment variable HOST_UPDATE_KILL_AT set to a kill point's name (update/update_kill_point.h)
// ends the process there at once, with exit status 137 as a kill gives and the log line
// "update killed at <point>" before it. Installed before main() runs.
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "update/update_kill_point.h"

namespace {

bool InstallKillSwitch() {
  const char* wanted = std::getenv("HOST_UPDATE_KILL_AT");
  if (wanted == nullptr || *wanted == '\0') return false;
  update::SetKillPointHandlerForTesting([point = std::string(wanted)](std::string_view reached) {
    if (reached != point) return;
    engine::Debug::LogWarning("update killed at " + point);
    std::_Exit(137);
  });
  return true;
}

const bool kKillSwitchInstalled = InstallKillSwitch();

}  // namespace
