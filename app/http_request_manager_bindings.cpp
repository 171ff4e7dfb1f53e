#include "app/http_request_manager_bindings.h"

#include <utility>

#include "app/http_request_manager.h"

namespace app {

namespace {

HttpRequestManager::ResponseDelegate FromLua(LuaResponseDelegate callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](const std::string& text) { callback(text); };
}

HttpRequestManager::ResponseIconDelegate FromLua(LuaResponseIconDelegate callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](std::unique_ptr<engine::Texture2D> texture,
                                          const std::string& url) {
    callback(std::shared_ptr<engine::Texture2D>(std::move(texture)), url);
  };
}

}  // namespace

void RegisterHttpRequestManager(bridge::Binder& binder) {
  binder.BeginClass<HttpRequestManager>("HttpRequestManager")
      .StaticProperty("instance", [] { return HttpRequestManager::instance(); })
      .Method("StartRequestGet",
              [](HttpRequestManager& m, const std::string& url, LuaResponseDelegate callback) {
                return m.StartRequestGet(url, FromLua(std::move(callback)));
              })
      .Method("StartRequestJson",
              [](HttpRequestManager& m, const std::string& url, LuaResponseDelegate callback) {
                return m.StartRequestJson(url, FromLua(std::move(callback)));
              })
      .Method("StartRequestIcon",
              [](HttpRequestManager& m, const std::string& url, LuaResponseIconDelegate callback) {
                return m.StartRequestIcon(url, FromLua(std::move(callback)));
              })
      .EndClass();
}

void RegisterHttpRequestManagerResponseDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::string)>("ResponseDelegate");
}

void RegisterHttpRequestManagerResponseIconDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::shared_ptr<engine::Texture2D>, std::string)>(
      "ResponseIconDelegate");
}

}  // namespace app
