#include "phone/firebase_sdk.h"

#include <array>
#include <utility>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/native_message.h"

namespace phone {
namespace {

constexpr double kDefaultDelaySeconds = 0.1;

constexpr std::array<const char*, 8> kStatusNames = {
    "Available",           "UnavailableDisabled",   "UnavailableInvalid",
    "UnavailableMissing",  "UnavailablePermission", "UnavailableUpdaterequired",
    "UnavailableUpdating", "UnavailableOther",
};

struct State {
  std::optional<FirebaseDependencyStatus> dependencies;
  std::optional<std::optional<std::string>> token;
  std::optional<std::optional<std::string>> messageFrom;
  std::optional<double> delay;
  bool failCheck = false;
  bool failLogEvent = false;
  // What the last finished check answered; analytics works only after "Available".
  bool available = false;
  bool collection = false;
  FirebaseSdk::TokenHandler tokenHandler;
  FirebaseSdk::MessageHandler messageHandler;
  // Bumped whenever a handler is replaced, so a delivery meant for an earlier one is dropped.
  int tokenSerial = 0;
  int messageSerial = 0;
  std::vector<FirebaseSdk::LoggedEvent> events;
};

State& TheState() {
  static State state;
  return state;
}

double Delay() {
  const State& s = TheState();
  return s.delay
             ? *s.delay
             : engine::Application::ProfileNumber("Firebase.DelaySeconds", kDefaultDelaySeconds);
}

FirebaseDependencyStatus Dependencies() {
  const State& s = TheState();
  if (s.dependencies) return *s.dependencies;
  const std::optional<std::string> name = engine::Application::ProfileText("Firebase.Dependencies");
  if (!name) return FirebaseDependencyStatus::Available;
  return ParseDependencyStatus(*name).value_or(FirebaseDependencyStatus::UnavailableOther);
}

}  // namespace

std::string_view CodeText(FirebaseCode code) {
  switch (code) {
    case FirebaseCode::kOk:
      return "ok";
    case FirebaseCode::kCheckFailed:
      return "dependency check failed";
    case FirebaseCode::kUnavailable:
      return "analytics unavailable: dependencies not resolved";
    case FirebaseCode::kAnalyticsFailed:
      return "analytics call failed";
  }
  return "unknown firebase code";
}

const char* DependencyStatusName(FirebaseDependencyStatus status) {
  const auto index = static_cast<std::size_t>(status);
  return index < kStatusNames.size() ? kStatusNames[index] : "UnavailableOther";
}

std::optional<FirebaseDependencyStatus> ParseDependencyStatus(std::string_view name) {
  for (std::size_t i = 0; i < kStatusNames.size(); ++i)
    if (name == kStatusNames[i]) return static_cast<FirebaseDependencyStatus>(i);
  return std::nullopt;
}

void FirebaseSdk::CheckAndFixDependencies(CheckDone done) {
  const bool fail =
      TheState().failCheck || engine::Application::ProfileBool("Firebase.CheckFails", false);
  const FirebaseDependencyStatus status = Dependencies();
  PostLater(Delay(), [done = std::move(done), fail, status] {
    State& s = TheState();
    if (fail) {
      s.available = false;
      if (done) done(engine::Failure(FirebaseCode::kCheckFailed));
      return;
    }
    s.available = status == FirebaseDependencyStatus::Available;
    if (done) done(status);
  });
}

void FirebaseSdk::SetAnalyticsCollectionEnabled(bool enabled) { TheState().collection = enabled; }

bool FirebaseSdk::analyticsCollectionEnabled() { return TheState().collection; }

engine::Status FirebaseSdk::LogEvent(std::string name, Parameters parameters) {
  State& s = TheState();
  if (!s.available) return engine::Failure(FirebaseCode::kUnavailable);
  if (s.failLogEvent || engine::Application::ProfileBool("Firebase.LogEventFails", false))
    return engine::Failure(FirebaseCode::kAnalyticsFailed);
  if (!s.collection) return engine::Status::Ok();
  if (s.events.size() >= kMaxRecordedEvents) s.events.erase(s.events.begin());
  s.events.push_back(LoggedEvent{std::move(name), std::move(parameters)});
  return engine::Status::Ok();
}

void FirebaseSdk::SetTokenHandler(TokenHandler handler) {
  State& s = TheState();
  s.tokenHandler = std::move(handler);
  const int serial = ++s.tokenSerial;
  if (!s.tokenHandler) return;
  std::optional<std::string> token =
      s.token ? *s.token : engine::Application::ProfileText("Firebase.Token");
  if (!token) return;
  PostLater(Delay(), [serial, token = std::move(*token)] {
    const State& now = TheState();
    if (now.tokenSerial != serial || !now.tokenHandler) return;
    const TokenHandler handler = now.tokenHandler;  // the handler may replace itself
    handler(token);
  });
}

void FirebaseSdk::SetMessageHandler(MessageHandler handler) {
  State& s = TheState();
  s.messageHandler = std::move(handler);
  const int serial = ++s.messageSerial;
  if (!s.messageHandler) return;
  std::optional<std::string> from =
      s.messageFrom ? *s.messageFrom : engine::Application::ProfileText("Firebase.MessageFrom");
  if (!from) return;
  PostLater(Delay(), [serial, message = FirebaseMessage{std::move(*from)}] {
    const State& now = TheState();
    if (now.messageSerial != serial || !now.messageHandler) return;
    const MessageHandler handler = now.messageHandler;
    handler(message);
  });
}

const std::vector<FirebaseSdk::LoggedEvent>& FirebaseSdk::loggedEvents() {
  return TheState().events;
}
void FirebaseSdk::SetDependencies(FirebaseDependencyStatus status) {
  TheState().dependencies = status;
}
void FirebaseSdk::SetToken(std::optional<std::string> token) {
  TheState().token = std::move(token);
}
void FirebaseSdk::SetMessageFrom(std::optional<std::string> sender) {
  TheState().messageFrom = std::move(sender);
}
void FirebaseSdk::SetDelay(double seconds) { TheState().delay = seconds; }
void FirebaseSdk::FailCheck(bool fail) { TheState().failCheck = fail; }
void FirebaseSdk::FailLogEvent(bool fail) { TheState().failLogEvent = fail; }
void FirebaseSdk::Reset() { TheState() = State(); }

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.FirebaseSdk", engine::ResetLayer::StandIns,
                                         [] { FirebaseSdk::Reset(); }};

}  // namespace
}  // namespace phone
