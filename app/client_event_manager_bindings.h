// Lua bindings of the event bus: RegisterClientEventManager registers the static library
// "ClientEventHelper" (RegisterEvent, UnRegisterEvent, PushEvent) through which scripts reach the
// bus, and the handler type's factory "ClientEventManager_EventDelegate(fn [, self])". A script
// handler is a Lua function (with its self table or none) called with the event record; the same
// function and self unregister it. RegisterClientEventManagerEventDelegate registers the same
// factory as "EventDelegate" (the registry puts it in module ClientEventManager, after
// RegisterClientEventManager ran in the enclosing module). Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace app {

void RegisterClientEventManager(bridge::Binder& binder);
void RegisterClientEventManagerEventDelegate(bridge::Binder& binder);

}  // namespace app
