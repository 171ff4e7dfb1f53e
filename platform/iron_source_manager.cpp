/*
 * Starts the ad SDK once, forwards the rewarded placement's events to the live manager and turns a
 * show request into at most one callback answer. Start-up reads the settings, calls the SDK's Init
 * and subscribes the handlers; the rewarded load waits for the SDK's success answer. A show stores
 * its callback, and an earned reward, a failed show or an ad that is not ready takes it out again
 * through FinishShow. Readiness is asked of the SDK at each call and not cached here.
 */
#include "platform/iron_source_manager.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "platform/adjust_manager.h"
#include "platform/native_plugin_tools.h"

namespace platform {
namespace {

using phone::AdMediationSdk;
using phone::AdPlacementKind;

constexpr std::string_view kProfileSection = "IronSourceManager.";

void Log(const std::string& line) { engine::Debug::Log(line); }
void LogWarning(const std::string& line) { engine::Debug::LogWarning(line); }
void LogError(const std::string& line) { engine::Debug::LogError(line); }

const char* BoolText(bool value) { return value ? "True" : "False"; }

// The shortest text that reads back as the same number.
std::string NumberText(double value) {
  // A double's shortest text has at most 24 characters, so it fits. A revenue of 0.0025 gives
  // "0.0025", where std::to_string would give "0.002500".
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}

std::string Setting(std::string_view name, std::string_view fallback) {
  std::string key(kProfileSection);
  key.append(name);
  std::string value = engine::Application::ProfileString(key, fallback);
  // A setting that is present but empty would replace a usable key or id with nothing, so it
  // counts as absent.
  if (value.empty()) {
    LogWarning("Device profile setting " + key + " is an empty string; the default is used");
    return std::string(fallback);
  }
  return value;
}

// Runs `fn` on the manager while it lives; a handler called after the manager is gone does
// nothing.
template <class Fn>
auto WhileAlive(IronSourceManager* manager, Fn fn) {
  // The handle is asked at each call, not once at subscription, because the manager may be
  // destroyed in between. The generic parameter list lets one wrapper serve events with no
  // argument, a text, an error or impression data.
  return [handle = engine::Handle<IronSourceManager>(manager), fn](auto&&... args) {
    if (IronSourceManager* live = handle.get()) fn(*live, args...);
  };
}

}  // namespace

void IronSourceManager::ReadSettings() {
  appKey = Setting("appKey", DefaultAppKey);
  REWARDED_PLACEMENT_ID = Setting("REWARDED_PLACEMENT_ID", DefaultRewardedPlacementId);
  INTERSTITIAL_PLACEMENT_ID = Setting("INTERSTITIAL_PLACEMENT_ID", DefaultInterstitialPlacementId);
  BANNER_PLACEMENT_ID = Setting("BANNER_PLACEMENT_ID", DefaultBannerPlacementId);
}

void IronSourceManager::OnInit() {
  if (hasInit) {
    Log("[Brindle] SDK already initialized, skipping");
    return;
  }
  // Comes before Init, which takes appKey, and before the load, which takes REWARDED_PLACEMENT_ID.
  ReadSettings();
  Log(std::string("[Brindle] Initializing SDK - Test:") + BoolText(USE_TEST_MODE));
  phone::AdInitSettings settings;
  settings.testMode = USE_TEST_MODE;
  settings.verboseMode = USE_VERBOSE_MODE;
  settings.userProperties.userId = NativePluginTools::getDeviceId();
  AdMediationSdk::Init(
      appKey, settings,
      WhileAlive(this, [](IronSourceManager& m, const std::optional<phone::AdInitError>& error) {
        m.OnSdkInitialized(error);
      }));
  phone::AdPlacementEvents rewarded;
  rewarded.loaded = WhileAlive(this, [](IronSourceManager& m) { m.RewardedOnAdLoaded(); });
  rewarded.rewardEarned = WhileAlive(this, [](IronSourceManager& m) { m.RewardedOnAdRewarded(); });
  rewarded.dismissed = WhileAlive(this, [](IronSourceManager& m) { m.RewardedOnAdClosed(); });
  rewarded.failedToShow = WhileAlive(
      this, [](IronSourceManager& m, const std::string& type) { m.RewardedOnAdShowFailed(type); });
  rewarded.impression =
      WhileAlive(this, [](IronSourceManager& m, const phone::AdImpressionData& data) {
        m.RewardedOnAdImpression(data);
      });
  rewarded.showed = [] {};
  rewarded.clicked = [] {};
  AdMediationSdk::SetEvents(AdPlacementKind::kRewarded, std::move(rewarded));
  // Records that the start was requested; the SDK's later answer does not change it.
  hasInit = true;
}

void IronSourceManager::OnRelease() {
  // The SDK keeps no handler of a manager that is gone; a pending show ends without a call.
  if (hasInit) AdMediationSdk::SetEvents(AdPlacementKind::kRewarded, {});
  // Also frees what the callback captured, such as a script function.
  rewardVedioHandler = nullptr;
}

void IronSourceManager::OnSdkInitialized(const std::optional<phone::AdInitError>& error) {
  if (!error) {
    Log("[Brindle] SDK initialized successfully");
    AdMediationSdk::Load(AdPlacementKind::kRewarded, REWARDED_PLACEMENT_ID);
    return;
  }
  LogError("[Brindle] Init failed: " +
           (error->description.empty() ? std::string("Unknown error") : error->description));
}

void IronSourceManager::SdkInitializationFailedEvent(const std::string& error) {
  LogError("[Brindle] Init failed: " + error);
}

bool IronSourceManager::IsRewardedVideoReady() const {
  return AdMediationSdk::IsReady(AdPlacementKind::kRewarded, REWARDED_PLACEMENT_ID);
}

// The callback is stored before the readiness check so that the not-ready path can answer through
// FinishShow too; it then runs before this method returns. A callback left from an earlier show is
// replaced without being called.
void IronSourceManager::ShowRewardBasedVideo(RewardCallback callback) {
  rewardVedioHandler = std::move(callback);
  m_rewardVideoSuc = false;
  if (IsRewardedVideoReady()) {
    AdMediationSdk::Show(AdPlacementKind::kRewarded, REWARDED_PLACEMENT_ID);
    return;
  }
  LogWarning("[Brindle] Rewarded video not ready");
  FinishShow(false);
}

bool IronSourceManager::IsInterstitialReady() const {
  return AdMediationSdk::IsReady(AdPlacementKind::kInterstitial, INTERSTITIAL_PLACEMENT_ID);
}

void IronSourceManager::ShowInterstitial() {
  if (IsInterstitialReady()) {
    AdMediationSdk::Show(AdPlacementKind::kInterstitial, INTERSTITIAL_PLACEMENT_ID);
    return;
  }
  LogWarning("[Brindle] Interstitial not ready");
}

void IronSourceManager::CreateBannerAd() {
  engine::Status status = AdMediationSdk::CreateBanner(
      BANNER_PLACEMENT_ID, phone::AdBannerSize::kPhone, phone::AdBannerPosition::kTop);
  if (status.ok())
    Log("[Brindle] Banner created");
  else
    LogError("[Brindle] Banner creation failed: " + status.message());
}

void IronSourceManager::DebugAdStatus() const {
  Log(std::string("[Brindle] Init:") + BoolText(hasInit) +
      " Rewarded:" + BoolText(IsRewardedVideoReady()) +
      " Interstitial:" + BoolText(IsInterstitialReady()) + " Test:" + BoolText(USE_TEST_MODE));
}

std::string IronSourceManager::ChangeToDecimal(const std::string& text) {
  // Only a capital E selects the scientific format, which requires an exponent; the fixed format
  // stops at one. So "1e-5" reads as 1 with "e-5" left over and comes back unchanged.
  const bool exponent = text.find('E') != std::string::npos;
  const std::chars_format format =
      exponent ? std::chars_format::scientific : std::chars_format::fixed;
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus sign.
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value, format);
  // Rejects text with no number at its start, out of range ("9E999"), with a tail ("12.5x"), or
  // naming infinity or NaN.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return text;
  // Beyond 1e15 a double has no sixth decimal to round.
  const double rounded = std::fabs(value) < 1e15 ? std::round(value * 1e6) / 1e6 : value;
  // The largest double has 309 integer digits; sign, point, six decimals and terminator make 318
  // characters.
  char buffer[400];
  // Negative zero compares equal to 0 and is replaced, or "-0.0000004" would end as "-0".
  const int n = std::snprintf(buffer, sizeof buffer, "%.6f", rounded == 0 ? 0.0 : rounded);
  if (n <= 0 || n >= static_cast<int>(sizeof buffer)) return text;
  std::string out(buffer, static_cast<std::size_t>(n));
  while (out.back() == '0') out.pop_back();
  // The loop above stops at the point at the latest, so zeros of the integer part stay:
  // "2500.000000" becomes "2500." and then "2500".
  if (out.back() == '.') out.pop_back();
  return out;
}

void IronSourceManager::FinishShow(bool rewarded) {
  if (!rewardVedioHandler) return;
  // Moved out before the call, because the callback may start another show: clearing the member
  // afterwards would drop the callback which that show has just stored.
  RewardCallback callback = std::move(rewardVedioHandler);
  rewardVedioHandler = nullptr;
  callback(rewarded);
}

void IronSourceManager::RewardedOnAdLoaded() { Log("[Brindle] Rewarded video loaded"); }

void IronSourceManager::RewardedOnAdRewarded() {
  Log("[Brindle] Rewarded video reward granted");
  if (!rewardVedioHandler) return;
  // Set before the callback runs, so that the callback sees it and a show started inside it can
  // reset it.
  m_rewardVideoSuc = true;
  FinishShow(true);
}

// Gives no answer: after a reward the callback is already gone, and without one it stays stored
// until the next show replaces it or the release drops it.
void IronSourceManager::RewardedOnAdClosed() { LogError("[Brindle] Rewarded dismissed"); }

void IronSourceManager::RewardedOnAdShowFailed(const std::string& errorType) {
  LogError("[Brindle] Rewarded failed to show: " + errorType);
  FinishShow(false);
}

void IronSourceManager::RewardedOnAdImpression(const phone::AdImpressionData& data) {
  Log("[Brindle] Rewarded impression: $" + NumberText(data.revenue));
  AdjustManager::AdRevenueHandler(data);
}

void IronSourceManager::InterstitialOnAdLoaded() { Log("[Brindle] Interstitial loaded"); }

void IronSourceManager::InterstitialOnAdClosed() {
  AdMediationSdk::Load(AdPlacementKind::kInterstitial, INTERSTITIAL_PLACEMENT_ID);
}

void IronSourceManager::InterstitialOnAdShowFailed(const std::string& errorType) {
  LogError("[Brindle] Interstitial failed to show: " + errorType);
  AdMediationSdk::Load(AdPlacementKind::kInterstitial, INTERSTITIAL_PLACEMENT_ID);
}

void IronSourceManager::InterstitialOnAdImpression(const phone::AdImpressionData& data) {
  Log("[Brindle] Interstitial impression: $" + NumberText(data.revenue));
  AdjustManager::AdRevenueHandler(data);
}

}  // namespace platform
