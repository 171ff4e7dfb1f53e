// AdMediationSdk: the stand-in for the phone's ad-mediation SDK. It is started with an application
// key and start settings, loads and shows a rewarded and an interstitial placement, and creates
// banners. The application registers one set of event handlers per placement kind; every answer
// and event comes later, on the main thread, at the posted-task step of the next frame (stepped
// time in tests; see phone/native_message.h PostLater), and reaches the handlers registered at
// that moment (none registered: the event is dropped).
//
// What it answers, first that applies: the value set by a test (Set...), else the device
// profile's member "AdMediation" → "initError" (a text: the start fails with that description;
// absent: the start succeeds), "fill" (false: loads find no ad; true when absent), "revenue" (the
// revenue of an impression, 0.001 when absent), "bannerError" (a text: creating a banner fails).
// A show of a ready ad raises showed, impression, then the outcome of SetShowOutcome (reward
// earned and dismissed by default); the ad is used up by the show.
//
// Every call is recorded in order (calls(): "Init", "LoadRewarded <id>", "ShowRewarded <id>", ...).
//
// Main thread only; Reset() forgets handlers, readiness, calls and what tests set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace phone {

// The failures of the ad-mediation SDK (0 is success).
enum class AdMediationCode : int {
  kOk = 0,
  kBannerFailed = 1,  // a banner could not be created
};

// "ok", "banner creation failed"; "unknown ad mediation code" for other values.
std::string_view CodeText(AdMediationCode code);

struct AdUserProperties {
  std::string userId;
};

struct AdInitSettings {
  bool testMode = false;
  bool verboseMode = false;
  std::optional<std::string> clientVersion;
  std::vector<std::string> placementIds;
  AdUserProperties userProperties;
  std::optional<bool> consent;
};

// A start failure; an empty description: the SDK gave none.
struct AdInitError {
  int code = 0;
  std::string description;
};

struct AdImpressionData {
  std::string placementId;
  std::string adNetwork;
  double revenue = 0;
};

enum class AdPlacementKind { kRewarded, kInterstitial };

// One placement kind's handlers; an empty one is not called.
struct AdPlacementEvents {
  std::function<void()> loaded;
  std::function<void()> rewardEarned;  // rewarded only
  std::function<void()> dismissed;     // the ad was closed
  std::function<void(const std::string& errorType)> failedToShow;
  std::function<void(const AdImpressionData& data)> impression;
  std::function<void()> showed;
  std::function<void()> clicked;
};

enum class AdBannerSize { kPhone };
enum class AdBannerPosition { kTop, kBottom };

// What a show of a ready ad does after its impression.
enum class AdShowOutcome {
  kRewardThenDismiss,     // reward earned (rewarded only), then dismissed
  kDismissWithoutReward,  // dismissed
  kFailToShow,            // failed to show, with the scripted error type (no impression)
};

class AdMediationSdk {
 public:
  using InitDone = std::function<void(std::optional<AdInitError> error)>;

  static void Init(const std::string& appKey, const AdInitSettings& settings, InitDone done);
  // Replaces the handlers of one placement kind; an empty set removes them.
  static void SetEvents(AdPlacementKind kind, AdPlacementEvents events);
  static bool HasEvents(AdPlacementKind kind);

  static void Load(AdPlacementKind kind, const std::string& placementId);
  static bool IsReady(AdPlacementKind kind, const std::string& placementId);
  static void Show(AdPlacementKind kind, const std::string& placementId);
  static engine::Status CreateBanner(const std::string& placementId, AdBannerSize size,
                                     AdBannerPosition position);

  // Tests.
  static const std::vector<std::string>& calls();
  static const std::string& lastAppKey();
  static const std::optional<AdInitSettings>& lastSettings();
  static void SetInitError(std::optional<AdInitError> error);
  static void SetFill(bool fill);
  static void SetRevenue(double revenue);
  static void SetShowOutcome(AdShowOutcome outcome, std::string errorType = {});
  static void SetBannerError(std::optional<std::string> message);
  // Raises one event of a placement kind at the next frame, as the SDK would on its own.
  enum class Event { kLoaded, kRewardEarned, kDismissed, kFailedToShow, kImpression, kShowed };
  static void Raise(AdPlacementKind kind, Event event, std::string errorType = {});
  static void Reset();
};

}  // namespace phone
