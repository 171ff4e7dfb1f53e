// FacebookSdk: the stand-in for the social SDK. It initialises, logs the player in (the classic
// login, or the limited login with a nonce), keeps the logged-in profile, answers graph requests
// ("/me", "/me/picture...", "/me/friends") with JSON replies, and records shares. Every answer
// comes later, on the main thread, at the posted-task step of a frame (stepped time in tests; see
// phone/native_message.h PostLater).
//
// What it answers, first that applies: the value set by a test (Set...), the device profile's
// member "Facebook" → "UserId" (the account's id; "fb." + the device's unique identifier when
// absent), "Name" ("Player" when absent), "AccessToken" (a token made from the user id when
// absent), "PictureUrl" (empty when absent), "Friends" (an array of {"name", "id"}; none when
// absent), "Login" (an outcome name below; "Success" when absent), "InitFails" (true: the SDK
// stays uninitialised), "GraphFails" (true: every graph request answers an error),
// "DelaySeconds" (0.1 when absent; negative: nothing is ever answered).
//
// Every call is recorded (Calls). Main thread only; Reset() forgets what tests set, the login
// and the calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace phone {

// How a login ends: a logged-in user, the user's cancel, an error, no result at all, or no
// answer.
enum class FacebookOutcome { Success, Cancel, Error, NoResult, NoAnswer };

std::optional<FacebookOutcome> ParseFacebookOutcome(std::string_view name);

struct FacebookLoginResult {
  std::optional<std::string> error;
  bool cancelled = false;
  // The reply as JSON text: {"access_token", "user_id", "key_hash"} on success.
  std::string rawResult;
};

struct FacebookGraphResult {
  std::optional<std::string> error;
  bool cancelled = false;
  std::string rawResult;  // the reply's JSON text (empty: an empty reply)
};

struct FacebookProfile {
  std::string name;
  std::string userId;
  std::string imageUrl;
};

class FacebookSdk {
 public:
  using InitDone = std::function<void()>;
  // A null result: the SDK answered nothing usable.
  using LoginDone = std::function<void(const FacebookLoginResult*)>;
  using GraphDone = std::function<void(const FacebookGraphResult*)>;

  static void Init(InitDone done);
  static bool IsInitialized();
  static void ActivateApp();
  static bool IsLoggedIn();
  static void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginDone done);
  // The limited login; the nonce is recorded with the call.
  static void LogInWithLimited(const std::vector<std::string>& permissions, bool tracking,
                               const std::string& nonce, LoginDone done);
  static void LogOut();
  // The logged-in user's profile; none when nobody is logged in.
  static std::optional<FacebookProfile> CurrentProfile();
  static void API(const std::string& path, GraphDone done);
  static void ShareLink(const std::string& url, const std::string& title,
                        const std::string& description, const std::string& photoUrl);
  static void FeedShare(const std::string& toId, const std::string& link,
                        const std::string& linkName, const std::string& linkCaption,
                        const std::string& linkDescription, const std::string& picture,
                        const std::string& mediaSource);

  // Tests.
  static void SetLogin(FacebookOutcome outcome);
  static void SetUser(std::string userId, std::string name, std::string accessToken);
  static void SetPictureUrl(std::string url);
  static void SetFriends(std::vector<std::pair<std::string, std::string>> nameAndId);
  static void FailInit(bool fail = true);
  static void FailGraph(bool fail = true);
  static void SetLoggedIn(bool loggedIn);
  static void SetDelay(double seconds);
  static const std::vector<std::string>& Calls();
  static void Reset();
};

}  // namespace phone
