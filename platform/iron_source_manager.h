// IronSourceManager: the ad-mediation service. It starts the phone's ad-mediation SDK
// (phone/ad_mediation_sdk.h) with the application key and the device id as user id, loads and
// shows the rewarded placement with a completion callback for the scripts, shows the interstitial
// placement and creates the banner. Impressions go to the attribution hook
// (platform/adjust_manager.h).
//
// The application key and the three placement ids are deployment settings: the device profile's
// "IronSourceManager" object ("appKey", "REWARDED_PLACEMENT_ID", "INTERSTITIAL_PLACEMENT_ID",
// "BANNER_PLACEMENT_ID"; non-empty texts), read at start; the defaults below otherwise.
//
// The SDK's events reach the manager only while it lives: its release removes its handlers, and
// a handler that still runs after the manager is gone does nothing, so a stored callback is never
// called once the manager has been released.
//
// Main thread only. A component singleton owned by the engine (foundation/component_singleton.h).
// The scripts reach it through the script registry (platform/iron_source_manager_bindings.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/component_singleton.h"
#include "phone/ad_mediation_sdk.h"

namespace platform {

class IronSourceManager : public foundation::ComponentSingleton<IronSourceManager> {
 public:
  using RewardCallback = std::function<void(bool rewarded)>;

  // Defaults of the deployment settings.
  static constexpr std::string_view DefaultAppKey = "VLTR7A2D9K4Q";
  static constexpr std::string_view DefaultRewardedPlacementId = "VLTRRWD0A7K2M9Q4";
  static constexpr std::string_view DefaultInterstitialPlacementId = "VLTRINT0B3N8P5X1";
  static constexpr std::string_view DefaultBannerPlacementId = "VLTRBNR0C6T1W8Z3";

  std::string appKey{DefaultAppKey};
  std::string REWARDED_PLACEMENT_ID{DefaultRewardedPlacementId};
  std::string INTERSTITIAL_PLACEMENT_ID{DefaultInterstitialPlacementId};
  std::string BANNER_PLACEMENT_ID{DefaultBannerPlacementId};
  static constexpr bool USE_TEST_MODE = false;
  static constexpr bool USE_VERBOSE_MODE = false;
  RewardCallback rewardVedioHandler;
  bool m_rewardVideoSuc = false;
  bool hasInit = false;

  // Lua-facing.
  void SdkInitializationFailedEvent(const std::string& error);
  bool IsRewardedVideoReady() const;
  void ShowRewardBasedVideo(RewardCallback callback);
  bool IsInterstitialReady() const;
  void ShowInterstitial();
  void CreateBannerAd();
  void DebugAdStatus() const;
  void ManualReloadAds() {}

  // The number's text rounded to 6 decimal places ("1.5E-05" → "0.000015"); the input unchanged
  // when it is not a number.
  static std::string ChangeToDecimal(const std::string& text);

  // The interstitial placement's handlers (not subscribed by the start: the interstitial is never
  // loaded by this manager).
  void InterstitialOnAdLoaded();
  void InterstitialOnAdClosed();
  void InterstitialOnAdShowFailed(const std::string& errorType);
  void InterstitialOnAdImpression(const phone::AdImpressionData& data);

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  void ReadSettings();
  void OnSdkInitialized(const std::optional<phone::AdInitError>& error);
  void RewardedOnAdLoaded();
  void RewardedOnAdRewarded();
  void RewardedOnAdClosed();
  void RewardedOnAdShowFailed(const std::string& errorType);
  void RewardedOnAdImpression(const phone::AdImpressionData& data);
  // Calls the stored callback once with the outcome and drops it.
  void FinishShow(bool rewarded);
};

}  // namespace platform
