// Lua bindings of the socket client: RegisterGameSocketClient registers the class
// "GameSocketClient" (the base of the game-server connection) with its script-facing operations:
// connect, disconnect, the drain, notices, the queues' reset, the transport's state and the
// traffic counters. Streams stay on the host side. Main thread only; scripts hold the
// connection's one instance, which outlives the Lua state.
#pragma once

namespace bridge {
class Binder;
}

namespace net {

void RegisterGameSocketClient(bridge::Binder& binder);

}  // namespace net
