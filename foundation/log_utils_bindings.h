// Lua bindings of LogUtils (static library "LogUtils", module Solkrat.Utils in the registry).
// Scripts pass the values of a line as the call's arguments; a table argument is an array whose
// members 1..#t are its elements. Main thread only (registration and calls).
#pragma once

namespace bridge {
class Binder;
}

namespace foundation {

void RegisterLogUtils(bridge::Binder& binder);

}  // namespace foundation
