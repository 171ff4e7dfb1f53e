/*
 * Exposes the manager to Lua through two registration functions, one for the singleton base and
 * one for the class itself. Each class method is a thin lambda that forwards to the manager; only
 * the rewarded show converts its argument, from an optional Lua function to the C++ callback.
 */
#include "platform/iron_source_manager_bindings.h"

#include <optional>
#include <string>
#include <utility>

#include "app/lua_binder.h"
#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "platform/iron_source_manager.h"

namespace platform {
namespace {

void RegisterIronSourceSingleton(bridge::Binder& b) {
  app::RegisterComponentSingleton<IronSourceManager>(b, "ComponentSingleton_IronSourceManager");
}

void RegisterIronSourceManager(bridge::Binder& b) {
  using M = IronSourceManager;
  b.BeginClass<M, foundation::ComponentSingleton<M>>("IronSourceManager")
      .Method("SdkInitializationFailedEvent",
              [](M& m, const std::string& error) { m.SdkInitializationFailedEvent(error); })
      .Method("IsRewardedVideoReady", [](M& m) { return m.IsRewardedVideoReady(); })
      .Method("ShowRewardBasedVideo",
              [](M& m, std::optional<bridge::LuaFunction> callback) {
                // Stays empty when the script passes no function or an invalid one. The ad is then
                // shown all the same, and FinishShow finds nothing to call.
                M::RewardCallback fun;
                if (callback && callback->IsValid())
                  fun = [cb = std::move(*callback)](bool rewarded) { cb.Call(rewarded); };
                m.ShowRewardBasedVideo(std::move(fun));
              })
      .Method("IsInterstitialReady", [](M& m) { return m.IsInterstitialReady(); })
      .Method("ShowInterstitial", [](M& m) { m.ShowInterstitial(); })
      .Method("CreateBannerAd", [](M& m) { m.CreateBannerAd(); })
      .Method("DebugAdStatus", [](M& m) { m.DebugAdStatus(); })
      .Method("ManualReloadAds", [](M& m) { m.ManualReloadAds(); })
      .EndClass();
}

}  // namespace

// A null function empties a slot.
void ProvideIronSourceLuaBindings(bool provide) {
  app::LuaBinder::Provide("IronSourceManager",
                          provide ? app::LuaRegisterFn(RegisterIronSourceManager) : nullptr);
  app::LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_IronSourceManager",
                          provide ? app::LuaRegisterFn(RegisterIronSourceSingleton) : nullptr);
}

}  // namespace platform
