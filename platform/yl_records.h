// The account SDK's records, enumerations and constant tables: results, users and their linked
// social accounts, the shared player and game records, notifications and sizes. Every record
// derives from YLKVObject (platform/yl_kv_object.h) and starts empty: null texts, zeros, false,
// no nested records.
//
// Plain values; any thread for distinct records. YLPlayer::Instance() and YLGame::Instance() are
// process-wide records, created once on first use (safe from any thread); reading and writing
// their members is main-thread work.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/yl_kv_object.h"

namespace platform {

// ---- enumerations (values as stored) ----

enum class YLLoginType : int {
  Auto = 0,
  Guest = 1,
  FB = 10,
  VK = 12,
  GSI = 13,
  GC = 14,
  TWTR = 15,
  SIWA = 16,
  HW = 21
};
enum class YLSocialType : int {
  FB = 10,
  VK = 12,
  GSI = 13,
  GC = 14,
  TWTR = 15,
  SIWA = 16,
  INS = 17,
  YT = 18,
  LINE = 19,
  HW = 21
};
enum class YLPassportHandlerType : int {
  Login = 0,
  Reset = 1,
  Switch = 2,
  Bind = 3,
  Logout = 4,
  Unbind = 5
};
enum class YLReachable : int { None = 0, Wifi = 1, WWAN = 2 };
enum class YLEventType : int { FB = 1, FIR = 2, MBI = 6, SKAN = 8 };
enum class YLNotificationStyle : int { System = 0, Custom = 1 };
enum class YLGrantType : int { Notification = 0 };
enum class YLCustomerServiceType : int {};
enum class YLAuthorizationType : int {};

// Member names and values of each enumeration, in declaration order.
using YLEnumNames = std::span<const std::pair<const char*, int>>;
YLEnumNames NamesOf(YLLoginType);
YLEnumNames NamesOf(YLSocialType);
YLEnumNames NamesOf(YLPassportHandlerType);
YLEnumNames NamesOf(YLReachable);
YLEnumNames NamesOf(YLEventType);
YLEnumNames NamesOf(YLNotificationStyle);
YLEnumNames NamesOf(YLGrantType);
// The member's name ("Guest"); the number as text for a value without a member.
template <class E>
std::string EnumName(E value) {
  for (const auto& [name, number] : NamesOf(value))
    if (number == static_cast<int>(value)) return name;
  return std::to_string(static_cast<int>(value));
}

// ---- constant tables ----

struct YLCode {
  static constexpr std::int32_t Success = 0;
  static constexpr std::int32_t NET_Error = 10000;
  static constexpr std::int32_t Init_Miss = 10003;
  static constexpr std::int32_t Editor_Disable = 10004;
  static constexpr std::int32_t Unknown = 10005;
  static constexpr std::int32_t ConfigId_Error = 10006;
  static constexpr std::int32_t Passport_Success_offline = 20000;
  static constexpr std::int32_t Passport_Bind_Others = 20018;
  static constexpr std::int32_t Passport_Miss_Login = 21001;
  static constexpr std::int32_t Social_FB_Error = 41001;
  static constexpr std::int32_t Social_FB_Cancelled = 41002;
  static constexpr std::int32_t Social_FB_DetailFailed = 41003;
  static constexpr std::int32_t Social_FB_MissInit = 41004;
  static constexpr std::int32_t Social_Apple_Canceled = 51001;
  static constexpr std::int32_t Social_Apple_InvalidResponse = 51002;
  static constexpr std::int32_t Social_Apple_NotHandled = 51003;
  static constexpr std::int32_t Social_Apple_Failed = 51004;
  static constexpr std::int32_t Social_Apple_AppleRevoked = 51005;
  static constexpr std::int32_t Social_Apple_AppleAuthorized = 51006;
  static constexpr std::int32_t Social_Apple_AppleNotFound = 51007;
  static constexpr std::int32_t Social_Apple_AppleTransferred = 51008;
};

struct YLMessage {
  static constexpr std::string_view Success = "Success";
  static constexpr std::string_view NET_Error = "Net error";
  static constexpr std::string_view Init_Miss = "Missing init SDK";
  static constexpr std::string_view Editor_Disable = "Editor disable";
  static constexpr std::string_view Unknown = "Unknown error";
  static constexpr std::string_view ConfigId_Error = "ConfigId error";
  static constexpr std::string_view Passport_Success_offline = "[PASSPORT] Offline mode success";
  static constexpr std::string_view Passport_Miss_Login = "[Passport] User not loggedin";
  static constexpr std::string_view Social_FB_Cancelled = "[FB] User cancelled";
  static constexpr std::string_view Social_FB_DetailFailed = "[FB] Get user data failed";
  static constexpr std::string_view Social_FB_MissInit = "[FB] Missing init";
};

// Analytics event names of the ad events.
struct YLEventKey {
  static constexpr std::string_view IAA_Ad_Request = "iaa_ad_request";
  static constexpr std::string_view IAA_Ad_Request_AdUnit = "iaa_ad_request_adunit";
  static constexpr std::string_view IAA_Ad_Request_Result = "iaa_ad_request_result";
  static constexpr std::string_view IAA_Imps = "iaa_imps";
  static constexpr std::string_view IAA_Imps_Result = "iaa_imps_result";
  static constexpr std::string_view IAA_Completion = "iaa_completion";
  static constexpr std::string_view IAA_Click = "iaa_click";
  static constexpr std::string_view IAA_Click_Result = "iaa_click_result";
  static constexpr std::string_view IAA_Promot = "iaa_prompt";
  static constexpr std::string_view IAA_Reward_Grant = "iaa_reward_grant";
  static constexpr std::string_view IAA_Promot_Id = "iaa_promot_id";
  static constexpr std::string_view IAA_Btn_ABTest = "iaa_btn_abtest";
};

// ---- records ----

using YLText = std::optional<std::string>;

class YLResult : public YLKVObject {
 public:
  std::int32_t Code = 0;
  YLText Message;
  std::span<const YLProperty> Properties() const override;
};

class YLDataResult : public YLResult {
 public:
  YLText Payload;
  std::optional<YLValue> Data;  // a map text to value when present
  std::span<const YLProperty> Properties() const override;
};

class YLSocialUser : public YLKVObject {
 public:
  YLText OpenId;
  YLText Token;
  YLText Nickname;
  YLText AvatarUrl;
  YLText Email;
  YLSocialType Type = static_cast<YLSocialType>(0);
  std::span<const YLProperty> Properties() const override;
};

class YLGameParams : public YLKVObject {
 public:
  YLText Host;
  YLText Port;
  std::int32_t Status = 0;
  std::span<const YLProperty> Properties() const override;
};

class YLUser : public YLKVObject {
 public:
  YLText ClientId;
  YLText QvId;  // the maker's account id; the guest login puts the device id here
  YLText SessionKey;
  std::int64_t CreateTime = 0;
  bool IsNew = false;
  // Linked social accounts; null when not linked.
  std::shared_ptr<YLSocialUser> Facebook;
  std::shared_ptr<YLSocialUser> Vk;
  std::shared_ptr<YLSocialUser> Google;
  std::shared_ptr<YLSocialUser> Gamecenter;
  std::shared_ptr<YLSocialUser> Twitter;
  std::shared_ptr<YLSocialUser> Siwa;
  std::shared_ptr<YLSocialUser> Other;
  std::shared_ptr<YLGameParams> GameParams;
  std::span<const YLProperty> Properties() const override;
};

class YLPassportResult : public YLResult {
 public:
  std::shared_ptr<YLUser> User;
  std::span<const YLProperty> Properties() const override;
};

class YLPlayer : public YLKVObject {
 public:
  static YLPlayer& Instance();
  YLText PlayerId;
  YLText PlayerName;
  YLText ServerId;
  YLText Level;
  YLText VipLevel;
  std::int64_t CreateTime = 0;
  std::span<const YLProperty> Properties() const override;
};

class YLGame : public YLKVObject {
 public:
  static YLGame& Instance();
  YLText GameVersion;
  YLText ResVersion;
  YLText Language;
  std::span<const YLProperty> Properties() const override;
};

class YLNotification : public YLKVObject {
 public:
  YLText Title;
  YLText Subtitle;
  YLText Message;
  YLText Data;
  YLText AudioName;
  std::int32_t Delay = 0;  // seconds
  YLNotificationStyle Style = YLNotificationStyle::System;
  std::span<const YLProperty> Properties() const override;
};

class YLSize : public YLKVObject {
 public:
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::span<const YLProperty> Properties() const override;
};

}  // namespace platform
