#include "widgets/media/load_web_video_mgr_bindings.h"

#include <string>
#include <utility>

#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "widgets/media/load_web_video_mgr.h"

namespace widgets {
namespace {

LoadWebVideoMgr::LoadEnd FromLua(bridge::LuaFunction fn) {
  if (!fn) return {};
  return [fn = std::move(fn)](const std::string& key) { fn.Call(key); };
}

}  // namespace

void RegisterLoadWebVideoMgrSingleton(bridge::Binder& binder) {
  app::RegisterComponentSingleton<LoadWebVideoMgr>(binder, "ComponentSingleton_LoadWebVideoMgr");
}

void RegisterLoadWebVideoMgr(bridge::Binder& binder) {
  using C = LoadWebVideoMgr;
  binder.BeginClass<C, foundation::ComponentSingleton<C>>("LoadWebVideoMgr")
      .Method("LoadVideo", [](C& c, const std::string& url,
                              bridge::LuaFunction fn) { c.LoadVideo(url, FromLua(std::move(fn))); })
      .Function("S_LoadVideo",
                [](const std::string& url, bridge::LuaFunction fn) {
                  C::S_LoadVideo(url, FromLua(std::move(fn)));
                })
      .EndClass();
}

}  // namespace widgets
