#include "platform/google_cmp_manager_bindings.h"

#include <optional>

#include "app/lua_binder.h"
#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "platform/google_cmp_manager.h"

namespace platform {
namespace {

using BoolCallback = bridge::Delegate<void(bool)>;

void RegisterGoogleCmpManager(bridge::Binder& b) {
  using T = GoogleCmpManager;
  b.BeginStaticLib("GoogleCmpManager")
      .Function("InitializeAndShowCMP",
                [](std::optional<BoolCallback> callback) {
                  if (callback && *callback) {
                    BoolCallback cb = *callback;
                    T::InitializeAndShowCMP([cb](bool ok) { cb(ok); });
                  } else {
                    T::InitializeAndShowCMP(nullptr);
                  }
                })
      .Function("googleCmpInvoke", &T::googleCmpInvoke)
      .Function("getCanRequestAD", &T::getCanRequestAD)
      .Function("DestroyCMP", &T::DestroyCMP)
      .Function("IsInitialized", &T::IsInitialized)
      .Function("EnsureCMPNotInitialized", &T::EnsureCMPNotInitialized)
      .Function("IsGDPRRegion", &T::IsGDPRRegion)
      .Function("IsNonGDPRRegion", &T::IsNonGDPRRegion)
      .Function("ResetGDPRRegionCache", &T::ResetGDPRRegionCache)
      .EndStaticLib();
}

void RegisterAppTrackingTransparencyRequest(bridge::Binder& b) {
  using T = AppTrackingTransparencyRequest;
  b.BeginStaticLib("AppTrackingTransparencyRequest")
      .Function("RequestATT", &T::RequestATT)
      .Function("RequestATTAfterCMPConsent", &T::RequestATTAfterCMPConsent)
      .Function("ResetATTRequestFlag", &T::ResetATTRequestFlag)
      .EndStaticLib();
}

}  // namespace

void ProvideConsentLuaBindings(bool provide) {
  app::LuaBinder::Provide("GoogleCmpManager",
                          provide ? app::LuaRegisterFn(RegisterGoogleCmpManager) : nullptr);
  app::LuaBinder::Provide(
      "AppTrackingTransparencyRequest",
      provide ? app::LuaRegisterFn(RegisterAppTrackingTransparencyRequest) : nullptr);
}

}  // namespace platform
