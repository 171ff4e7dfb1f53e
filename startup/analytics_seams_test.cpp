// The analytics as the start-up composes it: the scripts' events reach the analytics service
// through LuaHelper, the login manager's analytics members reach the analytics log, and the push
// token the service delivered is what the scripts read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bi_base.h"
#include "app/lua_binder.h"
#include "app/util.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/game_object.h"
#include "net/net_managerto_lua.h"
#include "phone/firebase_sdk.h"
#include "platform/bi_log.h"
#include "platform/firebase_manager.h"
#include "schema/proto/analytics_records.pb.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

using phone::FirebaseSdk;

class AnalyticsSeamsTest : public StartupTest {
 protected:
  AnalyticsSeamsTest() : m_state(&m_loader) {
    InstallSeams();
    LuaBinder::Bind(m_state);
    m_state.Start();
    m_login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
    bridge::Push(m_state.L(), m_login);
    lua_setglobal(m_state.L(), "login");
    BIBase::Init(
        "1.0", "7",
        [this](int, const std::string&, const BIBase::Map& envelope) {
          m_sent.push_back(envelope);
        },
        6);
  }
  ~AnalyticsSeamsTest() override {
    engine::Object::DestroyImmediate(m_login->gameObject());
    if (platform::FirebaseManager::HasInstance()) platform::FirebaseManager::ReleaseSingle();
  }
  void Run(const std::string& chunk) { ASSERT_TRUE(testing_support::LuaRun(m_state.L(), chunk)); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  // Starts the analytics service with the profile's token and waits for the token.
  void StartService() {
    engine::ApplicationFacts facts = engine::Application::facts();
    facts.settings["Firebase"] = {{"Token", "push-token-abcdef123"}};
    engine::Application::Configure(facts);
    platform::FirebaseManager::Instance();
    ASSERT_TRUE(StepFramesUntil([] { return !platform::FirebaseManager::MsgToken.empty(); }, 120));
  }

  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state;
  net::NetManagertoLua* m_login = nullptr;
  std::vector<BIBase::Map> m_sent;
};

// The script's table becomes text parameters (numbers and booleans as Lua writes them); an entry
// without a text form is left out with a warning. The level-up goes to the attribution hook,
// which sends nothing in this client.
TEST_F(AnalyticsSeamsTest, ScriptEventsReachTheAnalyticsServiceAsTexts) {
  StartService();
  Run("LuaFramework.LuaHelper.TraceEvent('buy', {item = 'chips', count = 3, rate = 2.5,"
      " vip = true, [7] = 'seven', nested = {}})\n"
      "LuaFramework.LuaHelper.TraceEvent('bare', nil)\n"
      "LuaFramework.LuaHelper.TraceLevelUpEvent(12)");
  const auto& events = FirebaseSdk::loggedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "buy");
  EXPECT_EQ(
      events[0].parameters,
      (FirebaseSdk::Parameters{
          {"7", "seven"}, {"count", "3"}, {"item", "chips"}, {"rate", "2.5"}, {"vip", "true"}}));
  EXPECT_EQ(log().Count(engine::LogType::Warning, "TraceEvent: an entry"), 1);
  EXPECT_EQ(events[1].name, "bare");
  EXPECT_TRUE(events[1].parameters.empty());
}

// The login manager's analytics members go to the analytics log (records through the envelope);
// its token member reads the service's token, which no log line shows.
TEST_F(AnalyticsSeamsTest, LoginManagerMembersLogRecordsAndReadTheToken) {
  StartService();
  Util::InitRoleInfo("q-9", "r-9", "Dee", 2, 30);
  Run("login:BILogGuid(4, 8)\n"
      "login:BILogPlot(6, false)\n"
      "login:BILogMapTaskClick(2, 'c-1', 0, {})\n"
      "login:BILogNaming('Eve', 1, 'taken')\n"
      "login:BIPushMessage('news', 't', 's', 'c')\n"
      "ok = login:SetLoginProcessBI('enter', '')\n"
      "token = login:FirebaseToken()");
  std::vector<std::string> types;
  for (const auto& env : m_sent) types.push_back(std::any_cast<std::string>(env.at("msg_type")));
  EXPECT_EQ(types, (std::vector<std::string>{"guid", "plot", "map_task", "naming", "push_message",
                                             "login_process"}));
  const auto& base = std::any_cast<const BIBase::Map&>(m_sent.front().at("base"));
  EXPECT_EQ(std::any_cast<std::string>(base.at("role_id")), "r-9");
  EXPECT_EQ(std::any_cast<std::string>(base.at("qvid")), "q-9");
  EXPECT_EQ(platform::BILog::lastGuideTask, 8u);
  EXPECT_EQ(Eval("ok"), "true");
  EXPECT_EQ(Eval("token"), "push-token-abcdef123");
  EXPECT_EQ(log().Count("push-token-abcdef123"), 0);
}

}  // namespace
}  // namespace app
