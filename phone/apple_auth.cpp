#include "phone/apple_auth.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "engine/application.h"
#include "engine/seam.h"
#include "engine/time.h"

namespace phone {
namespace {

constexpr double kDefaultDelaySeconds = 0.1;

struct State {
  std::optional<bool> supported;
  std::optional<std::string> userId;
  std::optional<std::optional<AppleFullName>> fullName;
  std::optional<std::optional<std::string>> email;
  std::optional<AppleAuthOutcome> quickLogin;
  std::optional<AppleAuthOutcome> signIn;
  std::optional<std::optional<AppleCredentialState>> credentialState;
  std::optional<bool> signInThrows;
  std::optional<double> delay;
  std::vector<std::string> calls;
  std::vector<AppleAuthManager*> managers;
};

State& TheState() {
  static State state;
  return state;
}

void Record(std::string call) { TheState().calls.push_back(std::move(call)); }

double Delay() {
  const State& s = TheState();
  return s.delay
             ? *s.delay
             : engine::Application::ProfileNumber("AppleAuth.DelaySeconds", kDefaultDelaySeconds);
}

std::string UserId() {
  const State& s = TheState();
  if (s.userId) return *s.userId;
  if (std::optional<std::string> id = engine::Application::ProfileText("AppleAuth.UserId"))
    return *id;
  return "apple." + engine::SystemInfo::deviceUniqueIdentifier();
}

std::optional<AppleFullName> FullName() {
  const State& s = TheState();
  if (s.fullName) return *s.fullName;
  std::optional<std::string> given = engine::Application::ProfileText("AppleAuth.GivenName");
  std::optional<std::string> family = engine::Application::ProfileText("AppleAuth.FamilyName");
  if (!given && !family) return std::nullopt;
  return AppleFullName{given.value_or(""), family.value_or("")};
}

std::optional<std::string> Email() {
  const State& s = TheState();
  return s.email ? *s.email : engine::Application::ProfileText("AppleAuth.Email");
}

AppleAuthOutcome Outcome(const std::optional<AppleAuthOutcome>& set, const char* path,
                         AppleAuthOutcome fallback) {
  if (set) return *set;
  std::optional<std::string> name = engine::Application::ProfileText(path);
  if (!name) return fallback;
  return ParseAppleAuthOutcome(*name).value_or(AppleAuthOutcome::Error);
}

std::optional<AppleCredentialState> CredentialState() {
  const State& s = TheState();
  if (s.credentialState) return *s.credentialState;
  std::optional<std::string> name = engine::Application::ProfileText("AppleAuth.CredentialState");
  if (!name) return AppleCredentialState::Authorized;
  return ParseAppleCredentialState(*name);
}

}  // namespace

std::optional<AppleCredentialState> ParseAppleCredentialState(std::string_view name) {
  constexpr std::array<std::string_view, 4> kNames = {"Revoked", "Authorized", "NotFound",
                                                      "Transferred"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<AppleCredentialState>(i);
  return std::nullopt;
}

std::optional<AppleAuthOutcome> ParseAppleAuthOutcome(std::string_view name) {
  constexpr std::array<std::string_view, 5> kNames = {"Credential", "NoCredential", "Error",
                                                      "Cancel", "NoAnswer"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<AppleAuthOutcome>(i);
  return std::nullopt;
}

AppleAuthManager::AppleAuthManager() {
  Record("AppleAuthManager");
  TheState().managers.push_back(this);
}

AppleAuthManager::~AppleAuthManager() {
  std::vector<AppleAuthManager*>& managers = TheState().managers;
  managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

void AppleAuthManager::SetCredentialsRevokedCallback(RevokedHandler handler) {
  Record("SetCredentialsRevokedCallback");
  m_revoked = std::move(handler);
}

void AppleAuthManager::Queue(std::function<void()> fn) {
  const double delay = Delay();
  if (delay < 0) return;  // never answers
  m_pending.push_back({engine::Time::realtimeSinceStartup() + delay, std::move(fn)});
}

void AppleAuthManager::GetCredentialState(const std::string& userId, StateDone done,
                                          ErrorDone error) {
  Record("GetCredentialState " + userId);
  const std::optional<AppleCredentialState> state = CredentialState();
  Queue([state, done = std::move(done), error = std::move(error)] {
    if (state) {
      if (done) done(*state);
    } else if (error) {
      error(AppleAuthError{kAppleUnknown, "credential state unavailable"});
    }
  });
}

void AppleAuthManager::Answer(AppleAuthOutcome outcome, bool withDetails, CredentialDone done,
                              ErrorDone error) {
  switch (outcome) {
    case AppleAuthOutcome::NoAnswer:
      return;
    case AppleAuthOutcome::Credential: {
      AppleCredential credential{UserId(), true, std::nullopt, std::nullopt};
      if (withDetails) {
        credential.fullName = FullName();
        credential.email = Email();
      }
      Queue([credential = std::move(credential), done = std::move(done)] {
        if (done) done(credential);
      });
      return;
    }
    case AppleAuthOutcome::NoCredential:
      Queue([done = std::move(done)] {
        if (done) done(std::nullopt);
      });
      return;
    case AppleAuthOutcome::Error:
    case AppleAuthOutcome::Cancel: {
      const AppleAuthError e = outcome == AppleAuthOutcome::Cancel
                                   ? AppleAuthError{kAppleCanceled, "The user canceled"}
                                   : AppleAuthError{kAppleUnknown, "The operation failed"};
      Queue([e, error = std::move(error)] {
        if (error) error(e);
      });
      return;
    }
  }
}

void AppleAuthManager::QuickLogin(CredentialDone done, ErrorDone error) {
  Record("QuickLogin");
  Answer(Outcome(TheState().quickLogin, "AppleAuth.QuickLogin", AppleAuthOutcome::NoCredential),
         false, std::move(done), std::move(error));
}

void AppleAuthManager::LoginWithAppleId(bool fullName, bool email, CredentialDone done,
                                        ErrorDone error) {
  Record(std::string("LoginWithAppleId") + (fullName ? " fullName" : "") + (email ? " email" : ""));
  const State& s = TheState();
  if (s.signInThrows ? *s.signInThrows
                     : engine::Application::ProfileBool("AppleAuth.SignInThrows", false))
    throw std::runtime_error("the sign-in sheet could not be shown");
  Answer(Outcome(s.signIn, "AppleAuth.SignIn", AppleAuthOutcome::Credential), fullName || email,
         std::move(done), std::move(error));
}

void AppleAuthManager::Update() {
  const double now = engine::Time::realtimeSinceStartup();
  // An answer may queue another (a sign-in after a failed quick login): take the due ones first.
  std::vector<std::function<void()>> due;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (it->due <= now) {
      due.push_back(std::move(it->fn));
      it = m_pending.erase(it);
    } else {
      ++it;
    }
  }
  for (std::function<void()>& fn : due) fn();
}

bool AppleAuth::IsCurrentPlatformSupported() {
  const State& s = TheState();
  return s.supported ? *s.supported : engine::Application::ProfileBool("AppleAuth.Supported", true);
}

void AppleAuth::SetSupported(bool supported) { TheState().supported = supported; }
void AppleAuth::SetUserId(std::string userId) { TheState().userId = std::move(userId); }
void AppleAuth::SetFullName(std::optional<AppleFullName> name) {
  TheState().fullName = std::move(name);
}
void AppleAuth::SetEmail(std::optional<std::string> email) { TheState().email = std::move(email); }
void AppleAuth::SetQuickLogin(AppleAuthOutcome outcome) { TheState().quickLogin = outcome; }
void AppleAuth::SetSignIn(AppleAuthOutcome outcome) { TheState().signIn = outcome; }
void AppleAuth::SetCredentialState(std::optional<AppleCredentialState> state) {
  TheState().credentialState = state;
}
void AppleAuth::SetSignInThrows(bool throws) { TheState().signInThrows = throws; }
void AppleAuth::SetDelay(double seconds) { TheState().delay = seconds; }

void AppleAuth::RevokeCredentials(const std::string& text) {
  for (AppleAuthManager* manager : TheState().managers)
    manager->Queue([manager, text] {
      if (manager->m_revoked) manager->m_revoked(text);
    });
}

const std::vector<std::string>& AppleAuth::Calls() { return TheState().calls; }

void AppleAuth::Reset() {
  std::vector<AppleAuthManager*> managers = std::move(TheState().managers);
  TheState() = State();
  TheState().managers = std::move(managers);
}

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.AppleAuth", engine::ResetLayer::StandIns,
                                         [] { AppleAuth::Reset(); }};

}  // namespace
}  // namespace phone
