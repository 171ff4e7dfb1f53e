#include "ui/cdn_down_load_manager_bindings.h"

#include <string>
#include <utility>

#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "engine/game_object.h"
#include "engine/texture.h"
#include "ui/cdn_down_load_manager.h"

namespace ui {

void RegisterCdnDownLoadManagerSingleton(bridge::Binder& binder) {
  app::RegisterComponentSingleton<CdnDownLoadManager>(binder,
                                                      "ComponentSingleton_CdnDownLoadManager");
}

void RegisterCdnDownLoadManager(bridge::Binder& binder) {
  using C = CdnDownLoadManager;
  binder.BeginClass<C, foundation::ComponentSingleton<C>>("CdnDownLoadManager")
      .Method("LoadTexture",
              [](C& c, const std::string& resPath, bridge::LuaFunction downLoadEnd) {
                c.LoadTexture(resPath,
                              [fn = std::move(downLoadEnd)](engine::Texture2D* t) { fn.Call(t); });
              })
      .Method("LoadPrefab",
              [](C& c, const std::string& resPath, bridge::LuaFunction downLoadEnd) {
                c.LoadPrefab(resPath, [fn = std::move(downLoadEnd)](engine::GameObject* go) {
                  fn.Call(go);
                });
              })
      .Method("DownloadAsset",
              [](C& c, const std::string& resPath, bridge::LuaFunction downLoadEnd) {
                c.DownloadAsset(resPath, [fn = std::move(downLoadEnd)](bool ok) { fn.Call(ok); });
              })
      .Method("GetMd5Name", [](C& c, const std::string& resPath) { return c.GetMd5Name(resPath); })
      .Method("CheckFile", [](C& c, const std::string& filePath) { return c.CheckFile(filePath); })
      .Method("LoadFileList", [](C& c) { c.LoadFileList(); })
      .Property("CdnUrl", [](C& c) { return c.CdnUrl(); })
      .EndClass();
}

}  // namespace ui
