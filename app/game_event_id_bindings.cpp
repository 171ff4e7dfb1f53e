#include "app/game_event_id_bindings.h"

#include "app/game_event_id.h"
#include "bridge/binder.h"

namespace app {

void RegisterGameEventID(bridge::Binder& binder) {
  auto e = binder.BeginEnum("GameEventID");
  for (const GameEventIDEntry& entry : GameEventIDNames()) {
    e.Value(entry.name, static_cast<int>(entry.value));
  }
  e.EndEnum();
}

}  // namespace app
