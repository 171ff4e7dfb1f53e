#include "ui/load_web_image_mgr_bindings.h"

#include <string>
#include <utility>
#include <vector>

#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "engine/texture.h"
#include "ui/load_web_image_mgr.h"

namespace ui {

void RegisterLoadWebImageMgrSingleton(bridge::Binder& binder) {
  app::RegisterComponentSingleton<LoadWebImageMgr>(binder, "ComponentSingleton_LoadWebImageMgr");
}

void RegisterLoadWebImageMgr(bridge::Binder& binder) {
  using C = LoadWebImageMgr;
  binder.BeginClass<C, foundation::ComponentSingleton<C>>("LoadWebImageMgr")
      .Method("LoadImage",
              [](C& c, const std::string& url, bridge::LuaFunction loadEnd) {
                // The same function waits for a URL only once.
                const void* key = loadEnd.Identity();
                c.LoadImage(
                    url, [fn = std::move(loadEnd)](engine::Texture2D* t) { fn.Call(t); }, key);
              })
      .Method("ReleaseImage", [](C& c, engine::Texture2D* tex) { c.ReleaseImage(tex); })
      .Method("ReleaseAll", [](C& c) { c.ReleaseAll(); })
      .Method("PreLoadImage",
              [](C& c, std::vector<std::string> urls) { c.PreLoadImage(std::move(urls)); })
      .Method("RreLoadImageToDic", [](C& c, const std::string& url) { c.RreLoadImageToDic(url); })
      .Method("ExistsFile", [](C& c, const std::string& url) { return c.ExistsFile(url); })
      .Method("InitCachedCount", [](C& c) { c.InitCachedCount(); })
      .Function("S_PreLoadImage",
                [](std::vector<std::string> urls) { C::S_PreLoadImage(std::move(urls)); })
      .Function("S_RreLoadImageToDic", [](const std::string& url) { C::S_RreLoadImageToDic(url); })
      .Function("S_ExistsFile", [](const std::string& url) { return C::S_ExistsFile(url); })
      .EndClass();
}

}  // namespace ui
