#include "net/http_accessor_manager_bindings.h"

#include <string>
#include <utility>

#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "engine/web_request.h"
#include "net/http_accessor_manager.h"

namespace net {

namespace {

using LuaResponseDelegate = bridge::Delegate<void(const std::string&)>;

HttpAccessor::ResponseDelegate ToCallback(LuaResponseDelegate callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](const std::string& text) { callback(text); };
}

}  // namespace

void RegisterHttpAccessorManager(bridge::Binder& binder) {
  using M = HttpAccessorManager;
  binder.BeginClass<M>("HttpAccessorManager")
      .StaticProperty("instance", [] { return HttpAccessorManager::instance(); })
      .Method(
          "StartRequestGet",
          [](M& m, const std::string& url, LuaResponseDelegate callback, int timeout,
             bool retryOnce) {
            return m.StartRequestGet(url, ToCallback(std::move(callback)), timeout, retryOnce,
                                     nullptr);
          },
          [](M& m, const std::string& url, LuaResponseDelegate callback, int timeout,
             bool retryOnce, const engine::WWWForm* postForm) {
            return m.StartRequestGet(url, ToCallback(std::move(callback)), timeout, retryOnce,
                                     postForm);
          })
      .Method("StartRequestJson",
              [](M& m, const std::string& url, LuaResponseDelegate callback, int timeout,
                 bool retryOnce, const std::string& p_json) {
                return m.StartRequestJson(url, ToCallback(std::move(callback)), timeout, retryOnce,
                                          p_json);
              })
      .Method("Awake", [](M& m) { m.Awake(); })
      .Method("Update", [](M& m) { m.Update(); })
      .EndClass();
}

void RegisterResponseDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(const std::string&)>("ResponseDelegate");
}

}  // namespace net
