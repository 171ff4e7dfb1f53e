// Lua bindings of the CDN download manager: RegisterCdnDownLoadManagerSingleton registers its
// singleton base "ComponentSingleton_CdnDownLoadManager" (Instance, GetInstance, IsAlive; the
// registry puts it in module Velotra.Engine.Utility) and RegisterCdnDownLoadManager the class
// "CdnDownLoadManager" on that base (LoadTexture, LoadPrefab, DownloadAsset, GetMd5Name,
// CheckFile, LoadFileList, CdnUrl). Callbacks are Lua functions: a texture or object template (nil
// on failure), or a boolean. Main thread only; the manager is an engine object.
#pragma once

namespace bridge {
class Binder;
}

namespace ui {

void RegisterCdnDownLoadManagerSingleton(bridge::Binder& binder);
void RegisterCdnDownLoadManager(bridge::Binder& binder);

}  // namespace ui
