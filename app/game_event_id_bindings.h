// Lua bindings of the event id catalogue: RegisterGameEventID registers the enumeration
// "GameEventID" with every name and number. Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace app {

void RegisterGameEventID(bridge::Binder& binder);

}  // namespace app
