// Lua bindings of the logging facade: RegisterFLog (static library "FLog"); the log manager's
// class is in foundation/lua_log_manager.h. Main thread only (registration and calls).
#pragma once

#include <string>

namespace bridge {
class Binder;
class LuaRef;
}  // namespace bridge

namespace foundation {

// FLog.Log/LogWarning/LogError/LogException(logType, text [, values]) and FLog.UrlEncode;
// `values` is a table whose members fill "{0}", "{1}", ... in their text forms.
void RegisterFLog(bridge::Binder& binder);

// The text form of a Lua value: strings and numbers as Lua writes them, booleans as
// "True"/"False", nil as empty, anything else by its type name.
std::string LuaValueText(const bridge::LuaRef& ref);

}  // namespace foundation
