// Lua bindings of the logging facade: RegisterFLog (static library "FLog"); the log manager's
// class is in foundation/lua_log_manager.h. Main thread only (registration and calls).
#pragma once

namespace bridge {
class Binder;
}

namespace foundation {

// FLog.Log/LogWarning/LogError/LogException(logType, text [, values]) and FLog.UrlEncode;
// `values` is a table whose members fill "{0}", "{1}", ... in their text forms.
void RegisterFLog(bridge::Binder& binder);

}  // namespace foundation
