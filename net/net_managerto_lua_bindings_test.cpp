#include "net/net_managerto_lua_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/engine_bindings.h"
#include "app/local_database_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"
#include "net/net_managerto_lua.h"
#include "schema/game_config_manager.h"
#include "schema/group_file_writer.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/hall_debug_messages.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace net {
namespace {

namespace cfg = Velotra::Common::Config;

// The login manager's script class on a Lua state of its own, with the manager on an object
// that has one child "Panel/Button".
class LoginServicesTest : public testing_support::EngineTest {
 protected:
  LoginServicesTest() {
    {
      bridge::Binder b(m_state);
      app::RegisterEngineObject(b);
      app::RegisterEngineGameObject(b);
      app::RegisterEngineComponent(b);
      app::RegisterEngineBehaviour(b);
      app::RegisterEngineMonoBehaviour(b);
      RegisterNetManagertoLua(b);
    }
    m_state.Start();
    engine::GameObject* root = engine::GameObject::Create("NetManagertoLua");
    m_button = engine::GameObject::Create("Button");
    engine::GameObject* panel = engine::GameObject::Create("Panel");
    panel->transform()->SetParent(root->transform());
    m_button->transform()->SetParent(panel->transform());
    m_login = root->AddComponent<NetManagertoLua>();
    bridge::Push(m_state.L(), m_login);
    lua_setglobal(m_state.L(), "login");
    Run("fired = {}; function onTimer(dt) fired[#fired + 1] = dt end");
  }
  ~LoginServicesTest() override { engine::Object::DestroyImmediate(m_login->gameObject()); }
  void Run(const std::string& chunk) { ASSERT_TRUE(testing_support::LuaRun(m_state.L(), chunk)); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  bridge::LuaState m_state;
  NetManagertoLua* m_login = nullptr;
  engine::GameObject* m_button = nullptr;
  testing_support::LogCapture m_log;
};

TEST_F(LoginServicesTest, DebugCommandsAreTheIntegerLedPiecesInOrder) {
  struct Case {
    const char* text;
    bool any;
    std::vector<std::pair<int, std::vector<std::string>>> cmds;
  };
  const Case cases[] = {
      {"1,a,b;;x,y;2", true, {{1, {"a", "b"}}, {2, {}}}},
      {"7,,z;", true, {{7, {"", "z"}}}},
      {"x;y,1;;", false, {}},
      {"", false, {}},
      {"-3,q", true, {{-3, {"q"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cfg::PBDebugCmdRequest pb;
    pb.add_debug_cmds()->set_op_type(99);  // replaced by a new request
    EXPECT_EQ(NetManagertoLua::ParseDebugCmd(c.text, pb), c.any);
    ASSERT_EQ(pb.debug_cmds_size(), static_cast<int>(c.cmds.size()));
    for (int i = 0; i < pb.debug_cmds_size(); ++i) {
      EXPECT_EQ(pb.debug_cmds(i).op_type(), c.cmds[i].first);
      EXPECT_EQ(std::vector<std::string>(pb.debug_cmds(i).parameters().begin(),
                                         pb.debug_cmds(i).parameters().end()),
                c.cmds[i].second);
    }
  }
  // From the scripts: the flag, then the encoded request.
  Run("ok, bytes = login:ParseDebugCmd('5,p')");
  EXPECT_EQ(Eval("ok"), "true");
  EXPECT_EQ(Eval("#bytes"), "7");  // debug_cmds {op_type 5, parameters "p"}
}

TEST_F(LoginServicesTest, TimersFireOnceAfterTheirDelayUnlessCancelledAndIdsWrap) {
  Run("a = login:Vp_TimerIn(1.0, onTimer); b = login:Vp_TimerIn(0.5, onTimer)");
  EXPECT_EQ(Eval("a .. ' ' .. b"), "1 2");
  EXPECT_EQ(Eval("login:Vp_TimerIn(1.0, nil)"), "-1");
  Run("login:Vp_TimerCalcel(0); login:Vp_TimerCalcel(77); login:Vp_TimerCalcel(a)");
  StepFrames(8, 0.25);
  EXPECT_EQ(Eval("#fired .. ' ' .. tostring(fired[1])"), "1 0.5");

  m_login->SetVpTimerIdForTesting(2147483647);
  EXPECT_EQ(Eval("login:Vp_TimerIn(0.25, onTimer)"), "1");
  StepFrames(4, 0.25);
  EXPECT_EQ(Eval("#fired"), "2");
}

TEST_F(LoginServicesTest, SceneObjectsAreListedOnceAndAddressedByIndex) {
  EXPECT_EQ(m_login->AddSceneObjectByName("Panel/Button"), 0);
  EXPECT_EQ(m_login->AddSceneObject(m_button), 0) << "already listed";
  EXPECT_EQ(m_login->AddSceneObjectByName("Panel/Missing"), -1);
  EXPECT_EQ(m_login->AddSceneObject(nullptr), -1);
  EXPECT_EQ(Eval("login:GetSceneObjectById(0).name"), "Button");
  EXPECT_EQ(Eval("login:GetSceneObjectById(1)"), "nil") << "an id equal to the length";
  EXPECT_EQ(Eval("login:GetSceneObjectById(-1)"), "nil");
  Run("login:ClearAllSceneObject()");
  EXPECT_EQ(Eval("login:GetSceneObjectById(0)"), "nil");
}

TEST_F(LoginServicesTest, SmallAnswersOfTheScriptServices) {
  EXPECT_EQ(Eval("login:GetAgeMode()"), "1");
  EXPECT_EQ(Eval("login:IsAdultMode()"), "false");
  EXPECT_EQ(m_log.Count("[NetManagertoLua] AgeGateManager.Instance is null!"), 2);
  Run("x, y, z = login:GetDebugConfig()");
  EXPECT_EQ(Eval("tostring(x) .. tostring(y) .. tostring(z)"), "truefalsefalse");
  EXPECT_EQ(Eval("login:GetStringFormat('{0} has {1}; {2}', {'Ann', '3'})"), "Ann has 3; {2}");
  EXPECT_EQ(Eval("login:GetStringFormat('{0}', nil)"), "{0}");

  // The address and port change together or not at all.
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {{"10.0.0.5:7000", "10.0.0.5", 7000},
                        {"10.0.0.6:70x0", "10.0.0.5", 7000},
                        {"10.0.0.7", "10.0.0.5", 7000},
                        {"a:b:1", "10.0.0.5", 7000},
                        {"10.0.0.8:99999", "10.0.0.5", 7000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Run(std::string("login:SetServerAddrIp('") + c.text + "')");
    EXPECT_EQ(app::AppConst::ServerAddr(), c.host);
    EXPECT_EQ(app::AppConst::ServerPort(), c.port);
  }
}

// The services that forward to the layers above reach the start-up's hooks with the scripts'
// arguments, and do nothing without them; the language switch refuses a name that is no
// language.
TEST_F(LoginServicesTest, ForwardingServicesReachTheirHooks) {
  const char* calls =
      "login:CheatDragonMin(); login:RestartApp(); "
      "r = login:RegisterWidgetActiveNotice(7, 'Panel/Button'); "
      "login:UnregisterWidgetActiveNotice(7, 'Panel/Button'); "
      "login:RegisterImageGrayNotice('Panel/Image'); login:UnregisterImageGrayNotice('Panel/I')";
  Run(calls);  // no hooks
  EXPECT_EQ(Eval("r"), "false");

  std::vector<std::string> heard;
  NetManagertoLua::Services s;
  s.toggleDebug = [&] { heard.push_back("debug"); };
  s.restartApp = [&] { heard.push_back("restart"); };
  s.registerWidgetActiveNotice = [&](unsigned id, const std::string& path) {
    heard.push_back("widget+ " + std::to_string(id) + " " + path);
    return true;
  };
  s.unregisterWidgetActiveNotice = [&](unsigned id, const std::string& path) {
    heard.push_back("widget- " + std::to_string(id) + " " + path);
  };
  s.registerImageGrayNotice = [&](const std::string& path) { heard.push_back("gray+ " + path); };
  s.unregisterImageGrayNotice = [&](const std::string& path) { heard.push_back("gray- " + path); };
  NetManagertoLua::services.Fill(std::move(s));
  Run(calls);
  NetManagertoLua::services.Reset();
  EXPECT_EQ(Eval("r"), "true");
  EXPECT_EQ(heard, (std::vector<std::string>{"debug", "restart", "widget+ 7 Panel/Button",
                                             "widget- 7 Panel/Button", "gray+ Panel/Image",
                                             "gray- Panel/I"}));

  // Without a log manager no level counts as enabled.
  Run("a, b, c, d = login:GetLogSetting()");
  EXPECT_EQ(Eval("tostring(a) .. tostring(b) .. tostring(c) .. tostring(d)"),
            "falsefalsefalsefalse");
  // A language the localization does not hold (there is none here) is not switched to; a name
  // the enumeration lacks is the script's error.
  EXPECT_EQ(Eval("login:SetCurrentLanguage('Chinese')"), "false");
  EXPECT_NE(testing_support::LuaError(m_state, "login:SetCurrentLanguage('chinese')")
                .find("no language chinese in ELanguage"),
            std::string::npos);
}

// The questionnaire marks every row up to the asked id as reached, under the analytics account
// id, and opens the asked row's address with that id in it; an id no row has opens nothing.
TEST_F(LoginServicesTest, LoadLevelHandsTheProgressToItsLatestFunctionAsAFraction) {
  app::ClientEventManager::ResetForTesting();                // a bus of this engine
  engine::Object::DontDestroyOnLoad(m_login->gameObject());  // it outlives the scene load below
  std::vector<std::string> loads;
  bool portrait = true;
  NetManagertoLua::Services s;
  s.loadGame = [&loads](const std::string& name) { loads.push_back(name); };
  s.setPortrait = [&portrait](bool flag) { portrait = flag; };
  s.getPortrait = [&portrait] { return portrait; };
  s.gameSceneName = [&portrait] { return portrait ? "Portrait_Game" : "Landscape_Game"; };
  NetManagertoLua::services.Fill(std::move(s));
  auto push = [](int percent) {
    app::ClientEventHelper::PushEvent(login_event::kLoadingProgress,
                                      {std::any(percent), std::any(std::string("City"))});
  };

  Run("got = {}; login:LoadLevel('City', function(p) got[#got + 1] = p end)");
  for (int percent : {0, 1, 50, 100}) push(percent);
  EXPECT_EQ(Eval("#got"), "4");
  EXPECT_EQ(Eval("got[1]"), "0");
  EXPECT_NEAR(testing_support::LuaNumber(m_state.L(), "got[2]"), 0.01, 1e-6);
  EXPECT_EQ(Eval("got[3]"), "0.5");
  EXPECT_EQ(Eval("got[4]"), "1");

  // A second load keeps one registration and calls only the newer function.
  Run("second = {}; login:LoadLevel('Arena', function(p) second[#second + 1] = p end)");
  push(100);
  EXPECT_EQ(Eval("#got .. ' ' .. #second .. ' ' .. second[1]"), "4 1 1");
  EXPECT_EQ(loads, (std::vector<std::string>{"City", "Arena"}));

  // The orientation and the game scene it names.
  EXPECT_EQ(Eval("login:GetPortrait()"), "true");
  Run("login:SetPortrait(false)");
  EXPECT_FALSE(portrait);
  EXPECT_EQ(Eval("login:GetPortrait()"), "false");
  engine::SceneManager::RegisterScene("Landscape_Game", [] {});
  Run("login:LauncherGameScene()");
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Landscape_Game");

  // A manager that is gone hears no more progress.
  engine::GameObject* kept = engine::GameObject::Create("kept");
  NetManagertoLua* other = kept->AddComponent<NetManagertoLua>();
  bridge::Push(m_state.L(), other);
  lua_setglobal(m_state.L(), "other");
  Run("third = {}; other:LoadLevel('Docks', function(p) third[#third + 1] = p end)");
  push(100);
  EXPECT_EQ(Eval("#second .. ' ' .. #third"), "2 1");
  engine::Object::DestroyImmediate(kept);
  push(100);
  EXPECT_EQ(Eval("#second .. ' ' .. #third"), "3 1");
  NetManagertoLua::services.Reset();
  EXPECT_EQ(Eval("login:GetPortrait()"), "true");  // without the screen utilities
}

TEST_F(LoginServicesTest, TheQuestionnaireMarksTheRowsUpToItsIdAndOpensItsOwn) {
  testing_support::TempDir dir;
  engine::ApplicationFacts facts = engine::Application::facts();
  facts.dataPath = (dir.path() / "app").string();
  engine::Application::Configure(facts);
  app::ResourcesSetting::TempLoaderType = app::ELoaderType::LoaderType_Local;
  std::filesystem::create_directories(dir.path() / "conf/data_dat");
  std::filesystem::create_directories(dir.path() / "app");
  schema::GameConfigManager::ResetForTesting();
  cfg::PBQuestionnaire doc;
  for (int id : {1, 2, 3}) {
    cfg::PBQuestionnaireDetail* row = doc.add_infos();
    row->set_id(id);
    row->set_url("https://survey.example/q" + std::to_string(id) + "?u={0}");
  }
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir.path() / "conf/data_dat" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  write("xml_group.dat", schema::WriteDocumentGroup(
                             "xml_group.dat", {{0, "questionnaire", 0, doc.SerializeAsString()}},
                             {"Velotra.Common.Config.PBQuestionnaire"}));
  for (const char* sheets : {"xmlsheet_group.dat", "xmlsheet_English.dat"})
    write(sheets, schema::WriteTableGroup(sheets, {}, {}));
  const engine::Status loaded =
      schema::GameConfigManager::Instance()->InitFromFile({"xml_group.dat"}, {}, "English");
  ASSERT_TRUE(loaded.ok()) << loaded.message();

  struct Case {
    int urlId;
    std::vector<int> reached;
    std::vector<std::string> opened;
  } cases[] = {
      {2, {1, 2}, {"https://survey.example/q2?u=qv-7"}},
      {9, {1, 2, 3}, {}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.urlId);
    engine::PlayerPrefs::DeleteAll();
    std::vector<std::string> opened;
    NetManagertoLua::Services s;
    s.analyticsQvid = [] { return std::string("qv-7"); };
    s.showWebView = [&](const std::string& url, bool hidden, const std::string& colour) {
      EXPECT_FALSE(hidden);
      EXPECT_EQ(colour, "#FFFFFF");
      opened.push_back(url);
    };
    NetManagertoLua::services.Fill(std::move(s));
    Run("login:ShowWebView(" + std::to_string(c.urlId) + ")");
    NetManagertoLua::services.Reset();
    for (int id : {1, 2, 3}) {
      int value = 0;
      app::LocalDatabaseManager::GetIntDatabase("qv-7:" + std::to_string(id), value);
      const bool reached = std::find(c.reached.begin(), c.reached.end(), id) != c.reached.end();
      EXPECT_EQ(value, reached ? 1 : 0) << id;
    }
    EXPECT_EQ(opened, c.opened);
  }
  schema::GameConfigManager::Instance()->UnloadAll();
}

// The analytics members reach the start-up's seams with the script's arguments (the reward list
// of a map-task click is dropped, a missing login-process detail is empty); the token is read
// through its seam and empty without one; ToggleLog mutes the engine log and unmutes it again.
TEST_F(LoginServicesTest, AnalyticsMembersReachTheirSeams) {
  std::vector<std::string> heard;
  NetManagertoLua::Services s;
  s.biLogGuid = [&](std::uint32_t g, std::uint32_t t) {
    heard.push_back("guid " + std::to_string(g) + " " + std::to_string(t));
  };
  s.biLogPlot = [&](int id, bool skip) {
    heard.push_back("plot " + std::to_string(id) + (skip ? " skip" : " next"));
  };
  s.biLogMapTaskClick = [&](std::uint32_t chapter, const std::string& task, std::uint32_t reward) {
    heard.push_back("map " + std::to_string(chapter) + " " + task + " " + std::to_string(reward));
  };
  s.biLogNaming = [&](const std::string& n, int g, const std::string& r) {
    heard.push_back("naming " + n + " " + std::to_string(g) + " " + r);
  };
  s.biPushMessage = [&](const std::string& type, const std::string& title, const std::string& sub,
                        const std::string& content) {
    heard.push_back("push " + type + " " + title + " " + sub + " " + content);
  };
  s.setLoginProcessBI = [&](const std::string& action, const std::string& detail) {
    heard.push_back("login " + action + " [" + detail + "]");
  };
  s.firebaseToken = [] { return std::string("tok-1"); };
  NetManagertoLua::services.Fill(std::move(s));
  Run("login:BILogGuid(3, 17)\n"
      "login:BILogPlot(42, true)\n"
      "login:BILogMapTaskClick(5, 9, 1, {101, 102})\n"
      "login:BILogNaming('Bo', 2, 'ok')\n"
      "login:BIPushMessage('daily', 'T', 'S', 'C')\n"
      "r1 = login:SetLoginProcessBI('start', 'd')\n"
      "r2 = login:SetLoginProcessBI('start')\n"
      "token = login:FirebaseToken()");
  NetManagertoLua::services.Reset();
  EXPECT_EQ(heard,
            (std::vector<std::string>{"guid 3 17", "plot 42 skip", "map 5 9 1", "naming Bo 2 ok",
                                      "push daily T S C", "login start [d]", "login start []"}));
  EXPECT_EQ(Eval("tostring(r1) .. tostring(r2)"), "truetrue");
  EXPECT_EQ(Eval("token"), "tok-1");
  EXPECT_EQ(Eval("login:FirebaseToken()"), "");  // no seam: no token

  Run("login:ToggleLog()");
  engine::Debug::Log("while muted");
  const bool muted = !engine::Debug::enabled();
  Run("login:ToggleLog()");
  EXPECT_TRUE(muted);
  EXPECT_TRUE(engine::Debug::enabled());
  EXPECT_EQ(m_log.Count("while muted"), 0);
}

}  // namespace
}  // namespace net
