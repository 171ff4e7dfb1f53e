// Lua bindings of the web image cache: RegisterLoadWebImageMgrSingleton registers its singleton
// base "ComponentSingleton_LoadWebImageMgr" (Instance, GetInstance, IsAlive; the registry puts it
// in module Velotra.Engine.Utility) and RegisterLoadWebImageMgr the class "LoadWebImageMgr" on
// that base (LoadImage, ReleaseImage, ReleaseAll, PreLoadImage, RreLoadImageToDic, ExistsFile,
// InitCachedCount and the static S_ forms). LoadImage's callback is a Lua function called with
// the texture. Main thread only; the manager is an engine object.
#pragma once

namespace bridge {
class Binder;
}

namespace ui {

void RegisterLoadWebImageMgrSingleton(bridge::Binder& binder);
void RegisterLoadWebImageMgr(bridge::Binder& binder);

}  // namespace ui
