// YLSDK_AppleAuth: the Sign in with Apple provider of the account SDK (over the phone's Apple
// authentication package, phone/apple_auth.h). LoginApple answers the passport callback with
// (Login, result), the result's User.Siwa holding the Apple user id and display name (type 16):
// code 0 on success, 51005 when the stored user's credential is revoked or not found, 10005 when
// the sign-in fails or is cancelled, 51008 when the platform revokes the credentials later. The
// user id and the name are kept in the settings ("AppleUserId", "AppleNickname"), so that a
// later login only checks the credential state.
//
// The e-mail handed to the first sign-in is personal data: the log shows it masked
// (platform/masked_email.h). Without Sign in with Apple on the platform a login answers 10005 at
// once.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the package's
// answers are delivered by its Update().
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/component_singleton.h"
#include "phone/apple_auth.h"
#include "platform/ylsdk.h"

namespace platform {

class YLSDK_AppleAuth : public foundation::ComponentSingleton<YLSDK_AppleAuth> {
 public:
  static constexpr std::string_view kUserIdKey = "AppleUserId";
  static constexpr std::string_view kNicknameKey = "AppleNickname";

  void LoginApple(YLPassportCallback callback);
  static bool IsCurrentPlatformSupported() { return false; }

  // "j***@example.com": the first character of the local part, then the domain.

  void Update() override;

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  void GameLogin(std::int32_t code);
  void QuickLogin();
  void SignIn();
  void Keep(const phone::AppleCredential& credential, bool signIn);
  void OnRevoked(const std::string& text);

  std::unique_ptr<phone::AppleAuthManager> m_manager;
  std::string nickname;
  std::string openId;
  YLPassportCallback m_callback;
  std::shared_ptr<YLPassportResult> m_result;
};

}  // namespace platform
