// Lua bindings of the web accessor: RegisterHttpAccessorManager registers the class
// "HttpAccessorManager" (the singleton as `instance`, StartRequestGet, StartRequestJson, and its
// creation and per-frame steps Awake and Update); RegisterResponseDelegate registers the callback
// type "ResponseDelegate" (one text), which the registry puts in module HttpAccessor. A plain Lua
// function is accepted wherever a ResponseDelegate is asked for. Main thread only; the manager is
// an engine object, so a script holding it after it was destroyed gets a Lua error.
#pragma once

namespace bridge {
class Binder;
}

namespace net {

void RegisterHttpAccessorManager(bridge::Binder& binder);
void RegisterResponseDelegate(bridge::Binder& binder);

}  // namespace net
