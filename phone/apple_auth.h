// AppleAuth: the stand-in for the Sign in with Apple package and the platform's authentication
// service behind it. An AppleAuthManager asks for the credential state of a user id, runs a quick
// login (an existing credential, no sheet) or a full sign-in (the sheet, asking for the full name
// and the e-mail), and tells its revoked handler when the platform revokes the credentials.
// Answers are queued and handed to their callbacks by the manager's Update() once their delay has
// passed (seconds of the engine's clock: stepped time in tests).
//
// What it answers, first that applies: the value set by a test (AppleAuth::Set...), the device
// profile's member "AppleAuth" → "Supported" (false: the platform has no Sign in with Apple;
// true when absent), "UserId" (the account's user id; "apple." + the device's unique identifier
// when absent), "GivenName" / "FamilyName" (the full name handed to a sign-in; none when both are
// absent), "Email" (none when absent), "QuickLogin" and "SignIn" (an outcome name below; quick
// login "NoCredential" and sign-in "Credential" when absent), "CredentialState" (a state name
// below or "Error"; "Authorized" when absent), "SignInThrows" (true: starting a sign-in throws),
// "DelaySeconds" (0.1 when absent).
//
// Every call is recorded (AppleAuth::Calls). Main thread only; AppleAuth::Reset() forgets what
// tests set and the calls.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phone {

enum class AppleCredentialState { Revoked = 0, Authorized = 1, NotFound = 2, Transferred = 3 };

// How a login or sign-in ends: a credential, a success without one, an error, the user's cancel
// (an error with kAppleCanceled), or no answer at all.
enum class AppleAuthOutcome { Credential, NoCredential, Error, Cancel, NoAnswer };

std::optional<AppleCredentialState> ParseAppleCredentialState(std::string_view name);
std::optional<AppleAuthOutcome> ParseAppleAuthOutcome(std::string_view name);

// The authorization error codes of the platform.
inline constexpr int kAppleUnknown = 1000;
inline constexpr int kAppleCanceled = 1001;

struct AppleAuthError {
  int code = kAppleUnknown;
  std::string text;
};

struct AppleFullName {
  std::string givenName;
  std::string familyName;
};

struct AppleCredential {
  std::string userId;
  bool appleId = true;  // an Apple-ID credential (not a stored password)
  std::optional<AppleFullName> fullName;
  std::optional<std::string> email;
};

class AppleAuthManager {
 public:
  using StateDone = std::function<void(AppleCredentialState)>;
  using CredentialDone = std::function<void(const std::optional<AppleCredential>&)>;
  using ErrorDone = std::function<void(const AppleAuthError&)>;
  using RevokedHandler = std::function<void(const std::string& text)>;

  AppleAuthManager();
  ~AppleAuthManager();
  AppleAuthManager(const AppleAuthManager&) = delete;
  AppleAuthManager& operator=(const AppleAuthManager&) = delete;

  void SetCredentialsRevokedCallback(RevokedHandler handler);
  void GetCredentialState(const std::string& userId, StateDone done, ErrorDone error);
  void QuickLogin(CredentialDone done, ErrorDone error);
  // Throws std::runtime_error when the stand-in is told to fail the start.
  void LoginWithAppleId(bool fullName, bool email, CredentialDone done, ErrorDone error);
  // Hands the answers that are due to their callbacks.
  void Update();

 private:
  friend class AppleAuth;
  void Queue(std::function<void()> fn);
  void Answer(AppleAuthOutcome outcome, bool withDetails, CredentialDone done, ErrorDone error);

  struct Pending {
    double due;
    std::function<void()> fn;
  };
  std::deque<Pending> m_pending;
  RevokedHandler m_revoked;
};

// The configuration and record of the stand-in.
class AppleAuth {
 public:
  static bool IsCurrentPlatformSupported();

  // Tests.
  static void SetSupported(bool supported);
  static void SetUserId(std::string userId);
  static void SetFullName(std::optional<AppleFullName> name);
  static void SetEmail(std::optional<std::string> email);
  static void SetQuickLogin(AppleAuthOutcome outcome);
  static void SetSignIn(AppleAuthOutcome outcome);
  // A state, or none: the state query answers an error.
  static void SetCredentialState(std::optional<AppleCredentialState> state);
  static void SetSignInThrows(bool throws);
  static void SetDelay(double seconds);
  // The platform revokes the credentials: every live manager's handler hears it at its next
  // Update().
  static void RevokeCredentials(const std::string& text);
  static const std::vector<std::string>& Calls();
  static void Reset();
};

}  // namespace phone
