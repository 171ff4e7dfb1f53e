#include "platform/ylsdk.h"

#include <memory>
#include <utility>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "phone/native_message.h"
#include "platform/native_plugin_tools.h"

namespace platform {
namespace {

struct PassportSlots {
  YLPassportCallback callback;
  // The provider login under way: only the latest one can time out.
  int pending = 0;
};

PassportSlots& Slots() {
  static PassportSlots slots;
  return slots;
}

// The callback a provider gets: it passes every answer on, and when the provider has not answered
// within kProviderAnswerSeconds (engine time) it answers a failure itself, so the login always
// ends. An answer after that failure is dropped.
YLPassportCallback WithDeadline(YLPassportCallback callback, const char* what) {
  struct Watch {
    YLPassportCallback callback;
    bool answered = false;
    bool timedOut = false;
  };
  auto watch = std::make_shared<Watch>(Watch{std::move(callback)});
  const int serial = ++Slots().pending;
  phone::PostLater(YLSDK_Passport::kProviderAnswerSeconds, [watch, serial, what] {
    if (watch->answered || serial != Slots().pending) return;
    watch->timedOut = true;
    engine::Debug::LogWarning(std::string("login----> ") + what + " gave no answer within " +
                              std::to_string(YLSDK_Passport::kProviderAnswerSeconds) + " s");
    YLPassportResult result;
    result.User = std::make_shared<YLUser>();
    result.Code = YLCode::Unknown;
    result.Message = std::string(YLMessage::Unknown);
    if (const YLPassportCallback cb = watch->callback) cb(YLPassportHandlerType::Login, result);
  });
  return [watch](YLPassportHandlerType type, const YLPassportResult& result) {
    if (watch->timedOut) {
      engine::Debug::LogWarning("login----> a provider answer after its time-out is dropped");
      return;
    }
    watch->answered = true;
    if (const YLPassportCallback cb = watch->callback) cb(type, result);
  };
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
      if (appleProvider) appleProvider(WithDeadline(slots.callback, "Sign in with Apple"));
      return;
    case YLLoginType::FB:
      if (socialProvider) socialProvider(false, WithDeadline(slots.callback, "the social login"));
      return;
    default:
      return;
  }
}

void YLSDK_Passport::BindAccount(YLSDK& /*sdk*/, YLSocialType /*type*/, bool /*silent*/) {
  HOST_ASSERT_MAIN_THREAD("YLSDK_Passport::BindAccount");
  PassportSlots& slots = Slots();
  if (socialProvider) socialProvider(true, WithDeadline(slots.callback, "the account bind"));
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.YLSDK", engine::ResetLayer::Platform,
                                         [] { YLSDK::ResetForTesting(); }};

}  // namespace
}  // namespace platform
