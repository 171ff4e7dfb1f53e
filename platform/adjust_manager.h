// AdjustManager: the attribution hook that purchases, level-ups and ad impressions call. Its
// senders are empty in this client (a build that forwards events to an attribution service fills
// them in); the event tokens are deployment settings, empty until a deployment sets them.
//
// Main thread only; static, owns nothing.
#pragma once

#include <map>
#include <string>

#include "phone/ad_mediation_sdk.h"

namespace platform {

struct AdjustManager {
  static inline std::string Token_ad_impression;
  static inline std::string Token_in_app_purchase;
  static inline std::string Token_level_achieved;
  static inline std::string Token_user_level_5;
  static inline std::string Token_user_level_10;
  static inline std::string Token_user_level_20;
  static inline std::string Token_user_level_30;
  static inline std::string Token_user_level_40;
  static inline std::string Token_user_level_50;
  static inline std::string Token_user_level_60;
  static inline std::string Token_user_level_70;
  static inline std::string Token_user_level_80;
  static inline std::string Token_user_level_90;
  static inline std::string Token_user_level_100;

  static void SendLevelEvt(int /*level*/) {}
  static void SendEvt(const std::string& /*eventToken*/,
                      const std::map<std::string, std::string>& /*payload*/) {}
  static void SendRevenue(double /*amount*/, const std::string& /*currency*/,
                          const std::string& /*transactionId*/) {}
  static void SendAdRevenue(const std::string& /*source*/,
                            const phone::AdImpressionData& /*impressionData*/) {}
  // An ad impression of the ad-mediation service.
  static void AdRevenueHandler(const phone::AdImpressionData& /*impressionData*/) {}
};

}  // namespace platform
