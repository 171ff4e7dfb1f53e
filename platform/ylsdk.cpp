#include "platform/ylsdk.h"

#include <memory>
#include <utility>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "platform/native_plugin_tools.h"

namespace platform {
namespace {

struct PassportSlots {
  YLPassportCallback callback;
};

PassportSlots& Slots() {
  static PassportSlots slots;
  return slots;
}

}  // namespace

YLSDK& YLSDK::Instance() {
  static YLSDK sdk;  // created once, under the runtime's initialisation lock
  return sdk;
}

void YLSDK::ResetForTesting() { Slots() = PassportSlots(); }

void YLSDK_Passport::AddPassportHandler(YLSDK& /*sdk*/, YLPassportCallback callback) {
  HOST_ASSERT_MAIN_THREAD("YLSDK_Passport::AddPassportHandler");
  Slots().callback = std::move(callback);
}

const YLPassportCallback& YLSDK_Passport::Callback() { return Slots().callback; }

void YLSDK_Passport::Login(YLSDK& /*sdk*/, YLLoginType type) {
  HOST_ASSERT_MAIN_THREAD("YLSDK_Passport::Login");
  engine::Debug::Log("login---->" + EnumName(type));
  PassportSlots& slots = Slots();
  switch (type) {
    case YLLoginType::Guest: {
      YLPassportResult result;
      result.User = std::make_shared<YLUser>();
      std::string deviceId = NativePluginTools::getDeviceId();
      if (deviceId.empty()) {
        // No device id (the plugin failed): a failed login, not a success without an account.
        engine::Debug::LogError("login----> guest login without a device id");
        result.Code = YLCode::Unknown;
        result.Message = std::string(YLMessage::Unknown);
      } else {
        result.User->QvId = std::move(deviceId);
      }
      // A copy, so a callback that replaces itself while running stays alive to the end.
      if (YLPassportCallback callback = slots.callback)
        callback(YLPassportHandlerType::Login, result);
      return;
    }
    case YLLoginType::SIWA:
      if (appleProvider) appleProvider(slots.callback);
      return;
    case YLLoginType::FB:
      if (socialProvider) socialProvider(false, slots.callback);
      return;
    default:
      return;
  }
}

void YLSDK_Passport::BindAccount(YLSDK& /*sdk*/, YLSocialType /*type*/, bool /*silent*/) {
  HOST_ASSERT_MAIN_THREAD("YLSDK_Passport::BindAccount");
  PassportSlots& slots = Slots();
  if (socialProvider) socialProvider(true, slots.callback);
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.YLSDK", engine::ResetLayer::Platform,
                                         [] { YLSDK::ResetForTesting(); }};

}  // namespace
}  // namespace platform
