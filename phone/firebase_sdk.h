// FirebaseSdk: the stand-in for the phone's analytics and push-messaging service. It checks (and
// would fix) the service's dependencies, logs analytics events with text parameters, and hands
// the push registration token and incoming messages to the handlers the application registers.
// Every answer comes later, on the main thread, at the posted-task step of a frame (stepped time
// in tests; see phone/native_message.h PostLater).
//
// What it answers, first that applies: the value set by a test (Set...), the device profile's
// member "Firebase" → "Dependencies" (a status name below; "Available" when absent),
// "Token" (a text: delivered to the token handler once one is registered; absent: no token),
// "MessageFrom" (a text: one message from that sender is delivered to the message handler once
// one is registered; absent: no message), "DelaySeconds" (0.1 when absent; negative: nothing is
// ever answered), "CheckFails" (true: the dependency check fails), "LogEventFails" (true: every
// analytics call fails). Analytics calls fail too while the last dependency check has not
// answered "Available" (the service is not usable then). While analytics collection is off a
// logged event is dropped (the call succeeds); the events kept for tests are bounded
// (kMaxRecordedEvents, the oldest dropped first).
//
// Main thread only; Reset() forgets handlers, events and what tests set.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/result.h"

namespace phone {

// The failures of the analytics and push service (0 is success).
enum class FirebaseCode : int {
  kOk = 0,
  kCheckFailed = 1,      // the dependency check could not run to its end
  kUnavailable = 2,      // an analytics call while the dependencies are not available
  kAnalyticsFailed = 3,  // the analytics call itself failed
};

// "ok", "dependency check failed", ...; "unknown firebase code" for other values.
std::string_view CodeText(FirebaseCode code);

// The outcome of a dependency check.
enum class FirebaseDependencyStatus : int {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavailableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdaterequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};

// "Available", "UnavailableDisabled", ... (the names the device profile uses as well).
const char* DependencyStatusName(FirebaseDependencyStatus status);
std::optional<FirebaseDependencyStatus> ParseDependencyStatus(std::string_view name);

// A push message as the service delivers it.
struct FirebaseMessage {
  std::string From;
};

class FirebaseSdk {
 public:
  using CheckDone = std::function<void(engine::Result<FirebaseDependencyStatus>)>;
  using TokenHandler = std::function<void(const std::string& token)>;
  using MessageHandler = std::function<void(const FirebaseMessage& message)>;
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  static constexpr std::size_t kMaxRecordedEvents = 1000;

  // Checks the dependencies; `done` runs later with the status, or with kCheckFailed.
  static void CheckAndFixDependencies(CheckDone done);

  static void SetAnalyticsCollectionEnabled(bool enabled);
  static bool analyticsCollectionEnabled();
  // Logs one analytics event; kUnavailable or kAnalyticsFailed as described above.
  static engine::Status LogEvent(std::string name, Parameters parameters);

  // Registers the handler (replacing an earlier one); the token, when the service has one, is
  // delivered to it later. An empty handler unregisters.
  static void SetTokenHandler(TokenHandler handler);
  // The same for messages: the profile's message, when there is one, is delivered later.
  static void SetMessageHandler(MessageHandler handler);

  // Tests.
  struct LoggedEvent {
    std::string name;
    Parameters parameters;
  };
  static const std::vector<LoggedEvent>& loggedEvents();
  static void SetDependencies(FirebaseDependencyStatus status);
  static void SetToken(std::optional<std::string> token);
  static void SetMessageFrom(std::optional<std::string> sender);
  static void SetDelay(double seconds);
  static void FailCheck(bool fail = true);
  static void FailLogEvent(bool fail = true);
  static void Reset();
};

}  // namespace phone
