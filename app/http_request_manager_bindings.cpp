#include "app/http_request_manager_bindings.h"

#include <utility>

#include "app/http_request_manager.h"

namespace app {

namespace {

HttpRequestManager::ResponseDelegate FromLua(LuaResponseDelegate callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](const std::string& text) { callback(text); };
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
      .EndClass();
}

void RegisterHttpRequestManagerDelegates(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::string)>("ResponseDelegate");
}

}  // namespace app
