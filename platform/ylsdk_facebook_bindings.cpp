#include "platform/ylsdk_facebook_bindings.h"

#include <memory>
#include <string>
#include <utility>

#include "app/lua_binder.h"
#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "platform/ylsdk_bindings.h"
#include "platform/ylsdk_facebook.h"

namespace platform {
namespace {

using LuaTextAction = bridge::Delegate<void(std::string)>;

YLSDK_facebook::TextAction Host(LuaTextAction a) {
  if (!a) return nullptr;
  return [a = std::move(a)](const std::string& text) { a(text); };
}

void RegisterFacebook(bridge::Binder& b) {
  using F = YLSDK_facebook;
  b.BeginStaticLib("YLSDK_facebook")
      .Function("LoginWithFacebook",
                [](bool isBind, LuaPassportDelegate callback) {
                  YLPassportCallback cb;
                  if (callback)
                    cb = [callback = std::move(callback)](YLPassportHandlerType t,
                                                          const YLPassportResult& r) {
                      callback(t, std::make_shared<YLPassportResult>(r));
                    };
                  F::LoginWithFacebook(isBind, std::move(cb));
                })
      .Function("GetApplink",
                [](LuaTextAction handler) { F::GetApplink(Host(std::move(handler))); })
      .Function("appLinkCallback", [] { F::appLinkCallback(); })
      .Function("Invite", [](const std::string& title,
                             const std::string& message) { F::Invite(title, message); })
      .Function("ShareLink",
                [](const std::string& title, const std::string& message, const std::string& url,
                   const std::string& imageUrl) { F::ShareLink(title, message, url, imageUrl); })
      .Function(
          "Request",
          [](const std::string& title, const std::string& caption, const std::string& description,
             const std::string& imageUrl) { F::Request(title, caption, description, imageUrl); })
      .Function("Friends", [](LuaTextAction handler) { F::Friends(Host(std::move(handler))); })
      .StaticProperty("facebook_nickname", [] { return std::string(F::facebook_nickname); })
      .StaticProperty("facebook_openid", [] { return std::string(F::facebook_openid); })
      .StaticProperty("facebook_avatarurl", [] { return std::string(F::facebook_avatarurl); })
      .StaticProperty(
          "deeplinkURL", [] { return F::deeplinkURL; },
          [](const std::string& url) { F::deeplinkURL = url; })
      .EndStaticLib();
}

}  // namespace

void ProvideFacebookLuaBindings(bool provide) {
  app::LuaBinder::Provide("YLSDK_facebook",
                          provide ? app::LuaRegisterFn(RegisterFacebook) : nullptr);
}

}  // namespace platform
