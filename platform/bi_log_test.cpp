#include "platform/bi_log.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "app/bi_base.h"
#include "engine/application.h"
#include "platform/yl_records.h"
#include "schema/proto/analytics_records.pb.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using Velotra::Common::Config::PBBILoginProcess;

TEST(BILogTest, LoginProcessRecordsItsActionAndADetailOnlyWhenGiven) {
  app::BIBase::ResetForTesting();
  std::vector<app::BIBase::Map> sent;
  app::BIBase::Init(
      "1.0", "10000000",
      [&sent](int, const std::string&, const app::BIBase::Map& envelope) {
        sent.push_back(envelope);
      },
      6);
  app::BIBase::set_role_id("r-7");
  EXPECT_TRUE(BILog::SetLoginProcessBI("hotfix_xml", ""));
  EXPECT_TRUE(BILog::SetLoginProcessBI("hotfix_download", "V1.0.0.1"));
  ASSERT_EQ(sent.size(), 2u);

  struct Case {
    const char* action;
    bool hasDetail;
    const char* detail;
  } cases[] = {{"hotfix_xml", false, ""}, {"hotfix_download", true, "V1.0.0.1"}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& env = sent[i];
    EXPECT_EQ(std::any_cast<std::string>(env.at("msg_type")), "login_process");
    const auto& record = std::any_cast<const PBBILoginProcess&>(env.at("payload"));
    EXPECT_EQ(record.action(), cases[i].action);
    EXPECT_EQ(record.has_detail(), cases[i].hasDetail);
    EXPECT_EQ(record.detail(), cases[i].detail);
    EXPECT_FALSE(record.has_device_id());  // the SDK has no analytics attributes here
    const auto& base = std::any_cast<const app::BIBase::Map&>(env.at("base"));
    EXPECT_EQ(std::any_cast<std::string>(base.at("role_id")), "r-7");
  }
}

namespace cfg = Velotra::Common::Config;

// The log with the envelope initialised and a sink that keeps every envelope.
class BILogEventsTest : public testing_support::EngineTest {
 protected:
  BILogEventsTest() {
    app::BIBase::ResetForTesting();
    BILog::ResetForTesting();
    app::BIBase::Init(
        "1.0", "10000000",
        [this](int, const std::string&, const app::BIBase::Map& envelope) {
          m_sent.push_back(envelope);
        },
        6);
  }
  ~BILogEventsTest() override { YLPlayer::Instance() = YLPlayer(); }
  static std::string Text(const app::BIBase::Map& map, const std::string& key) {
    return std::any_cast<std::string>(map.at(key));
  }
  static const app::BIBase::Map& Base(const app::BIBase::Map& envelope) {
    return std::any_cast<const app::BIBase::Map&>(envelope.at("base"));
  }
  // The type names of the envelopes sent so far.
  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (const auto& env : m_sent) types.push_back(Text(env, "msg_type"));
    return types;
  }
  std::vector<app::BIBase::Map> m_sent;
};

template <class T>
std::string Fields(const std::any& payload) {
  const T* record = std::any_cast<T>(&payload);
  return record ? record->ShortDebugString() : "<another record type>";
}

// Every event sends its own record under its own type name, with the role base.
TEST_F(BILogEventsTest, EachEventSendsItsRecordUnderItsTypeName) {
  BILog::interfacePanelList = {"p_shopPanel"};
  BILog::InitRoleInfo("q-1", "r-1", "Ann", 7, 12);
  BILog::SetServerIp("10.1.2.3");
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* type;
    std::string (*fields)(const std::any&);
    const char* expected;
  };
  const Case cases[] = {
      {"guid", [] { BILog::BILogGuid(3, 17); }, "guid", &Fields<cfg::PBBIGuid>,
       R"(guid_id: "17" group_id: "3")"},
      {"plot skipped", [] { BILog::BILogPlot(42, true); }, "plot", &Fields<cfg::PBBIPlot>,
       R"(plot_id: "42" action: "Skip")"},
      {"plot next", [] { BILog::BILogPlot(-1, false); }, "plot", &Fields<cfg::PBBIPlot>,
       R"(plot_id: "-1" action: "Next")"},
      {"naming", [] { BILog::BILogNaming("Bo", 2, "ok"); }, "naming", &Fields<cfg::PBBINaming>,
       R"(name: "Bo" gender: 2 result: "ok")"},
      {"map task: the reward list is not recorded",
       [] { BILog::BILogMapTaskClick(5, "t-9", 1, "[1,2]"); }, "map_task",
       &Fields<cfg::PBBIMapTask>, R"(map_id: 5 task_id: "t-9" action: 1)"},
      {"interface open", [] { BILog::BILogInterface("p_shopPanel", true); }, "interface",
       &Fields<cfg::PBBIInterface>, R"(interface_id: "p_shopPanel" action: "Open")"},
      {"interface close", [] { BILog::BILogInterface("p_shopPanel", false); }, "interface",
       &Fields<cfg::PBBIInterface>, R"(interface_id: "p_shopPanel" action: "Close")"},
      {"loading: whole milliseconds, truncated", [] { BILog::BILogLoading("City", 1.2345f); },
       "loading", &Fields<cfg::PBBILoading>, R"(scene: "City" use_time: 1234)"},
      {"loading: beyond the record's range", [] { BILog::BILogLoading("City", 1e12f); }, "loading",
       &Fields<cfg::PBBILoading>, R"(scene: "City" use_time: 2147483647)"},
      {"push message", [] { BILog::BIPushMessage("daily", "T", "S", "C"); }, "push_message",
       &Fields<cfg::PBBIPushMessage>,
       R"(message_type: "daily" title: "T" sub_title: "S" content: "C")"},
      {"data as json",
       [] {
         BILog::SetBIDataForJson("step", {{{"a", 1}}, "second"});
       },
       "login_process", &Fields<cfg::PBBILoginProcess>, R"(action: "step" detail: "{\"a\":1}")"},
      {"data as json without a value", [] { BILog::SetBIDataForJson("step", {}); }, "login_process",
       &Fields<cfg::PBBILoginProcess>, R"(action: "step")"},
      {"error data", [] { BILog::SetBIErrorData("fail", "time-out"); }, "login_process",
       &Fields<cfg::PBBILoginProcess>, R"(action: "fail" detail: "{\"error\":\"time-out\"}")"},
      {"heartbeat: last guide step, no panel list", [] { BILog::BILogHeartBeat(); }, "heartbeat",
       &Fields<cfg::PBBIHeartbeat>, R"(interface_id: "" detail: "3,17")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_sent.clear();
    c.call();
    ASSERT_EQ(m_sent.size(), 1u);
    const app::BIBase::Map& env = m_sent[0];
    EXPECT_EQ(Text(env, "msg_type"), c.type);
    EXPECT_EQ(c.fields(env.at("payload")), c.expected);
    const app::BIBase::Map& base = Base(env);
    EXPECT_EQ(Text(base, "role_id"), "r-1");
    EXPECT_EQ(Text(base, "role_name"), "Ann");
    EXPECT_EQ(std::any_cast<int>(base.at("role_level")), 12);
    EXPECT_EQ(std::any_cast<int>(base.at("server_id")), 7);
    EXPECT_EQ(Text(base, "server_ip"), "10.1.2.3");
    EXPECT_EQ(Text(base, "qvid"), "q-1");  // the envelope's own entry
  }
  // A panel outside the interface list logs nothing.
  m_sent.clear();
  BILog::BILogInterface("p_mailPanel", true);
  EXPECT_TRUE(m_sent.empty());
}

// The role goes to the account SDK's player record as texts; the accessors read it back.
TEST_F(BILogEventsTest, TheRoleFillsTheSdkPlayerRecord) {
  BILog::InitRoleInfo("q-2", "r-2", "Cy", 3, 40);
  const YLPlayer& player = YLPlayer::Instance();
  EXPECT_EQ(player.PlayerId, "r-2");
  EXPECT_EQ(player.PlayerName, "Cy");
  EXPECT_EQ(player.ServerId, "3");
  EXPECT_EQ(player.Level, "40");
  EXPECT_EQ(player.VipLevel, "");
  BILog::SetRoleLevel(41);
  BILog::SetRoleName("Cyd");
  EXPECT_EQ(BILog::GetRoleLevel(), 41);
  EXPECT_EQ(BILog::getQvid(), "q-2");
  BILog::BILogPlot(1, false);
  ASSERT_EQ(m_sent.size(), 1u);
  EXPECT_EQ(Text(Base(m_sent[0]), "role_name"), "Cyd");
}

TEST(BILogSectionTest, BucketsAreLowerBoundsOfTheirSection) {
  struct Case {
    int value;
    int section;
    const char* head;
    const char* text;
  } cases[] = {
      {37, 5, "", "35"},
      {1500, 5, "", "1000"},
      {-3, 10, "ping", "ping_0"},
      {0, 5, "", "0"},
      {4, 5, "", "0"},
      {5, 5, "", "5"},
      {999, 5, "", "995"},
      {1000, 5, "", "1000"},
      {1999, 10, "fps", "fps_1990"},
      {INT_MIN, 10, "", "0"},
      {INT_MAX, INT_MAX, "", "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.section));
    EXPECT_EQ(BILog::CreateSectionString(c.value, c.section, c.head), c.text);
  }
}

// On the stepped clock: a heartbeat and a performance sample each time more than 10 s have passed,
// the performance record (both histograms) each time more than 60 s have passed since the last.
TEST_F(BILogEventsTest, TheTickSendsHeartbeatsEveryTenSecondsAndPerformanceEverySixty) {
  BILog::qvid = "q-3";
  BILog::heartBeatPanelList = {"p_loginPanel", "p_citymainPanel"};
  BILog::tickSources.Fill({[] { return 37.9f; }, [] { return 123; },
                           [] {
                             return std::vector<std::string>{"p_x", "p_citymainPanel"};
                           }});
  for (int frame = 0; frame < 520; ++frame) {  // 130 s in frames of 0.25 s
    Step(0.25);
    BILog::BILogTick();
  }
  // Heartbeats at 10.25 s, 20.5 s, ... 123 s; performance records at 61.5 s and 123 s.
  std::vector<std::string> performance;
  int heartbeats = 0;
  for (const auto& env : m_sent) {
    const std::string type = Text(env, "msg_type");
    if (type == "heartbeat") {
      ++heartbeats;
      EXPECT_EQ(Fields<cfg::PBBIHeartbeat>(env.at("payload")),
                R"(interface_id: "p_citymainPanel" detail: "0,0")");
    } else {
      ASSERT_EQ(type, "performance");
      performance.push_back(Fields<cfg::PBBIPerformance>(env.at("payload")));
    }
  }
  EXPECT_EQ(heartbeats, 12);
  const char* six = R"(ping: "{\"120\":6}" fps: "{\"35\":6}")";
  EXPECT_EQ(performance, (std::vector<std::string>{six, six}));
}

// Without an account id the tick sends nothing and forgets the guide step, its times and the
// samples gathered so far.
TEST_F(BILogEventsTest, TheTickWithoutAnAccountIdResetsItsState) {
  BILog::qvid = "q-4";
  BILog::BILogGuid(2, 5);
  StepFrames(45, 0.25);  // 11.25 s
  BILog::BILogTick();
  ASSERT_EQ(Types(), (std::vector<std::string>{"guid", "heartbeat"}));
  ASSERT_EQ(BILog::fpsDic.size(), 1u);

  BILog::qvid.clear();
  BILog::BILogTick();
  EXPECT_EQ(m_sent.size(), 2u);
  EXPECT_EQ(BILog::lastGuideGroup, 0u);
  EXPECT_EQ(BILog::lastGuideTask, 0u);
  EXPECT_EQ(BILog::lastHeartBeatTime, 0.0f);
  EXPECT_EQ(BILog::lastPerformanceRecordTime, 0.0f);
  EXPECT_EQ(BILog::lastPerformanceSentTime, 0.0f);
  EXPECT_TRUE(BILog::fpsDic.empty());
  EXPECT_TRUE(BILog::pingDic.empty());
}

TEST_F(BILogEventsTest, TheNetworkIsNamedByTheEnginesReachability) {
  using engine::NetworkReachability;
  struct Case {
    NetworkReachability reachability;
    const char* name;
  } cases[] = {{NetworkReachability::NotReachable, "none"},
               {NetworkReachability::ReachableViaCarrierDataNetwork, "carrier-data"},
               {NetworkReachability::ReachableViaLocalAreaNetwork, "wifi"},
               {static_cast<NetworkReachability>(9), "other"}};
  for (const Case& c : cases) {
    engine::Application::set_internetReachability(c.reachability);
    EXPECT_EQ(BILog::GetNetwork(), c.name);
  }
}

// The address is an IPv4 text of this machine's interfaces (loopback at least) or empty.
TEST(BILogDeviceTest, TheAddressIsAnIpv4TextOrEmpty) {
  const std::string ip = BILog::GetIP();
  if (ip.empty()) GTEST_SKIP() << "no IPv6 sockets or no IPv4 interface here";
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
}

TEST_F(BILogEventsTest, InitTakesTheSessionClockAndTheVersions) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  BILog::Init();
  EXPECT_TRUE(BILog::isInitialized);
  EXPECT_GE(std::stoll(BILog::getSid()), before);
  EXPECT_EQ(BILog::res_version, "0");  // no version record in this test
}

}  // namespace
}  // namespace platform
