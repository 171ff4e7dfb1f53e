#include "platform/bi_log.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "app/bi_base.h"
#include "app/util.h"
#include "engine/application.h"
#include "engine/seam.h"
#include "engine/time.h"
#include "platform/ylsdk.h"
#include "schema/proto/analytics_records.pb.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;

const BILog::TickSources& Sources() { return *BILog::tickSources; }

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// The login-process record: `detail` only when not empty; the device ids when the account SDK's
// analytics attributes hold them as texts.
void LogLoginProcess(const std::string& action, const std::string& detail) {
  cfg::PBBILoginProcess record;
  record.set_action(action);
  if (!detail.empty()) record.set_detail(detail);
  const YLValue attrs = YLSDK_Event::BIAttrs(YLSDK::Instance());
  if (attrs.is_object()) {
    if (auto it = attrs.find("device_id"); it != attrs.end() && it->is_string())
      record.set_device_id(it->get<std::string>());
    if (auto it = attrs.find("android_id"); it != attrs.end() && it->is_string())
      record.set_android_id(it->get<std::string>());
  }
  BILog::Log("login_process", record);
}

// The histogram as JSON text ({"35": 2, ...}).
std::string HistogramJson(const std::map<std::string, int>& histogram) {
  return nlohmann::json(histogram).dump();
}

// Seconds as whole milliseconds, truncated and kept within the record's 32-bit range (a value
// that is not a number counts as 0).
std::int32_t Milliseconds(float seconds) {
  const double ms = static_cast<double>(seconds) * 1000.0;
  if (std::isnan(ms)) return 0;
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(std::trunc(ms), kMin, kMax));
}

}  // namespace

// ---- set-up and role ----

void BILog::Init() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  session_id = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  game_version = app::Util::GetCurAPPVersion();
  res_version = std::to_string(app::Util::GetCurResourceVersion());
  isInitialized = true;
}

void BILog::InitRoleInfo(const std::string& qvid_, const std::string& role_id_,
                         const std::string& role_name_, int server_id_, int role_level_) {
  qvid = qvid_;
  app::BIBase::set_qvid(qvid_);
  app::BIBase::set_role_id(role_id_);
  app::BIBase::set_role_name(role_name_);
  app::BIBase::set_server_id(server_id_);
  app::BIBase::set_role_level(role_level_);
  SetSDKPlayer(qvid_, role_id_, role_name_, server_id_, role_level_, "");
}

void BILog::SetSDKPlayer(const std::string& /*qvid_*/, const std::string& role_id_,
                         const std::string& role_name_, int server_id_, int role_level_,
                         const std::string& vip_level) {
  YLPlayer& player = YLPlayer::Instance();
  player.PlayerId = role_id_;
  player.PlayerName = role_name_;
  player.ServerId = std::to_string(server_id_);
  player.Level = std::to_string(role_level_);
  player.VipLevel = vip_level;
  YLSDK_Passport::EnterGame(YLSDK::Instance(), player);
}

void BILog::SetRoleName(const std::string& name) { app::BIBase::set_role_name(name); }
void BILog::SetRoleLevel(int level) { app::BIBase::set_role_level(level); }
int BILog::GetRoleLevel() { return app::BIBase::role_level(); }
void BILog::SetServerIp(const std::string& ip) { app::BIBase::SetServerIp(ip); }
const std::string& BILog::getServerIp() { return app::BIBase::server_ip(); }

// ---- events ----

void BILog::Log(const std::string& msgType, const std::any& msg) {
  app::BIBase::Map base = {{"role_id", app::BIBase::role_id()},
                           {"role_name", app::BIBase::role_name()},
                           {"role_level", app::BIBase::role_level()},
                           {"server_id", app::BIBase::server_id()},
                           {"server_ip", app::BIBase::server_ip()}};
  app::BIBase::Log(msgType, msg, base);
}

void BILog::BILogGuid(std::uint32_t group, std::uint32_t task) {
  cfg::PBBIGuid record;
  record.set_guid_id(std::to_string(task));
  record.set_group_id(std::to_string(group));
  lastGuideTask = task;
  lastGuideGroup = group;
  Log("guid", record);
}

bool BILog::SetLoginProcessBI(const std::string& action, const std::string& detail) {
  LogLoginProcess(action, detail);
  return true;
}

void BILog::SetBIDataForJson(const std::string& action, const std::vector<nlohmann::json>& values) {
  // A text that is not valid UTF-8 is written with replacement characters rather than refused.
  LogLoginProcess(
      action, values.empty()
                  ? std::string()
                  : values.front().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void BILog::SetBIErrorData(const std::string& action, const std::string& error) {
  const nlohmann::json data = {{"error", error}};
  LogLoginProcess(action, data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void BILog::BILogPlot(int plotId, bool isSkip) {
  cfg::PBBIPlot record;
  record.set_plot_id(std::to_string(plotId));
  record.set_action(isSkip ? "Skip" : "Next");
  Log("plot", record);
}

void BILog::BILogNaming(const std::string& name, int gender, const std::string& result) {
  cfg::PBBINaming record;
  record.set_name(name);
  record.set_gender(gender);
  record.set_result(result);
  Log("naming", record);
}

void BILog::BILogMapTaskClick(std::uint32_t chapter, const std::string& task,
                              std::uint32_t isReward, const std::string& /*rewardList*/) {
  cfg::PBBIMapTask record;
  record.set_map_id(chapter);
  record.set_task_id(task);
  record.set_action(isReward);
  Log("map_task", record);
}

void BILog::BILogInterface(std::string_view panelName, bool active) {
  if (std::find(interfacePanelList.begin(), interfacePanelList.end(), panelName) ==
      interfacePanelList.end())
    return;
  cfg::PBBIInterface record;
  record.set_interface_id(std::string(panelName));
  record.set_action(active ? "Open" : "Close");
  Log("interface", record);
}

void BILog::BILogLoading(std::string_view scene, float seconds) {
  cfg::PBBILoading record;
  record.set_scene(std::string(scene));
  record.set_use_time(Milliseconds(seconds));
  Log("loading", record);
}

void BILog::BIPushMessage(const std::string& message_type, const std::string& title,
                          const std::string& sub_title, const std::string& content) {
  cfg::PBBIPushMessage record;
  record.set_message_type(message_type);
  record.set_title(title);
  record.set_sub_title(sub_title);
  record.set_content(content);
  Log("push_message", record);
}

void BILog::BILogHeartBeat() {
  cfg::PBBIHeartbeat record;
  std::string open;
  if (!heartBeatPanelList.empty() && Sources().activePanelNames) {
    const std::vector<std::string> active = Sources().activePanelNames();
    for (const std::string& name : heartBeatPanelList) {
      if (std::find(active.begin(), active.end(), name) != active.end()) {
        open = name;
        break;
      }
    }
  }
  record.set_interface_id(open);
  record.set_detail(std::to_string(lastGuideGroup) + "," + std::to_string(lastGuideTask));
  Log("heartbeat", record);
}

void BILog::BILogPerformance() {
  cfg::PBBIPerformance record;
  record.set_ping(HistogramJson(pingDic));
  record.set_fps(HistogramJson(fpsDic));
  Log("performance", record);
}

// ---- tick ----

void BILog::ResetTick() {
  lastGuideGroup = 0;
  lastGuideTask = 0;
  lastHeartBeatTime = 0;
  lastPerformanceRecordTime = 0;
  lastPerformanceSentTime = 0;
  lastMobileDataUseTime = 0;
  pingDic.clear();
  fpsDic.clear();
}

void BILog::BILogTick() {
  if (qvid.empty()) {
    ResetTick();
    return;
  }
  const float now = Now();
  if (now - lastHeartBeatTime > 10) {
    BILogHeartBeat();
    lastHeartBeatTime = now;
  }
  if (now - lastPerformanceRecordTime > 10) {
    const TickSources& sources = Sources();
    const float fps = sources.fps ? sources.fps() : 0.0f;
    // Truncated; a rate that is not a number counts as 0, one beyond int's range is capped.
    const int fpsValue = std::isnan(fps) ? 0 : static_cast<int>(std::clamp(fps, -1.0f, 1e9f));
    ++fpsDic[CreateSectionString(fpsValue, 5)];
    ++pingDic[CreateSectionString(sources.ping ? sources.ping() : 0, 10)];
    if (now - lastPerformanceSentTime > 60) {
      BILogPerformance();
      pingDic.clear();
      fpsDic.clear();
      lastPerformanceSentTime = now;
    }
    lastPerformanceRecordTime = now;
  }
}

std::string BILog::CreateSectionString(int value, int section, std::string_view keyHead) {
  // 64-bit bounds: no section makes them overflow.
  std::int64_t result = static_cast<std::int64_t>(section) * MAX_SECTION_MULT;
  for (int i = 1; i <= MAX_SECTION_MULT; ++i) {
    const std::int64_t a = static_cast<std::int64_t>(i - 1) * section;
    if (value < a + section) {
      result = a;
      break;
    }
  }
  std::string text = std::to_string(result);
  return keyHead.empty() ? text : std::string(keyHead) + "_" + text;
}

// ---- device ----

std::string BILog::GetIP() {
  const int probe = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (probe < 0) return {};
  ::close(probe);
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string last;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    // Unicast only: no multicast, unspecified or broadcast address.
    const std::uint32_t host = ntohl(address->sin_addr.s_addr);
    if ((host >> 28) == 0xE || host == 0 || host == 0xFFFFFFFFu) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr) last = text;
  }
  ::freeifaddrs(list);
  return last;
}

std::string BILog::GetNetwork() {
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::NotReachable:
      return "none";
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
      return "carrier-data";
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      return "wifi";
  }
  return "other";
}

void BILog::ResetForTesting() {
  qvid.clear();
  session_id.clear();
  game_version.clear();
  res_version.clear();
  ResetTick();
  isInitialized = false;
  heartBeatPanelList.clear();
  interfacePanelList.clear();
  isPanelListLoaded = false;
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.BILog", engine::ResetLayer::Platform,
                                         [] { BILog::ResetForTesting(); }};

}  // namespace
}  // namespace platform
