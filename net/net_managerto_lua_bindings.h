// "NetManagertoLua" (the login and reconnection manager) with its script-facing operations: the
// logins, the request road, the reconnection state and the small script services. Out
// parameters come back as further results (ParseDebugCmd: the flag, then the encoded request).
// Main thread only; scripts hold the component, which the engine owns.
#pragma once

namespace bridge {
class Binder;
}

namespace net {

void RegisterNetManagertoLua(bridge::Binder& binder);

}  // namespace net
