#include "platform/yl_records.h"
#include "engine/seam.h"

#include <vector>

namespace platform {
namespace {

using detail::EnumProperty;
using detail::MapProperty;
using detail::NumberProperty;
using detail::RecordProperty;
using detail::TextProperty;
using Names = std::pair<const char*, int>;

constexpr Names kLoginType[] = {{"Auto", 0}, {"Guest", 1}, {"FB", 10},   {"VK", 12}, {"GSI", 13},
                                {"GC", 14},  {"TWTR", 15}, {"SIWA", 16}, {"HW", 21}};
constexpr Names kSocialType[] = {{"FB", 10},   {"VK", 12},  {"GSI", 13}, {"GC", 14},   {"TWTR", 15},
                                 {"SIWA", 16}, {"INS", 17}, {"YT", 18},  {"LINE", 19}, {"HW", 21}};
constexpr Names kHandlerType[] = {{"Login", 0}, {"Reset", 1},  {"Switch", 2},
                                  {"Bind", 3},  {"Logout", 4}, {"Unbind", 5}};
constexpr Names kReachable[] = {{"None", 0}, {"Wifi", 1}, {"WWAN", 2}};
constexpr Names kEventType[] = {{"FB", 1}, {"FIR", 2}, {"MBI", 6}, {"SKAN", 8}};
constexpr Names kNotificationStyle[] = {{"System", 0}, {"Custom", 1}};
constexpr Names kGrantType[] = {{"Notification", 0}};

// A record's own properties followed by its base's.
std::vector<YLProperty> Join(std::vector<YLProperty> own, std::span<const YLProperty> base) {
  own.insert(own.end(), base.begin(), base.end());
  return own;
}

}  // namespace

YLEnumNames NamesOf(YLLoginType) { return kLoginType; }
YLEnumNames NamesOf(YLSocialType) { return kSocialType; }
YLEnumNames NamesOf(YLPassportHandlerType) { return kHandlerType; }
YLEnumNames NamesOf(YLReachable) { return kReachable; }
YLEnumNames NamesOf(YLEventType) { return kEventType; }
YLEnumNames NamesOf(YLNotificationStyle) { return kNotificationStyle; }
YLEnumNames NamesOf(YLGrantType) { return kGrantType; }

std::span<const YLProperty> YLResult::Properties() const {
  static const std::vector<YLProperty> kProps = {
      NumberProperty("Code", &YLResult::Code),
      TextProperty("Message", &YLResult::Message),
  };
  return kProps;
}

std::span<const YLProperty> YLDataResult::Properties() const {
  static const std::vector<YLProperty> kProps = Join(
      {
          TextProperty("Payload", &YLDataResult::Payload),
          MapProperty("Data", &YLDataResult::Data),
      },
      YLResult().YLResult::Properties());
  return kProps;
}

std::span<const YLProperty> YLPassportResult::Properties() const {
  static const std::vector<YLProperty> kProps =
      Join({RecordProperty("User", &YLPassportResult::User)}, YLResult().YLResult::Properties());
  return kProps;
}

std::span<const YLProperty> YLUser::Properties() const {
  static const std::vector<YLProperty> kProps = {
      TextProperty("ClientId", &YLUser::ClientId),
      TextProperty("QvId", &YLUser::QvId),
      TextProperty("SessionKey", &YLUser::SessionKey),
      NumberProperty("CreateTime", &YLUser::CreateTime),
      NumberProperty("IsNew", &YLUser::IsNew),
      RecordProperty("Facebook", &YLUser::Facebook),
      RecordProperty("Vk", &YLUser::Vk),
      RecordProperty("Google", &YLUser::Google),
      RecordProperty("Gamecenter", &YLUser::Gamecenter),
      RecordProperty("Twitter", &YLUser::Twitter),
      RecordProperty("Siwa", &YLUser::Siwa),
      RecordProperty("Other", &YLUser::Other),
      RecordProperty("GameParams", &YLUser::GameParams),
  };
  return kProps;
}

std::span<const YLProperty> YLSocialUser::Properties() const {
  static const std::vector<YLProperty> kProps = {
      TextProperty("OpenId", &YLSocialUser::OpenId),
      TextProperty("Token", &YLSocialUser::Token),
      TextProperty("Nickname", &YLSocialUser::Nickname),
      TextProperty("AvatarUrl", &YLSocialUser::AvatarUrl),
      TextProperty("Email", &YLSocialUser::Email),
      EnumProperty("Type", &YLSocialUser::Type, YLEnumNames(kSocialType)),
  };
  return kProps;
}

std::span<const YLProperty> YLGameParams::Properties() const {
  static const std::vector<YLProperty> kProps = {
      TextProperty("Host", &YLGameParams::Host),
      TextProperty("Port", &YLGameParams::Port),
      NumberProperty("Status", &YLGameParams::Status),
  };
  return kProps;
}

YLPlayer& YLPlayer::Instance() {
  static YLPlayer player;  // created once, under the runtime's initialisation lock
  return player;
}

std::span<const YLProperty> YLPlayer::Properties() const {
  static const std::vector<YLProperty> kProps = {
      TextProperty("PlayerId", &YLPlayer::PlayerId),
      TextProperty("PlayerName", &YLPlayer::PlayerName),
      TextProperty("ServerId", &YLPlayer::ServerId),
      TextProperty("Level", &YLPlayer::Level),
      TextProperty("VipLevel", &YLPlayer::VipLevel),
      NumberProperty("CreateTime", &YLPlayer::CreateTime),
  };
  return kProps;
}

YLGame& YLGame::Instance() {
  static YLGame game;  // created once, under the runtime's initialisation lock
  return game;
}

std::span<const YLProperty> YLGame::Properties() const {
  static const std::vector<YLProperty> kProps = {
      TextProperty("GameVersion", &YLGame::GameVersion),
      TextProperty("ResVersion", &YLGame::ResVersion),
      TextProperty("Language", &YLGame::Language),
  };
  return kProps;
}

std::span<const YLProperty> YLNotification::Properties() const {
  static const std::vector<YLProperty> kProps = {
      TextProperty("Title", &YLNotification::Title),
      TextProperty("Subtitle", &YLNotification::Subtitle),
      TextProperty("Message", &YLNotification::Message),
      TextProperty("Data", &YLNotification::Data),
      TextProperty("AudioName", &YLNotification::AudioName),
      NumberProperty("Delay", &YLNotification::Delay),
      EnumProperty("Style", &YLNotification::Style, YLEnumNames(kNotificationStyle)),
  };
  return kProps;
}

std::span<const YLProperty> YLSize::Properties() const {
  static const std::vector<YLProperty> kProps = {
      NumberProperty("Width", &YLSize::Width),
      NumberProperty("Height", &YLSize::Height),
  };
  return kProps;
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.YLGame and YLPlayer",
                                         engine::ResetLayer::Platform, [] {
                                           YLGame::Instance() = YLGame();
                                           YLPlayer::Instance() = YLPlayer();
                                         }};

}  // namespace
}  // namespace platform
