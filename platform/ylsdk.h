// YLSDK: the front of the account SDK. Four groups of operations hang off the facade, each taking
// it as first argument: YLSDK_Passport (accounts), YLSDK_Event (analytics), YLSDK_Push
// (notifications) and YLSDK_Utils (web view, store, help desk, permissions, device handlers).
// Only the passport's login and bind reach a provider; every other operation returns at once and
// calls none of its handlers.
//
// Every result of a login reaches the one passport callback (AddPassportHandler), whatever the
// provider: the guest login answers at once with the device id of the native tools bridge as
// account id; Sign in with Apple and the social login go to their providers, which are plugged in
// through the seams appleProvider and socialProvider (without one such a login gives no answer).
// A provider that has not answered a login or bind within kProviderAnswerSeconds of engine time
// is answered for: 10005 "Unknown error", and its later answer to that login is dropped.
//
// Main thread only. Instance() is created once on first use (safe from any thread); the callback
// slot and the providers are process-wide; ResetForTesting() empties the callback slot.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/seam.h"
#include "platform/yl_records.h"

namespace platform {

using YLResultAction = std::function<void(const YLResult&)>;
using YLTextAction = std::function<void(const std::string&)>;
using YLBoolAction = std::function<void(bool)>;
using YLPassportCallback = std::function<void(YLPassportHandlerType, const YLPassportResult&)>;

class YLSDK {
 public:
  static YLSDK& Instance();

  void SetGameInfo(const YLGame& game) {}
  void Init(const YLValue& config, YLResultAction done) {}
  std::string Version() const { return {}; }
  void initDeviceFinger(const std::string& text, YLResultAction done) {}
  void Exit() {}
  void AddExitHandler(YLResultAction handler) {}
  void RestoreAccount(const std::string& baseUrl, const std::string& paramJson, YLTextAction done) {
  }
  void OpenAccountDelete(const std::string& webUrl, const std::string& paramJson,
                         YLTextAction done) {}

  static void ResetForTesting();

 private:
  YLSDK() = default;
};

class YLSDK_Passport {
 public:
  // A provider's login: the stored callback, and for the social provider the bind flag.
  using AppleProvider = std::function<void(YLPassportCallback)>;
  using SocialProvider = std::function<void(bool isBind, YLPassportCallback)>;

  // Stores the callback in the single slot, replacing the previous one.
  static void AddPassportHandler(YLSDK& sdk, YLPassportCallback callback);
  // Logs "login---->" and the type's name, then: Guest answers (Login, {Code 0, User {QvId =
  // device id}}) before returning; SIWA goes to the Apple provider; FB to the social provider
  // (not a bind); any other type gives no answer. A guest login without a device id answers
  // 10005 "Unknown error".
  static void Login(YLSDK& sdk, YLLoginType type);
  static void Login(YLSDK& sdk, const std::string& deviceId) {}
  static void Logout(YLSDK& sdk) {}
  static void ResetAccount(YLSDK& sdk) {}
  static void ResetAccount(YLSDK& sdk, const std::string& clientId) {}
  static void SwitchAccount(YLSDK& sdk, YLSocialType type, bool silent) {}
  // Starts the social provider's login with the bind flag set, whatever the type.
  static void BindAccount(YLSDK& sdk, YLSocialType type, bool silent);
  static void UnbindAccount(YLSDK& sdk, YLSocialType type) {}
  static void UpdateBindAccount(YLSDK& sdk, YLSocialType type) {}
  static void EnterGame(YLSDK& sdk, const YLPlayer& player) {}
  static std::shared_ptr<YLUser> OfflineUser(YLSDK& sdk) { return nullptr; }
  static bool IsBound(YLSDK& sdk, YLSocialType type) { return false; }
  static bool IsConnected(YLSDK& sdk, YLSocialType type) { return true; }
  static void Disconnect(YLSDK& sdk, YLSocialType type) {}

  static constexpr double kProviderAnswerSeconds = 120;

  // The providers of Sign in with Apple and of the social login.
  static inline engine::Seam<AppleProvider> appleProvider{"YLSDK_Passport.appleProvider"};
  static inline engine::Seam<SocialProvider> socialProvider{"YLSDK_Passport.socialProvider"};
  // The stored callback (empty before AddPassportHandler).
  static const YLPassportCallback& Callback();
};

class YLSDK_Event {
 public:
  static void TraceEvent(YLSDK& sdk, YLEventType type, const std::string& name,
                         const YLValue& payload) {}
  static void TraceCompleteTutorial(YLSDK& sdk) {}
  static void SetMBIProperty(YLSDK& sdk, const std::string& key, const std::string& property) {}
  static void SetUserProperties(YLSDK& sdk, const std::map<std::string, std::string>& props) {}
  static void SetSessionTimeout(YLSDK& sdk, std::int64_t interval) {}
  static void SetTracerUserId(YLSDK& sdk, const std::string& id) {}
  static void SetCrashlyticsProperties(YLSDK& sdk, const YLValue& props) {}
  static void TraceRTBIEvent(YLSDK& sdk, const std::string& tag, bool gzip, const YLValue& payload,
                             YLResultAction done) {}
  static YLValue BIAttrs(YLSDK& sdk) { return YLValue::object(); }
  static YLValue MBIBasics(YLSDK& sdk) { return YLValue::object(); }
  static YLValue MBIProperties(YLSDK& sdk) { return YLValue::object(); }
  static YLValue ADJAttribution(YLSDK& sdk) { return YLValue::object(); }
  static YLValue AFAttrs(YLSDK& sdk) { return YLValue::object(); }
};

class YLSDK_Push {
 public:
  static void AddPushDeviceTokenHandler(YLSDK& sdk, YLTextAction handler) {}
  static void AddRecvNotificationHandler(YLSDK& sdk, YLTextAction handler) {}
  static void RegistNotifications(YLSDK& sdk, YLBoolAction handler) {}
  static void ClearAllNotifications(YLSDK& sdk) {}
  static void CancelAllNotifications(YLSDK& sdk) {}
  static void SendLocalNotification(YLSDK& sdk, const YLNotification& notification) {}
  static YLValue PushDeviceAttrs(YLSDK& sdk) { return YLValue::object(); }
};

class YLSDK_Utils {
 public:
  static void AddDeepLinkHandler(YLSDK& sdk, YLTextAction handler) {}
  static void StoreReview(YLSDK& sdk) {}
  static void StoreDetails(YLSDK& sdk) {}
  static void ShowWebView(YLSDK& sdk, const std::string& url, bool hidden,
                          const std::string& colour, YLResultAction done) {}
  static void SetHelpshiftConfig(YLSDK& sdk, const YLValue& config) {}
  static void ShowFAQs(YLSDK& sdk, YLCustomerServiceType type) {}
  static void ShowSurvey(YLSDK& sdk, const std::string& hash, const YLValue& payload,
                         YLResultAction done) {}
  static void HasGranted(YLSDK& sdk, YLGrantType type, YLBoolAction done) {}
  static void RequestAuthorization(YLSDK& sdk, YLAuthorizationType type, YLBoolAction done) {}
  static void Authorized(YLSDK& sdk, YLAuthorizationType type, YLBoolAction done) {}
  static void AddHeadsetConnectHandler(YLSDK& sdk, YLBoolAction handler) {}
  static void AddScreenChangeHandler(YLSDK& sdk, std::function<void(const YLSize&)> handler) {}
  static void AddSilentModeHandler(YLSDK& sdk, YLBoolAction handler) {}
};

}  // namespace platform
