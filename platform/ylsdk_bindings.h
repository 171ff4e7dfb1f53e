// Lua bindings of the account SDK: the facade and its four groups (`YLSDK`, `YLSDK_Passport`,
// `YLSDK_Event`, `YLSDK_Push`, `YLSDK_Utils`), the records the scripts read (constructors and
// every property), the native tools bridge (`NativePluginTools`) and the delegate types of their
// callbacks. Records reach scripts as shared objects; texts that are null read as nil.
//
// Main thread only. The Provide/Withdraw pair fills and empties the registry slots of module
// "com.yurtel.sdk", "com.yurtel.plugin.tools" and the System delegates (app/lua_binder.h).
#pragma once

#include <memory>

#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "platform/yl_records.h"

namespace platform {

// What a script passes as the passport callback.
using LuaPassportDelegate =
    bridge::Delegate<void(YLPassportHandlerType, std::shared_ptr<YLPassportResult>)>;

void ProvideAccountSdkLuaBindings();
void WithdrawAccountSdkLuaBindings();

}  // namespace platform
