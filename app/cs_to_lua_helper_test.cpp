#include "app/cs_to_lua_helper.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/timestamp.pb.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

using engine::LogType;

// A Lua host whose state exists (no start-up routine) with recording script functions.
class CsToLuaHelperTest : public testing_support::EngineTest {
 protected:
  CsToLuaHelperTest() {
    m_manager = engine::GameObject::Create("GameManager")->AddComponent<LuaManager>();
  }

  // Creates the state and defines recorders for every name.
  void StartState() {
    engine::ApplicationFacts facts;
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    AppConst::ApplyProfile();
    ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    ResourcesPath::Reset();
    RunRoutine(m_manager->InitStart(true));  // no Main.lua: the state stays without a looper
    m_manager->lua()->DoString(R"(
      calls = {}
      local function rec(name)
        return function(...)
          local parts = { name }
          for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
          calls[#calls + 1] = table.concat(parts, ' ')
        end
      end
      local function def(dotted)
        local t, last = _G, nil
        for part in dotted:gmatch('[^.]+') do
          if last then t[last] = t[last] or {}; t = t[last] end
          last = part
        end
        t[last] = rec(dotted)
      end
      for _, n in ipairs({ 'SetLoadUIPanelName', 'ShowPanel', 'p_LobbyCtrl.RequestAuthorizationSuccess',
        'LoginManager.AutoLogin', 'ClosePanel', 'p_TipsCtrl.MsgText', 'ErrorCodeHandle.ErrorHandle',
        'CountDownManager.StartCountDown', 'CountDownManager.StopTimer',
        'PushMessageDataManager.InitLocalPushMessage', 'Game.OnApplicationPause',
        'PlayerDataManager.CMSCallBack', 'PlayerDataManager.CMSNotice',
        'AccountManager.AccountDeleteNotice', 'CsToLuaManager.PushEvent' }) do def(n) end
      function PlayerDataManager.GetGroupId() return 'group-7' end
    )");
    log().Clear();
  }
  std::string Calls() {
    std::string out = testing_support::LuaEval(m_manager->lua()->L(), "table.concat(calls, '|')");
    m_manager->lua()->DoString("calls = {}");
    return out;
  }

  CsToLuaHelper& helper() { return *CsToLuaHelper::GetInstance(); }
  LuaManager* m_manager;
};

TEST_F(CsToLuaHelperTest, EachOperationCallsItsFunctionWithItsArguments) {
  StartState();
  bool pauseAllowed = true;
  int cancels = 0;
  CsToLuaHelper::host.Fill({nullptr, [&] { return pauseAllowed; }, [&] { ++cancels; }});
  struct Case {
    const char* name;
    std::function<void(CsToLuaHelper&)> call;
    const char* expected;
  };
  const Case cases[] = {
      {"SetLoadingparameter", [](auto& h) { h.SetLoadingparameter(3, "p_a", 2, "p_b"); },
       "SetLoadUIPanelName 3 p_a 2 p_b"},
      {"BackToLogin", [](auto& h) { h.BackToLogin(); }, "ShowPanel p_loginPanel"},
      {"RequestAuthorizationSuccess", [](auto& h) { h.RequestAuthorizationSuccess(); },
       "p_LobbyCtrl.RequestAuthorizationSuccess"},
      {"AutoLogin", [](auto& h) { h.AutoLogin(); }, "LoginManager.AutoLogin"},
      {"SetStartLuaUI", [](auto& h) { h.SetStartLuaUI("p_hallPanel"); }, "ShowPanel p_hallPanel"},
      {"CloseLuaUI", [](auto& h) { h.CloseLuaUI("p_waitPanel"); }, "ClosePanel p_waitPanel"},
      {"ShowLuaTip", [](auto& h) { h.ShowLuaTip("hello"); }, "p_TipsCtrl.MsgText hello"},
      {"ErrorCodeHandle", [](auto& h) { h.ErrorCodeHandle(-10009); },
       "ErrorCodeHandle.ErrorHandle -10009"},
      {"ServiceCountDown start", [](auto& h) { h.ServiceCountDown(100, 250); },
       "CountDownManager.StartCountDown 100 250"},
      {"ServiceCountDown stop", [](auto& h) { h.ServiceCountDown(0, 250); },
       "CountDownManager.StopTimer"},
      {"InitLocalPushMessage", [](auto& h) { h.InitLocalPushMessage("k1"); },
       "PushMessageDataManager.InitLocalPushMessage k1"},
      {"NotifyPause", [](auto& h) { h.NotifyPause(true); }, "Game.OnApplicationPause true"},
      {"CMSCallBack", [](auto& h) { h.CMSCallBack("m"); }, "PlayerDataManager.CMSCallBack m"},
      {"CMSNotice", [](auto& h) { h.CMSNotice(false); }, "PlayerDataManager.CMSNotice false"},
      {"AccountDeleteNotice", [](auto& h) { h.AccountDeleteNotice("gone"); },
       "AccountManager.AccountDeleteNotice gone"},
      {"PushEventToLua", [](auto& h) { h.PushEventToLua(100021); },
       "CsToLuaManager.PushEvent 100021"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(helper());
    EXPECT_EQ(Calls(), c.expected);
  }
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(helper().GetGroupId(), "group-7");
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);
  EXPECT_EQ(log().Count(LogType::Error, ""), 0);
}

TEST_F(CsToLuaHelperTest, APauseBeforeTheEndOfTheStartUpReachesNoScript) {
  StartState();
  bool setUp = false;
  CsToLuaHelper::host.Fill({nullptr, [&] { return setUp; }, nullptr});
  helper().NotifyPause(true);
  EXPECT_EQ(Calls(), "");
  setUp = true;
  helper().NotifyPause(false);
  EXPECT_EQ(Calls(), "Game.OnApplicationPause false");
}

TEST_F(CsToLuaHelperTest, WithoutAStateEveryOperationFindsNothing) {
  // The manager exists but has not started: nothing is called, GetGroupId is empty, AutoLogin
  // says so.
  helper().AutoLogin();
  EXPECT_EQ(log().Count(LogType::Log, "AutoLogin is null"), 1);
  EXPECT_EQ(helper().GetGroupId(), "");
  helper().ErrorCodeHandle(1);
  helper().ServiceCountDown(0, 0);
  helper().InitLocalPushMessage("k");
  // No manager at all.
  CsToLuaHelper::host.Fill({[]() -> LuaManager* { return nullptr; }, nullptr, nullptr});
  EXPECT_EQ(helper().GetGroupId(), "");
  helper().AutoLogin();
  EXPECT_EQ(log().Count(LogType::Log, "AutoLogin is null"), 2);
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);
}

TEST_F(CsToLuaHelperTest, MissingFunctionsAndOddResults) {
  StartState();
  m_manager->lua()->DoString(R"(
    LoginManager = nil
    function PlayerDataManager.GetGroupId() return nil end
  )");
  helper().AutoLogin();
  EXPECT_EQ(log().Count(LogType::Log, "AutoLogin is null"), 1);
  EXPECT_EQ(helper().GetGroupId(), "");
  m_manager->lua()->DoString("function PlayerDataManager.GetGroupId() return 42 end");
  EXPECT_EQ(helper().GetGroupId(), "42");
  m_manager->lua()->DoString("function PlayerDataManager.GetGroupId() error('no group') end");
  EXPECT_EQ(helper().GetGroupId(), "");
  EXPECT_EQ(log().Count(LogType::Error, "no group"), 1);
  EXPECT_EQ(m_manager->lua()->LuaGetTop(), 0);
}

// Messages built by the host reach the game-server connection's hand-over as (class name, bytes).
class SendPBToLuaTest : public ::testing::Test {
 protected:
  ~SendPBToLuaTest() override { engine::ResetSeams(); }
  struct Handed {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  void Record() {
    CsToLuaHelper::messageHandOver.Fill(
        [this](const std::string& name, std::vector<std::uint8_t> bytes) {
          m_handed.push_back({name, std::move(bytes)});
        });
  }
  CsToLuaHelper& helper() { return *CsToLuaHelper::GetInstance(); }
  std::vector<Handed> m_handed;
  testing_support::LogCapture m_log;
};

TEST_F(SendPBToLuaTest, HandsTheEncodedMessageToTheConnection) {
  Record();
  google::protobuf::Timestamp stamp;
  stamp.set_seconds(1700000000);
  stamp.set_nanos(5);
  helper().SendPBToLua(stamp, "PBPing");
  google::protobuf::Timestamp empty;
  helper().SendPBToLua(empty, "PBMsgEmpty");
  ASSERT_EQ(m_handed.size(), 2u);
  EXPECT_EQ(m_handed[0].name, "PBPing");
  google::protobuf::Timestamp back;
  ASSERT_TRUE(
      back.ParseFromArray(m_handed[0].bytes.data(), static_cast<int>(m_handed[0].bytes.size())));
  EXPECT_EQ(back.seconds(), 1700000000);
  EXPECT_EQ(back.nanos(), 5);
  EXPECT_EQ(m_handed[1].name, "PBMsgEmpty");
  EXPECT_TRUE(m_handed[1].bytes.empty());
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(SendPBToLuaTest, AMessageMissingRequiredFieldsGoesAsItIs) {
  Record();
  google::protobuf::UninterpretedOption::NamePart part;  // both fields required
  part.set_name_part("x");
  helper().SendPBToLua(part, "NamePart");
  ASSERT_EQ(m_handed.size(), 1u);
  EXPECT_EQ(m_handed[0].bytes, (std::vector<std::uint8_t>{0x0a, 0x01, 'x'}));
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(SendPBToLuaTest, WithoutAConnectionItWarnsAndHandsNothing) {
  google::protobuf::Timestamp stamp;
  helper().SendPBToLua(stamp, "PBPing");
  Record();
  CsToLuaHelper::messageHandOver.Reset();
  helper().SendPBToLua(stamp, "PBPing");
  EXPECT_TRUE(m_handed.empty());
  EXPECT_EQ(m_log.Count(LogType::Warning, "CsToLuaHelper.SendPBToLua( PBPing )"), 2);
}

}  // namespace
}  // namespace app
