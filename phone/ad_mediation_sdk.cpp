#include "phone/ad_mediation_sdk.h"

#include <map>
#include <set>
#include <utility>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/native_message.h"

namespace phone {
namespace {

constexpr double kDefaultRevenue = 0.001;
constexpr int kInitErrorCode = 508;

struct State {
  std::map<AdPlacementKind, AdPlacementEvents> events;
  std::set<std::pair<AdPlacementKind, std::string>> ready;
  std::vector<std::string> calls;
  std::string appKey;
  std::optional<AdInitSettings> settings;
  std::optional<std::optional<AdInitError>> initError;
  std::optional<bool> fill;
  std::optional<double> revenue;
  AdShowOutcome outcome = AdShowOutcome::kRewardThenDismiss;
  std::string outcomeError;
  std::optional<std::optional<std::string>> bannerError;
};

State& TheState() {
  static State state;
  return state;
}

const char* KindName(AdPlacementKind kind) {
  return kind == AdPlacementKind::kRewarded ? "Rewarded" : "Interstitial";
}

void Record(std::string call) { TheState().calls.push_back(std::move(call)); }

// The handlers registered when the event is delivered.
const AdPlacementEvents* Handlers(AdPlacementKind kind) {
  auto it = TheState().events.find(kind);
  return it == TheState().events.end() ? nullptr : &it->second;
}

void Deliver(AdPlacementKind kind, AdMediationSdk::Event event, const std::string& placementId,
             const std::string& errorType) {
  const AdPlacementEvents* found = Handlers(kind);
  if (found == nullptr) return;
  // A copy: a handler may replace the handlers while it runs.
  const AdPlacementEvents copy = *found;
  const AdPlacementEvents* h = &copy;
  using E = AdMediationSdk::Event;
  switch (event) {
    case E::kLoaded:
      if (h->loaded) h->loaded();
      break;
    case E::kRewardEarned:
      if (h->rewardEarned) h->rewardEarned();
      break;
    case E::kDismissed:
      if (h->dismissed) h->dismissed();
      break;
    case E::kFailedToShow:
      if (h->failedToShow) h->failedToShow(errorType);
      break;
    case E::kImpression: {
      const State& s = TheState();
      AdImpressionData data{
          placementId, "stand-in",
          s.revenue ? *s.revenue
                    : engine::Application::ProfileNumber("AdMediation.revenue", kDefaultRevenue)};
      if (h->impression) h->impression(data);
      break;
    }
    case E::kShowed:
      if (h->showed) h->showed();
      break;
  }
}

}  // namespace

std::string_view CodeText(AdMediationCode code) {
  switch (code) {
    case AdMediationCode::kOk:
      return "ok";
    case AdMediationCode::kBannerFailed:
      return "banner creation failed";
  }
  return "unknown ad mediation code";
}

void AdMediationSdk::Init(const std::string& appKey, const AdInitSettings& settings,
                          InitDone done) {
  State& s = TheState();
  Record("Init");
  s.appKey = appKey;
  s.settings = settings;
  std::optional<AdInitError> error;
  if (s.initError) {
    error = *s.initError;
  } else if (std::optional<std::string> text =
                 engine::Application::ProfileText("AdMediation.initError")) {
    error = AdInitError{kInitErrorCode, *text};
  }
  PostLater(0, [done = std::move(done), error = std::move(error)] {
    if (done) done(error);
  });
}

void AdMediationSdk::SetEvents(AdPlacementKind kind, AdPlacementEvents events) {
  Record(std::string("SetEvents ") + KindName(kind));
  TheState().events[kind] = std::move(events);
}

bool AdMediationSdk::HasEvents(AdPlacementKind kind) {
  const AdPlacementEvents* h = Handlers(kind);
  return h != nullptr && (h->loaded || h->rewardEarned || h->dismissed || h->failedToShow ||
                          h->impression || h->showed || h->clicked);
}

void AdMediationSdk::Load(AdPlacementKind kind, const std::string& placementId) {
  Record(std::string("Load") + KindName(kind) + " " + placementId);
  const State& s = TheState();
  const bool fill = s.fill ? *s.fill : engine::Application::ProfileBool("AdMediation.fill", true);
  if (!fill) return;
  PostLater(0, [kind, placementId] {
    TheState().ready.insert({kind, placementId});
    Deliver(kind, Event::kLoaded, placementId, {});
  });
}

bool AdMediationSdk::IsReady(AdPlacementKind kind, const std::string& placementId) {
  return TheState().ready.count({kind, placementId}) != 0;
}

void AdMediationSdk::Show(AdPlacementKind kind, const std::string& placementId) {
  Record(std::string("Show") + KindName(kind) + " " + placementId);
  State& s = TheState();
  if (s.ready.erase({kind, placementId}) == 0) {
    PostLater(
        0, [kind, placementId] { Deliver(kind, Event::kFailedToShow, placementId, "NotReady"); });
    return;
  }
  const AdShowOutcome outcome = s.outcome;
  const std::string errorType = s.outcomeError;
  PostLater(0, [kind, placementId, outcome, errorType] {
    if (outcome == AdShowOutcome::kFailToShow) {
      Deliver(kind, Event::kFailedToShow, placementId, errorType);
      return;
    }
    Deliver(kind, Event::kShowed, placementId, {});
    Deliver(kind, Event::kImpression, placementId, {});
    if (outcome == AdShowOutcome::kRewardThenDismiss && kind == AdPlacementKind::kRewarded)
      Deliver(kind, Event::kRewardEarned, placementId, {});
    Deliver(kind, Event::kDismissed, placementId, {});
  });
}

engine::Status AdMediationSdk::CreateBanner(const std::string& placementId, AdBannerSize,
                                            AdBannerPosition position) {
  Record("CreateBanner " + placementId +
         (position == AdBannerPosition::kTop ? " phone top" : " phone bottom"));
  const State& s = TheState();
  std::optional<std::string> error =
      s.bannerError ? *s.bannerError : engine::Application::ProfileText("AdMediation.bannerError");
  if (error) return engine::Failure(AdMediationCode::kBannerFailed, *error);
  return engine::Status::Ok();
}

const std::vector<std::string>& AdMediationSdk::calls() { return TheState().calls; }
const std::string& AdMediationSdk::lastAppKey() { return TheState().appKey; }
const std::optional<AdInitSettings>& AdMediationSdk::lastSettings() { return TheState().settings; }
void AdMediationSdk::SetInitError(std::optional<AdInitError> error) {
  TheState().initError = std::move(error);
}
void AdMediationSdk::SetFill(bool fill) { TheState().fill = fill; }
void AdMediationSdk::SetRevenue(double revenue) { TheState().revenue = revenue; }
void AdMediationSdk::SetShowOutcome(AdShowOutcome outcome, std::string errorType) {
  TheState().outcome = outcome;
  TheState().outcomeError = std::move(errorType);
}
void AdMediationSdk::SetBannerError(std::optional<std::string> message) {
  TheState().bannerError = std::move(message);
}
void AdMediationSdk::Raise(AdPlacementKind kind, Event event, std::string errorType) {
  PostLater(
      0, [kind, event, errorType = std::move(errorType)] { Deliver(kind, event, {}, errorType); });
}
void AdMediationSdk::Reset() { TheState() = State(); }

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.AdMediationSdk", engine::ResetLayer::StandIns,
                                         [] { AdMediationSdk::Reset(); }};

}  // namespace
}  // namespace phone
