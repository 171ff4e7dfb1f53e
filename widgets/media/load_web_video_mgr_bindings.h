// Lua bindings of the web video cache: RegisterLoadWebVideoMgrSingleton registers its singleton
// base "ComponentSingleton_LoadWebVideoMgr" (Instance, GetInstance, IsAlive; the registry puts it
// in module Velotra.Engine.Utility) and RegisterLoadWebVideoMgr the class "LoadWebVideoMgr" on
// that base (LoadVideo and the static S_LoadVideo). The callback is a Lua function called with
// the file key ("" when the download failed). Main thread only; the manager is an engine object.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterLoadWebVideoMgrSingleton(bridge::Binder& binder);
void RegisterLoadWebVideoMgr(bridge::Binder& binder);

}  // namespace widgets
