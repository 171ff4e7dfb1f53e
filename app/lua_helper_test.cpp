#include "app/lua_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/engine_bindings.h"
#include "app/localization_assistant.h"
#include "app/lua_helper_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/legacy_animation.h"
#include "engine/transform.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

using engine::LogType;
using testing_support::LuaEval;
using testing_support::LuaRun;

// A configuration store in memory: rows by key, each with its type name and bytes.
struct FakeConfig {
  std::map<std::string, LuaConfigData> xml, isheet, ssheet, codes;
  std::vector<std::string> dropped;

  static std::optional<std::string> Find(const std::map<std::string, LuaConfigData>& m,
                                         const std::string& key, std::string* type) {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    *type = it->second.type;
    return it->second.bytes;
  }
  LuaHelperConfigSource Source() {
    return {
        [this](std::string_view n, std::string* t) { return Find(xml, std::string(n), t); },
        [this](std::uint32_t id, std::string* t) { return Find(isheet, std::to_string(id), t); },
        [this](std::string_view lang, std::string_view key, std::string* t) {
          return Find(ssheet, std::string(lang) + "/" + std::string(key), t);
        },
        [this](std::int32_t code, std::string* t) { return Find(codes, std::to_string(code), t); },
        [this](std::string_view block) { dropped.emplace_back(block); }};
  }
};

class LuaHelperTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    foundation::LogManager::ResetForTesting();
    LocalizationAssistant::ResetForTesting();
    ClientEventManager::ResetForTesting();
    LuaHelper::configSource.Fill(m_config.Source());
    m_state = std::make_unique<bridge::LuaState>();
    bridge::Binder b(*m_state);
    b.BeginModule("Engine");
    RegisterEngineAnimation(b);
    b.EndModule();
    b.BeginModule("LuaFramework");
    RegisterLuaHelper(b, {});
    b.EndModule();
    m_state->Start();
  }
  void TearDown() override { m_state.reset(); }
  lua_State* L() { return m_state->L(); }

  FakeConfig m_config;
  std::unique_ptr<bridge::LuaState> m_state;
};

// Each read hands the scripts the type name and the bytes (zero bytes included); a miss gives two
// empty texts.
TEST_F(LuaHelperTest, ConfigurationReadsGiveTypeNameAndBytes) {
  const std::string bytes("\x08\x01\x00\x12\x02hi", 7);
  m_config.xml["panel_config"] = {"Velotra.Common.Config.PBPanelConfig", bytes};
  m_config.isheet["1001"] = {"Velotra.Common.Config.PBItem", "\x08\x07"};
  m_config.codes["-5"] = {"Velotra.Common.Config.PBMessageCode", "\x10\x05"};
  struct Case {
    std::string call, type, bytes;
  };
  const Case cases[] = {
      {"LuaFramework.LuaHelper.GetXMLData('panel_config')", "Velotra.Common.Config.PBPanelConfig",
       bytes},
      {"LuaFramework.LuaHelper.GetXMLData('missing')", "", ""},
      {"LuaFramework.LuaHelper.GetISheetData(1001, false)", "Velotra.Common.Config.PBItem",
       "\x08\x07"},
      {"LuaFramework.LuaHelper.GetISheetData(1002, true)", "", ""},
      {"LuaFramework.LuaHelper.GetMessageCodeData(-5)", "Velotra.Common.Config.PBMessageCode",
       "\x10\x05"},
      {"LuaFramework.LuaHelper.GetSSheetData('k')", "", ""},  // no current language
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(LuaRun(L(), "t, b = " + c.call));
    EXPECT_EQ(LuaEval(L(), "t"), c.type);
    EXPECT_EQ(LuaEval(L(), "b"), c.bytes);
  }
  ASSERT_TRUE(LuaRun(L(), "LuaFramework.LuaHelper.RestSheetDataByBlockName('shop')"));
  EXPECT_EQ(m_config.dropped, std::vector<std::string>{"shop"});
}

TEST_F(LuaHelperTest, StringKeyedRowsFollowTheCurrentLanguage) {
  m_config.ssheet["English/title"] = {"Velotra.Common.Config.PBText", "en"};
  m_config.ssheet["Chinese/title"] = {"Velotra.Common.Config.PBText", "zh"};
  LocalizationAssistant& loc = *LocalizationAssistant::Instance();
  loc.AddLanguage("English", 1);
  loc.AddLanguage("Chinese", 2);
  loc.set_CurrentLanguage(1);
  EXPECT_EQ(LuaHelper::GetSSheetData("title").bytes, "en");
  loc.set_CurrentLanguage(2);
  EXPECT_EQ(LuaHelper::GetSSheetData("title").bytes, "zh");
  EXPECT_EQ(LuaHelper::GetSSheetData("other").type, "");
}

// The function gets the first data_Length bytes, never more than the buffer holds; the warning
// names the whole buffer's length.
TEST_F(LuaHelperTest, OnCallLuaFuncKeepsWithinTheBuffer) {
  struct Case {
    std::string length, got;
    int errors;
  };
  const Case cases[] = {
      {"3", "abc", 0}, {"6", "abcdef", 0}, {"0", "", 0}, {"64", "abcdef", 1}, {"-1", "", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    log().Clear();
    ASSERT_TRUE(LuaRun(L(), "got = nil; LuaFramework.LuaHelper.OnCallLuaFunc('abcdef', " +
                                c.length + ", function(s) got = s end)"));
    EXPECT_EQ(LuaEval(L(), "got"), c.got);
    EXPECT_EQ(log().Count(LogType::Warning, "OnCallLuaFunc length:>>6"), 1);
    EXPECT_EQ(log().Count(LogType::Error, "OnCallLuaFunc length out of range"), c.errors);
  }
  // Without a function only the warning is written.
  log().Clear();
  ASSERT_TRUE(LuaRun(L(), "LuaFramework.LuaHelper.OnCallLuaFunc('ab', 2, nil)"));
  EXPECT_EQ(log().Count(LogType::Warning, "OnCallLuaFunc length:>>2"), 1);
}

TEST_F(LuaHelperTest, JsonCallbackLogsThenCalls) {
  ASSERT_TRUE(
      LuaRun(L(), "LuaFramework.LuaHelper.OnJsonCallFunc('{\"a\":1}', function(s) got = s end)"));
  EXPECT_EQ(LuaEval(L(), "got"), "{\"a\":1}");
  EXPECT_EQ(log().Count(LogType::Warning, "OnJsonCallback data:>>{\"a\":1} lenght:>>7"), 1);
  // The length counts UTF-16 units: "é" is one, an emoji two.
  EXPECT_EQ(LuaHelper::JsonCallbackLine("\xC3\xA9\xF0\x9F\x98\x80"),
            "OnJsonCallback data:>>\xC3\xA9\xF0\x9F\x98\x80 lenght:>>3");
}

TEST_F(LuaHelperTest, PushAndPlatform) {
  int pushed = 0;
  ClientEventManager::instance()->RegisterEvent(
      4242, EventDelegate::FromCallable(
                this, nullptr, [&](ClientEvent&) { ++pushed; }, "test", "OnPush"));
  ASSERT_TRUE(
      LuaRun(L(), "LuaFramework.LuaHelper.Push(4242); p = LuaFramework.LuaHelper.GetPlatform()"));
  EXPECT_EQ(pushed, 1);
  EXPECT_EQ(LuaEval(L(), "p"), "2");
  EXPECT_EQ(LuaEval(L(), "tostring(LuaFramework.LuaHelper.GetType('No.Such.Type'))"), "nil");
}

// ResetAni leaves the object on the state's first frame, and it stays there over frames; the
// state itself is rewound and disabled while the other states stay stopped.
TEST_F(LuaHelperTest, ResetAniHoldsTheFirstFrame) {
  engine::GameObject* go = engine::GameObject::Create("door");
  auto* animation = go->AddComponent<engine::Animation>();
  auto open = std::make_shared<engine::AnimationClip>("open", 1.0f, false);
  open->SetLocalPositionCurve({{0, {3, 0, 0}}, {1, {9, 0, 0}}});
  animation->AddClip(open, "open");
  animation->AddClip(std::make_shared<engine::AnimationClip>("idle", 1.0f, true), "idle");
  ASSERT_TRUE(animation->Play("open"));
  StepFrames(30);
  ASSERT_GT(go->transform()->localPosition().x, 5);

  bridge::Push(L(), animation);
  lua_setglobal(L(), "door");
  ASSERT_TRUE(LuaRun(L(), "LuaFramework.LuaHelper.ResetAni(door, 'open')"));
  engine::AnimationState* state = animation->GetState("open");
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 3);
  EXPECT_FALSE(state->enabled);
  EXPECT_FLOAT_EQ(state->time, 0);
  EXPECT_FALSE(animation->isPlaying());
  StepFrames(60);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 3);
  EXPECT_FLOAT_EQ(state->time, 0);

  // An unknown state warns and moves nothing; nil does nothing.
  go->transform()->set_localPosition({7, 0, 0});
  ASSERT_TRUE(LuaRun(L(), "LuaFramework.LuaHelper.ResetAni(door, 'close')"));
  EXPECT_EQ(log().Count(LogType::Warning, "ResetAni: no animation state close"), 1);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 7);
  ASSERT_TRUE(LuaRun(L(), "LuaFramework.LuaHelper.ResetAni(nil, 'open')"));
}

TEST_F(LuaHelperTest, ProductIdsAddressLeavesOutPort80) {
  struct Case {
    int port;
    std::string url;
  };
  for (const Case& c :
       {Case{80, "https://pay.example/client/config?keys=cfg_pay_productIds"},
        Case{8080, "https://pay.example:8080/client/config?keys=cfg_pay_productIds"}}) {
    AppConst::SetHttpAddr("pay.example");
    AppConst::SetHttpPort(c.port);
    EXPECT_EQ(LuaHelper::ProductIdsCfgUrl(), c.url);
  }
}

// Only an answer holding data.cfg_pay_productIds reaches the scripts, as JSON text.
TEST_F(LuaHelperTest, ProductIdsAnswer) {
  std::vector<std::string> calls;
  LuaHelper::scriptCaller.Fill([&](std::string_view fn, const std::string& arg) {
    calls.push_back(std::string(fn) + " " + arg);
  });
  struct Case {
    std::string answer;
    std::string call;  // empty: Lua not called
    int warnings;
  };
  const Case cases[] = {
      {R"({"data":{"cfg_pay_productIds":{"b":["p2","p1"],"a":1}}})",
       R"(StoreManager.GetProductids {"b":["p2","p1"],"a":1})", 0},
      {R"({"data":{"other":1}})", "", 1},
      {R"({"code":0})", "", 1},
      {"{not json", "", 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    calls.clear();
    log().Clear();
    LuaHelper::OnProductIdsCfgReponse(c.answer);
    EXPECT_EQ(calls,
              c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    EXPECT_EQ(log().Count(LogType::Warning, "OnProductIdsCfgReponse"), c.warnings);
  }
}

}  // namespace
}  // namespace app
