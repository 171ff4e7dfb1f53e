// Lua bindings of the game-server connection: RegisterNetManager registers the class
// "NetManager" (base "GameSocketClient") with its script-facing operations: the instance, the
// connection and time, sending, the unanswered list, handler registration, the Lua-to-host
// channel and the waiting functions. Scripts see message bodies as byte strings: a handler by id
// is called with (msgId, retcode, bytes), one by key with (key, bytes).
//
// The delegate types, each a factory `Name(fn [, self])`: "MsgStreamCallbackDelegate" (msgId,
// retcode, bytes), "MsgLuaCallbackDelegate" (key, bytes) and "MsgCallbackDelegate" (key, the
// message's bytes); the registry puts them in module QNNetwork.NetManager. Main thread only; the
// one instance outlives the Lua state.
#pragma once

#include <string>

#include "bridge/delegate.h"
#include "bridge/lua_stack.h"

namespace bridge {
class Binder;
}

namespace net {

// The script forms of the handler types.
using LuaMsgStreamCallbackDelegate = bridge::Delegate<void(int, int, bridge::Bytes)>;
using LuaMsgLuaCallbackDelegate = bridge::Delegate<void(std::string, bridge::Bytes)>;
using LuaMsgCallbackDelegate = bridge::Delegate<void(const std::string&, const bridge::Bytes&)>;

void RegisterNetManager(bridge::Binder& binder);
void RegisterMsgStreamCallbackDelegate(bridge::Binder& binder);
void RegisterMsgLuaCallbackDelegate(bridge::Binder& binder);
void RegisterMsgCallbackDelegate(bridge::Binder& binder);

}  // namespace net
