#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/atlas_load_manager.h"
#include "app/clip_bord_util.h"
#include "app/http_request_manager.h"
#include "app/local_database_manager.h"
#include "app/pb_conf_err_code.h"
#include "app/poker_table_focus_state_mgr.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "app/routine_helper.h"
#include "app/spy_manager.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/gui_utility.h"
#include "engine/player_prefs.h"
#include "engine/scene_manager.h"
#include "engine/sprite_atlas.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ---- LocalDatabaseManager ----

class LocalDatabaseTest : public testing_support::EngineTest {
 protected:
  LocalDatabaseTest() { engine::PlayerPrefs::Open(dir.str()); }
  ~LocalDatabaseTest() override { engine::PlayerPrefs::Close(); }
  testing_support::TempDir dir{"small_services"};
};

TEST_F(LocalDatabaseTest, ValuesRoundTripAndSurviveReopening) {
  LocalDatabaseManager::SetStringDatabase("LAST_LOGIN_IP_PORT", "127.0.0.1:9000");
  LocalDatabaseManager::SetIntDatabase("MusicVolume", 7);
  LocalDatabaseManager::SetBoolDatabase("MusicEnable", true);
  LocalDatabaseManager::SetBoolDatabase("SFXEnable", false);

  // Every write saved the store: a reopened store has the values.
  engine::PlayerPrefs::Close();
  engine::PlayerPrefs::Open(dir.str());

  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("LAST_LOGIN_IP_PORT"), "127.0.0.1:9000");
  std::string text;
  LocalDatabaseManager::GetStringDatabase("LAST_LOGIN_IP_PORT", text);
  EXPECT_EQ(text, "127.0.0.1:9000");
  int number = -1;
  LocalDatabaseManager::GetIntDatabase("MusicVolume", number);
  EXPECT_EQ(number, 7);
  bool flag = false;
  LocalDatabaseManager::GetBoolDatabase("MusicEnable", flag);
  EXPECT_TRUE(flag);
  LocalDatabaseManager::GetBoolDatabase("SFXEnable", flag);
  EXPECT_FALSE(flag);
  // A stored boolean read as an integer is 1 or 0.
  LocalDatabaseManager::GetIntDatabase("MusicEnable", number);
  EXPECT_EQ(number, 1);
  LocalDatabaseManager::GetIntDatabase("SFXEnable", number);
  EXPECT_EQ(number, 0);
}

TEST_F(LocalDatabaseTest, EmptyAndAbsentKeysGiveDefaults) {
  LocalDatabaseManager::SetIntDatabase("", 5);
  LocalDatabaseManager::SetStringDatabase("", "x");
  LocalDatabaseManager::SetBoolDatabase("", true);
  EXPECT_FALSE(LocalDatabaseManager::ExistKey(""));

  int number = 99;
  LocalDatabaseManager::GetIntDatabase("", number);
  EXPECT_EQ(number, 0);
  number = 99;
  LocalDatabaseManager::GetIntDatabase("absent", number);
  EXPECT_EQ(number, 0);
  bool flag = true;
  LocalDatabaseManager::GetBoolDatabase("absent", flag);
  EXPECT_FALSE(flag);
  std::string text = "stale";
  LocalDatabaseManager::GetStringDatabase("", text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("absent"), "");
}

TEST_F(LocalDatabaseTest, DeleteKeyRemovesAndTheNextWriteSaves) {
  LocalDatabaseManager::SetStringDatabase("AppleUserId", "u1");
  EXPECT_TRUE(LocalDatabaseManager::ExistKey("AppleUserId"));
  LocalDatabaseManager::DeleteKey("AppleUserId");
  EXPECT_FALSE(LocalDatabaseManager::ExistKey("AppleUserId"));
  LocalDatabaseManager::SetIntDatabase("other", 1);
  engine::PlayerPrefs::Close();
  engine::PlayerPrefs::Open(dir.str());
  EXPECT_FALSE(LocalDatabaseManager::ExistKey("AppleUserId"));
  EXPECT_TRUE(LocalDatabaseManager::ExistKey("other"));
}

// ---- SpyManager ----

class SpyManagerTest : public ::testing::Test {
 protected:
  void Write(std::string_view xml) { std::ofstream(dir / "spy.xml") << xml; }
  void Init() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = dir.str();
    engine::Application::Configure(facts);
    ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android);  // local folder: persistent
    spy().Init();
    ResourcesPath::Reset();
    ResourcesSetting::Reset();
    engine::Application::Reset();
  }
  static SpyManager& spy() { return *SpyManager::GetInstance(); }
  testing_support::TempDir dir{"small_services"};
};

TEST_F(SpyManagerTest, ReadsParamElementsFirstKeyWins) {
  Write(R"(<?xml version="1.0"?>
<root>
  <param key="bloom_effect" value="1"/>
  <group><param key="dof_effect" value="true"/></group>
  <param key="bloom_effect" value="0"/>
  <other key="ignored" value="1"/>
  <param/>
</root>)");
  Init();
  ASSERT_TRUE(spy().spyDic.has_value());
  EXPECT_EQ(spy().spyDic->size(), 2u);
  EXPECT_TRUE(spy().IsTrue("bloom_effect"));
  EXPECT_EQ(spy().GetValue("dof_effect"), "true");
  EXPECT_FALSE(spy().IsTrue("dof_effect"));  // only "1" is true
  EXPECT_FALSE(spy().IsTrue("ignored"));
  EXPECT_EQ(spy().GetValue("missing"), "");
}

TEST_F(SpyManagerTest, MissingOrBrokenFilesGiveEmptyOrPartialTables) {
  Init();  // no file
  ASSERT_TRUE(spy().spyDic.has_value());
  EXPECT_TRUE(spy().spyDic->empty());

  Write("<root><param key=\"a\" value=\"1\"/><param key=\"b\" value=\"1\"/><param key=");
  Init();
  EXPECT_TRUE(spy().IsTrue("a"));
  EXPECT_TRUE(spy().IsTrue("b"));

  Write("\x01\x02 not xml at all");
  Init();
  EXPECT_TRUE(spy().spyDic->empty());
  EXPECT_FALSE(spy().IsTrue("a"));  // a new Init starts a fresh table
}

// ---- HttpRequestManager ----

class HttpRequestManagerTest : public testing_support::EngineTest {
 protected:
  HttpRequestManagerTest() {
    httplib::Server& server = m_server.routes();
    server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"code\":0}", "application/json");
    });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "text/plain");
    });
    // The picture is made here, on the main thread: engine objects are not made on the server's.
    engine::Texture2D texture(3, 2);
    texture.SetPixel(1, 1, {255, 0, 0, 255});
    std::vector<std::uint8_t> png = texture.EncodeToPNG();
    server.Get("/icon.png", [png = std::string(png.begin(), png.end())](const httplib::Request&,
                                                                        httplib::Response& res) {
      res.set_content(png, "image/png");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    // Called once the answer is written: the query value "n" of every answered request.
    server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      std::lock_guard lock(mutex);
      answered.push_back(req.get_param_value("n"));
    });
    m_server.Start();
  }
  // The logger above uses the members below: stop the server before they go.
  ~HttpRequestManagerTest() override { m_server.Stop(); }
  std::string Url(std::string_view path) const { return m_server.Url(path); }

  testing_support::LoopbackServer m_server;
  bool Answered(const std::string& n) {
    std::lock_guard lock(mutex);
    return std::find(answered.begin(), answered.end(), n) != answered.end();
  }

  std::mutex mutex;
  std::vector<std::string> answered;
};

TEST_F(HttpRequestManagerTest, GetAndJsonCallBackAsDocumented) {
  struct Case {
    std::string path;
    bool json;
    std::optional<std::string> expected;  // none: no callback at all
  };
  const Case cases[] = {
      {"/text", false, "{\"code\":0}"},
      {"/empty", false, std::nullopt},
      {"/missing", false, std::nullopt},
      {"/text", true, "{\"code\":0}"},
      {"/empty", true, ""},
      {"/missing", true, "not here"},  // an error answer's body, for the scripts to read
  };
  // "No callback" is checked after a real round trip, not after a guessed wait: once the server
  // has written the answer (without delay: TCP_NODELAY), a second request is sent; its answer
  // reaches the frame loop after the first one's.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.json ? " json" : " get"));
    std::string mark = std::to_string(++n);
    std::string url = Url(c.path) + "?n=" + mark;
    std::vector<std::string> answers;
    auto record = [&answers](const std::string& text) { answers.push_back(text); };
    HttpRequestManager* mgr = HttpRequestManager::instance();
    EXPECT_TRUE(c.json ? mgr->StartRequestJson(url, record) : mgr->StartRequestGet(url, record));
    EXPECT_TRUE(answers.empty());  // never at once
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Answered(mark) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    bool sentinel = false;
    mgr->StartRequestJson(Url("/text"), [&](const std::string&) { sentinel = true; });
    ASSERT_TRUE(StepUntil([&] { return sentinel; }));
    StepFrames(2);
    if (c.expected) {
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0], *c.expected);
    } else {
      EXPECT_TRUE(answers.empty());
    }
  }
}

TEST_F(HttpRequestManagerTest, IconCallsBackWithTheDecodedPictureOrNull) {
  struct Case {
    std::string path;
    bool picture;
  };
  const Case cases[] = {{"/icon.png", true}, {"/text", false}, {"/missing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string url = Url(c.path);
    bool called = false;
    std::unique_ptr<engine::Texture2D> got;
    std::string gotUrl;
    HttpRequestManager::instance()->StartRequestIcon(
        url, [&](std::unique_ptr<engine::Texture2D> texture, const std::string& address) {
          called = true;
          got = std::move(texture);
          gotUrl = address;
        });
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_EQ(gotUrl, url);
    ASSERT_EQ(got != nullptr, c.picture);
    if (got) {
      EXPECT_EQ(got->width(), 3);
      EXPECT_EQ(got->height(), 2);
      EXPECT_EQ(got->GetPixel(1, 1), (engine::Color32{255, 0, 0, 255}));
    }
  }
}

TEST_F(HttpRequestManagerTest, UnreachableServerJsonCallsBackEmpty) {
  std::vector<std::string> answers;
  HttpRequestManager::instance()->StartRequestJson(
      "http://127.0.0.1:1/none", [&](const std::string& text) { answers.push_back(text); });
  bool gotNothing = true;
  HttpRequestManager::instance()->StartRequestGet("http://127.0.0.1:1/none",
                                                  [&](const std::string&) { gotNothing = false; });
  ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
  StepFrames(2);
  EXPECT_EQ(answers, std::vector<std::string>{""});
  EXPECT_TRUE(gotNothing);
}

// ---- components ----

class ComponentServicesTest : public testing_support::EngineTest {};

TEST_F(ComponentServicesTest, PokerTableForwardsPauseAndClearsBgCountOnDestroy) {
  std::vector<std::pair<std::string, bool>> calls;
  PokerTableFocusStateMgr::callLuaFunc.Fill(
      [&](std::string_view fn, bool flag) { calls.emplace_back(std::string(fn), flag); });
  auto* table = engine::GameObject::Create("table")->AddComponent<PokerTableFocusStateMgr>();
  PokerTableFocusStateMgr::BgCount = 3;
  engine().Pause(true);
  engine().Pause(false);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(std::string("p_PokerDeskCtrl.OnApplicationPause"), true));
  EXPECT_EQ(calls[1].second, false);
  EXPECT_EQ(PokerTableFocusStateMgr::BgCount, 3);

  engine::Object::Destroy(table->gameObject());
  Step();
  EXPECT_EQ(PokerTableFocusStateMgr::BgCount, 0);

  // Without scripts nothing is called and nothing fails.
  PokerTableFocusStateMgr::callLuaFunc.Reset();
  engine::GameObject::Create("table2")->AddComponent<PokerTableFocusStateMgr>();
  engine().Pause(true);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ComponentServicesTest, RoutineHelperHostsRoutinesAcrossSceneLoads) {
  engine::SceneManager::RegisterScene("Lobby", [] {});
  RoutineHelper* helper = RoutineHelper::Create("LogClientRoutines");
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->gameObject()->name(), "LogClientRoutines");
  int ticks = 0;
  auto tick = [](int* n) -> engine::Routine {
    for (;;) {
      ++*n;
      co_await engine::NextFrame{};
    }
  };
  helper->StartCoroutine(tick(&ticks));
  engine::SceneManager::LoadScene("Lobby", engine::LoadSceneMode::Single);
  StepFrames(3);
  engine::Handle<RoutineHelper> kept(helper);
  ASSERT_TRUE(kept);
  EXPECT_EQ(ticks, 4);
}

// The host's own atlas hook does nothing: its set-up subscribes nothing, its request answers
// nothing, so the engine's requests stay with the UI resource loader.
class AtlasHookTest : public testing_support::EngineTest {};

TEST_F(AtlasHookTest, TheHookDoesNothing) {
  AtlasLoadManager::ResetForTesting();
  engine::SpriteAtlasManager::ResetForTesting();
  AtlasLoadManager* mgr = AtlasLoadManager::Instance();
  ASSERT_NE(mgr, nullptr);
  mgr->Init();
  int calls = 0;
  mgr->OnAtlasRequested("common", [&](engine::SpriteAtlas*) { ++calls; });
  EXPECT_EQ(calls, 0);
  int requests = 0;
  const int id = engine::SpriteAtlasManager::atlasRequested().Add(
      [&](const std::string&, const engine::AtlasBind&) { ++requests; });
  EXPECT_EQ(engine::SpriteAtlasManager::GetSprite("common", "ok"), nullptr);
  EXPECT_EQ(requests, 1) << "only the test's own handler hears it";
  EXPECT_EQ(engine::SpriteAtlasManager::atlasRequested().count(), 1);
  engine::SpriteAtlasManager::atlasRequested().Remove(id);
  mgr->Release();
}

// ---- plain values ----

TEST(SmallValues, ErrCodeTextAndClipboard) {
  PBConfErrCode row;
  row.set_id(-10009);
  row.set_output("back to login");
  row.set_type(2);
  EXPECT_EQ(row.ToString(), "[PBConfErrCode]{id:-10009, output:back to login, type:2}");
  EXPECT_EQ(PBConfErrCode().ToString(), "[PBConfErrCode]{id:0, output:, type:0}");

  ClipBordUtil::set_ClipBoard("room 1234");
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "room 1234");
  engine::GUIUtility::set_systemCopyBuffer("from engine");
  EXPECT_EQ(ClipBordUtil::ClipBoard(), "from engine");
}

}  // namespace
}  // namespace app
