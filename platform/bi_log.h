// BILog: the client's analytics event log. Each event builds its record (the generated PBBI*
// messages of schema/proto/analytics_records.proto), adds the player's role base and hands both,
// with the event's type name, to the analytics envelope (app/bi_base.h), which forwards nothing
// until it is initialised. The periodic tick also keeps FPS and ping histograms for a
// performance event and sends a heartbeat.
//
// Type names: "guid", "login_process", "plot", "naming", "map_task", "interface", "loading",
// "heartbeat", "performance", and "push_message" for the push-message record.
//
// The role identity (role id, name and level, server id and address) lives in the envelope's
// properties (BIBase), which the socket client's connect also sets; BILog reads and writes it
// there, so the role base and the envelope never disagree. `qvid` is the log's account id (the
// questionnaire keys use it; an empty one stops the tick) and is handed to the envelope as well.
//
// The tick reads the frame rate, the connection's ping and the open panels through TickSources,
// which the start-up fills (those services live in higher layers); a missing source reads 0 or no
// panels. Nothing in the shipped start-up calls Init, BILogTick or fills the panel lists.
//
// Main thread only; static state, owns nothing handed out.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/seam.h"

namespace platform {

struct BILog {
  // ---- state ----
  // The account id of the analytics records (the questionnaire's keys and address use it).
  static inline std::string qvid;
  static inline std::string session_id;
  static inline std::string game_version;
  static inline std::string res_version;
  static inline std::uint32_t lastGuideGroup = 0;
  static inline std::uint32_t lastGuideTask = 0;
  // Seconds of real time since start-up.
  static inline float lastHeartBeatTime = 0;
  static inline float lastPerformanceRecordTime = 0;
  static inline float lastPerformanceSentTime = 0;
  static inline float lastMobileDataUseTime = 0;
  // Bucket text → samples since the last performance record was sent.
  static inline std::map<std::string, int> pingDic;
  static inline std::map<std::string, int> fpsDic;
  static inline bool isInitialized = false;
  // Panels whose being open the heartbeat reports (the first open one), and panels whose opening
  // and closing are logged. Empty until a build fills them.
  static inline std::vector<std::string> heartBeatPanelList;
  static inline std::vector<std::string> interfacePanelList;
  static inline bool isPanelListLoaded = false;
  static constexpr int MAX_SECTION_MULT = 200;

  // The error record SetBIErrorData sends as its detail ({"error": text}).
  struct ErrorData {
    std::string error;
  };

  // What the tick reads from higher layers.
  struct TickSources {
    std::function<float()> fps;                                  // the game manager's frame rate
    std::function<int()> ping;                                   // the connection's last ping
    std::function<std::vector<std::string>()> activePanelNames;  // the panel manager's open ones
  };
  // Filled by the start-up (startup/compose_platform.cpp); an empty source reads 0 / none.
  static inline engine::Seam<TickSources> tickSources{"BILog.tickSources"};

  // ---- set-up and role ----
  // Session id (milliseconds since 1970-01-01 UTC, decimal), the application version text and
  // the resource version number as text; marks the log initialised.
  static void Init();
  // Stores the account id and the role, then SetSDKPlayer with an empty VIP level.
  static void InitRoleInfo(const std::string& qvid_, const std::string& role_id_,
                           const std::string& role_name_, int server_id_, int role_level_);
  // Fills the account SDK's player record (player id = role id, name, server id and level as
  // decimal text, VIP level; the record has no account id) and reports entering the game to its
  // passport.
  static void SetSDKPlayer(const std::string& qvid_, const std::string& role_id_,
                           const std::string& role_name_, int server_id_, int role_level_,
                           const std::string& vip_level);
  static void SetRoleName(const std::string& name);
  static void SetRoleLevel(int level);
  static int GetRoleLevel();
  static void SetServerIp(const std::string& ip);
  static const std::string& getSid() { return session_id; }
  static const std::string& getServerIp();
  static const std::string& getQvid() { return qvid; }
  static void OnChange() {}

  // ---- events ----
  // Builds the role base ("role_id", "role_name", "role_level", "server_id", "server_ip") and
  // hands the record to the envelope.
  static void Log(const std::string& msgType, const std::any& msg);
  static void BILogGuid(std::uint32_t group, std::uint32_t task);
  // `action`; `detail` when not empty; "device_id" and "android_id" of the account SDK's analytics
  // attributes when they are texts there. Always true.
  static bool SetLoginProcessBI(const std::string& action, const std::string& detail);
  // The login-process record with the JSON text of the first value as detail (none: no detail).
  static void SetBIDataForJson(const std::string& action,
                               const std::vector<nlohmann::json>& values);
  // The login-process record with the JSON text of an ErrorData as detail.
  static void SetBIErrorData(const std::string& action, const std::string& error);
  static void BILogPlot(int plotId, bool isSkip);
  static void BILogNaming(const std::string& name, int gender, const std::string& result);
  // The reward list is not recorded.
  static void BILogMapTaskClick(std::uint32_t chapter, const std::string& task,
                                std::uint32_t isReward, const std::string& rewardList);
  // Only for panels in interfacePanelList: "Open" or "Close".
  static void BILogInterface(std::string_view panelName, bool active);
  // The "loading" record of a scene load (seconds since the load began; kept in whole
  // milliseconds, bounded to the record's range).
  static void BILogLoading(std::string_view scene, float seconds);
  static void BIPushMessage(const std::string& message_type, const std::string& title,
                            const std::string& sub_title, const std::string& content);
  // The heartbeat: the first panel of heartBeatPanelList that is open, and "group,task" of the
  // last guide step.
  static void BILogHeartBeat();
  // The performance record: both histograms as JSON text.
  static void BILogPerformance();

  // ---- tick ----
  // Without an account id: resets the guide step, the four times and the histograms. Otherwise a
  // heartbeat every 10 s, a performance sample every 10 s and the performance record every 60 s.
  static void BILogTick();
  // The bucket of `value`: the lower bound a = (i - 1) * section of the first i in
  // 1..MAX_SECTION_MULT with value < a + section, else section * MAX_SECTION_MULT; as text, with
  // "<keyHead>_" before it when a key head is given. Negative values fall into bucket 0.
  static std::string CreateSectionString(int value, int section, std::string_view keyHead = {});

  // ---- device ----
  // With IPv6 sockets available: the last IPv4 unicast address over all network interfaces; else
  // or on any error the empty text.
  static std::string GetIP();
  // "none", "carrier-data" or "wifi" by the engine's reachability; "other" otherwise.
  static std::string GetNetwork();

  // Tests only: every value back to its start, the tick sources emptied.
  static void ResetForTesting();

 private:
  // The guide step, the four times and the histograms back to their start.
  static void ResetTick();
};

}  // namespace platform
