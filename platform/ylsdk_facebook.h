// YLSDK_facebook: the social login provider of the account SDK (over the phone's social SDK,
// phone/facebook_sdk.h), and the scripts' friend list, invites, shares and pending deep link.
//
// LoginWithFacebook answers the passport callback with (Login, result), User.Facebook holding
// the social id, name and picture (type 10): code 0 once the player is logged in, 41002 when the
// player cancels, 41001 when the login fails, 41003 when the player's id cannot be read, 41004
// when the SDK cannot be initialised. A login with the SDK still logged in and a saved id answers
// at once. A bind (isBind) sends the bind request 20003007 {qvid, 10, social id} to the game
// server and answers once the server confirms it (client event 100012); the handler of that
// event answers one bind and is removed.
//
// The login reply carries the access token: the log shows the reply with the token masked. The
// limited login's nonce is a fresh random one per login.
//
// Main thread only; state is process-wide (ResetForTesting).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/seam.h"
#include "platform/ylsdk.h"

namespace app {
class ClientEvent;
}

namespace platform {

class YLSDK_facebook {
 public:
  static constexpr std::string_view facebook_nickname = "facebook_nickname";
  static constexpr std::string_view facebook_openid = "facebook_openid";
  static constexpr std::string_view facebook_avatarurl = "facebook_avatarurl";
  // The link of invites and feed posts.
  static constexpr std::string_view kLinkUrl = "https://play.ombrelune.com/poker";

  using TextAction = std::function<void(const std::string&)>;

  static void LoginWithFacebook(bool isBind, YLPassportCallback callback);
  static void Friends(TextAction handler);
  static void Invite(const std::string& title, const std::string& message);
  static void ShareLink(const std::string& title, const std::string& message,
                        const std::string& url, const std::string& imageUrl);
  static void Request(const std::string& title, const std::string& caption,
                      const std::string& description, const std::string& imageUrl);
  static void GetApplink(TextAction handler);
  static void appLinkCallback();

  static inline std::string deeplinkURL;
  static inline std::string picUrl;

  // The game account id the bind request carries (the login manager's), filled by the start-up.
  static inline engine::Seam<std::function<std::string()>> qvid{"YLSDK_facebook.qvid"};

  // The login reply with the value of "access_token" masked; a reply that is not a JSON object
  // shows only its length.
  static std::string RedactedResult(std::string_view raw);
  // A nonce of 32 random letters and digits.
  static std::string NewNonce();

  // The handler of client event 100012 while a bind waits for it.
  static void OnBindSucceeded(app::ClientEvent& e);

  static void ResetForTesting();

 private:
  static void Login();
  static void LoginOrBind();
  static void Answer(std::int32_t code, std::string_view message);
};

}  // namespace platform
