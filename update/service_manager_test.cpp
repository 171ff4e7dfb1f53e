#include "update/service_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"
#include "update/system_language.h"
#include "update/ui_update_info_panel.h"
#include "update/update_codes.h"
#include "update/update_ui_control.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using engine::PlayerPrefs;
using EControlCode = UpdateControl::EControlCode;

constexpr const char* kResVersion =
    "<ResVersion><Major>1</Major><Minor>2</Minor><Resource>3</Resource></ResVersion>";

// A document for the packaged version 1.2 (application version 1002): data version 10020005,
// one step 10020003 -> 10020005, CDN version 7 from 10020003, and a download address.
constexpr const char* kControl = R"(<update_control version="12">
  <version_control>
    <available><version_info client_version="1002" is_force="0" data_version="10020005"
      data_addr="https://cdn.example/res"/></available>
    <resource_version><res_info from_version="10020003" to_version="10020005"/></resource_version>
    <cdn_version><res_info from_version="10020003" to_version="7"/></cdn_version>
  </version_control>
  <client_download><platform key="android" addr="https://store.example/app"/></client_download>
</update_control>)";

// The start-up's services against a scripted SDK POST, the packaged files of a temporary
// application folder and the update screen.
class ServiceManagerTest : public testing_support::EngineTest {
 protected:
  struct Posted {
    std::string url;
    nlohmann::json content;
    std::function<void(const PostResult&)> handler;
  };

  ServiceManagerTest() {
    engine::ApplicationFacts facts;
    facts.dataPath = (m_dir / "app").string();
    facts.persistentDataPath = (m_dir / "data").string();
    engine::Application::Configure(facts);
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    fs::create_directories(m_dir / "app/StreamingAssets/conf");
    WriteVersionFile(kResVersion);
    PlayerPrefs::DeleteAll();
    ServiceManager::ResetForTesting();
    UpdatePlatform platform;
    platform.post = [this](const std::string& url, const nlohmann::json& content,
                           std::function<void(const PostResult&)> handler) {
      m_posts.push_back({url, content, std::move(handler)});
    };
    platformServices.Fill(std::move(platform));
    m_screen = CreateUpdateScreen();
    UpdateUIControl::Instance()->mUpdateInfoUI = m_screen.get();
  }
  ~ServiceManagerTest() override { PlayerPrefs::DeleteAll(); }

  static ServiceManager& sm() { return ServiceManager::GetInstance(); }
  void WriteVersionFile(const std::string& text) {
    std::ofstream(m_dir / "app/StreamingAssets/conf/res_version.xml") << text;
  }
  // Answers the oldest unanswered POST.
  void Answer(const PostResult& result) {
    ASSERT_LT(m_answered, m_posts.size());
    m_posts[m_answered++].handler(result);
  }
  static PostResult Ok(nlohmann::json data) {
    PostResult r;
    r.Code = 0;
    r.Message = "ok";
    r.Data = std::move(data);
    return r;
  }
  static nlohmann::json Addresses() {
    return {{"server_addr", "10.1.2.3"},
            {"server_port", "9101"},
            {"http_addr", "10.1.2.4"},
            {"http_port", 7200}};
  }
  ServiceManager::ServiceDelegate Record() {
    return [this](int code) { m_codes.push_back(code); };
  }
  bool BoxShown() { return m_screen->msgBox()->activeInHierarchy(); }
  std::string Title() { return m_screen->titleText()->text; }
  std::string Message() { return m_screen->messageText()->text; }
  std::string Button() { return m_screen->singleButtonText()->text; }
  void PressSingle() { engine::UIInput::Click(m_screen->singleButton()->gameObject()); }

  testing_support::TempDir m_dir{"service_manager"};
  engine::Handle<UIUpdateInfoPanel> m_screen;
  std::vector<Posted> m_posts;
  size_t m_answered = 0;
  std::vector<int> m_codes;
};

// ---- server-address discovery ----

TEST_F(ServiceManagerTest, ServerAddressAnswersStoreTheAddressesOrOpenTheirDialog) {
  const std::string noNetwork = SystemLanguage::GetErrorMsg(-22530);
  struct Case {
    const char* name;
    PostResult answer;
    bool stored;
    const char* title;    // the dialog's title, "" when none opens
    const char* message;  // and its text
    int warnings;         // engine warnings written
  };
  PostResult netError;  // the SDK client's failure
  PostResult stopJson;
  stopJson.Code = -9999;
  stopJson.Message = R"({"title":"Maintenance","content":"Back at ten"})";
  PostResult stopText = stopJson;
  stopText.Message = "closed for today";
  nlohmann::json badPort = Addresses();
  badPort["http_port"] = "72x0";
  nlohmann::json noAddr = Addresses();
  noAddr.erase("server_addr");
  const Case cases[] = {
      {"addresses", Ok(Addresses()), true, "", "", 0},
      {"code 0 without data", Ok(nullptr), false, "DISCONNECTED", noNetwork.c_str(), 0},
      {"a port that is no number", Ok(badPort), false, "DISCONNECTED", noNetwork.c_str(), 1},
      {"a missing address", Ok(noAddr), false, "DISCONNECTED", noNetwork.c_str(), 1},
      {"network error", netError, false, "DISCONNECTED", noNetwork.c_str(), 1},
      // The service stopped: the server's title and text, the raw message and the text logged.
      {"stopped, JSON", stopJson, false, "Maintenance", "Back at ten", 2},
      {"stopped, plain text", stopText, false, "title", "content", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::AppConst::Reset();
    int actions = 0;
    const int warningsBefore = log().Count(LogType::Warning, "");
    const size_t posted = m_posts.size();
    sm().LoadServerAddr([&actions] { ++actions; });
    ASSERT_EQ(m_posts.size(), posted + 1);
    EXPECT_EQ(m_posts.back().url, app::AppConst::GlobalHttpAddr());
    EXPECT_EQ(m_posts.back().content, nlohmann::json({{"game_id", 100034}}));
    Answer(c.answer);

    EXPECT_EQ(actions, c.stored ? 1 : 0);
    EXPECT_EQ(app::AppConst::ServerAddr(),
              c.stored ? "10.1.2.3" : app::AppConst::DefaultServerHost);
    EXPECT_EQ(app::AppConst::ServerPort(), c.stored ? 9101 : app::AppConst::DefaultServerPort);
    EXPECT_EQ(app::AppConst::HttpAddr(), c.stored ? "10.1.2.4" : app::AppConst::DefaultServerHost);
    EXPECT_EQ(app::AppConst::HttpPort(), c.stored ? 7200 : app::AppConst::DefaultHttpPort);
    EXPECT_EQ(BoxShown(), *c.title != '\0');
    if (BoxShown()) {
      EXPECT_EQ(Title(), c.title);
      EXPECT_EQ(Message(), c.message);
      EXPECT_EQ(Button(), "Reconnect");
    }
    EXPECT_EQ(log().Count(LogType::Warning, "") - warningsBefore, c.warnings);
    m_screen->msgBox()->SetActive(false);
  }
  EXPECT_TRUE(m_codes.empty());
}

TEST_F(ServiceManagerTest, TheFirstAnswerWaitsForTheChainAndIsHandledAgainOnEveryStart) {
  sm().FirstLoadServerAddr();
  ASSERT_EQ(m_posts.size(), 1u);
  PostResult failed;
  Answer(failed);
  EXPECT_FALSE(BoxShown());  // nothing until the chain starts

  sm().StartLoadServiceConf(Record());
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(m_screen->curState, UpdateControlState::CC_NotNetwork);
  m_screen->msgBox()->SetActive(false);
  // A later start handles the kept answer again: the dialog, no new request.
  sm().StartLoadServiceConf(Record());
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(m_posts.size(), 1u);

  // "Reconnect" posts again; its successful answer goes on to the packaged version file.
  PressSingle();
  ASSERT_EQ(m_posts.size(), 2u);
  Answer(Ok(Addresses()));
  EXPECT_EQ(app::AppConst::HttpPort(), 7200);
  EXPECT_TRUE(m_codes.empty());
}

// ---- the packaged version file ----

TEST_F(ServiceManagerTest, AnUnreadableVersionFileCompletesWithItsCodeAndKeepsTheCallback) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
  } cases[] = {
      {"no file", nullptr},
      {"empty", ""},
      {"not XML", "<ResVersion><Major>1"},
      {"another root", "<Version><Major>2</Major></Version>"},
      {"a number that is none", "<ResVersion><Major>x</Major></ResVersion>"},
  };
  sm().FirstLoadServerAddr();
  Answer(Ok(Addresses()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_dir / "app/StreamingAssets/conf/res_version.xml");
    if (c.text) WriteVersionFile(c.text);
    const size_t before = m_codes.size();
    sm().StartLoadServiceConf(Record());
    ASSERT_TRUE(StepUntil([&] { return m_codes.size() > before; }));
    EXPECT_EQ(m_codes.back(), CCommonErrCode::ERR_VERSION_LOAD_VERSIONXML);
    EXPECT_TRUE(static_cast<bool>(sm().m_OnServiceConfLoaded));
    EXPECT_EQ(ServiceManager::AppVersion(), 1000);  // still the default record
  }
  EXPECT_GE(log().Count(LogType::Warning, "load res_version.xml Error！！！"), 5);
}

// ---- the update control ----

// The chain against an HTTPS server whose update-control answer each case scripts.
TEST_F(ServiceManagerTest, TheUpdateControlAnswerCompletesTheChainOrFailsWithItsCode) {
  nlohmann::json settings = {{"Network", {{"CaFile", testing_support::kTestCertFile}}}};
  engine::ApplicationFacts facts = engine::Application::facts();
  facts.settings = settings;
  engine::Application::Configure(facts);
  testing_support::LoopbackServer server(testing_support::LoopbackServer::kTls);
  std::atomic<int> requests{0};
  std::string body;  // written before each request, read on the server's thread after it
  int status = 200;
  std::string query;
  server.routes().Get("/client/config", [&](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    query = req.get_param_value("keys");
    res.status = status;
    res.set_content(body, "application/json");
  });
  server.Start();
  nlohmann::json addresses = Addresses();
  addresses["http_addr"] = "127.0.0.1";
  addresses["http_port"] = server.port();
  sm().FirstLoadServerAddr();
  Answer(Ok(addresses));

  auto answer = [](nlohmann::json cfg) {
    return nlohmann::json({{"code", 0}, {"data", {{"cfg_alpha_update", cfg}}}}).dump();
  };
  struct Case {
    const char* name;
    std::string body;
    int status;
    int code;
  };
  const Case cases[] = {
      {"not JSON", "<html>busy</html>", 200, -22530},
      {"an empty answer", "", 200, -22530},
      {"a server error", "{}", 500, -22530},
      {"no data", R"({"code":0})", 200, -22530},
      {"no document", R"({"code":0,"data":{}})", 200, -22530},
      {"a document that is no text", answer(42), 200, -22530},
      {"a document that is no XML", answer("<update_control"), 200, -22530},
      {"an error text", answer("[error] timeout"), 200, -22530},
      {"a document", answer(kControl), 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    body = c.body;
    status = c.status;
    const int before = requests;
    m_codes.clear();
    sm().StartLoadServiceConf(Record());
    ASSERT_TRUE(StepUntil([&] { return !m_codes.empty(); }));
    EXPECT_EQ(m_codes, std::vector<int>{c.code});
    EXPECT_EQ(requests - before, 1);
    EXPECT_EQ(query, "cfg_alpha_update");
    EXPECT_EQ(ServiceManager::AppVersion(), 1002);  // the packaged version file was read
    const bool loaded = c.code == 0;
    EXPECT_EQ(sm().m_UpdateControl.has_value(), loaded);
    // The callback is kept for the retries and cleared after the chain has ended well.
    EXPECT_EQ(static_cast<bool>(sm().m_OnServiceConfLoaded), !loaded);
    EXPECT_EQ(PlayerPrefs::HasKey("QN.UpdateCtrl"), loaded);
  }
  EXPECT_EQ(PlayerPrefs::GetString("QN.UpdateCtrlRes"), kControl);
  EXPECT_EQ(PlayerPrefs::GetInt("QN.ActiveGatewayID", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("QN.UpdateCtrl"), 12);
  EXPECT_EQ(PlayerPrefs::GetString("QN.AppUpgradeAddr"), "https://store.example/app");
  EXPECT_GE(log().Count(LogType::Warning, "1.3.7 OnUpdateJasonReponse :"), 6);

  // With the packaged version 1.2 the document's answers for 1002.
  EXPECT_EQ(sm().ResVersionInt32(), 10020005);
  EXPECT_EQ(sm().ResVersionString(), "V1.0.20.5");
  EXPECT_EQ(sm().AppForceUpgrade(), EControlCode::CC_None);
  EXPECT_EQ(sm().DataPath(), "https://cdn.example/res/10020005/DataPC");
  // The data path is kept until the next request, also when the document changes meanwhile...
  sm().m_UpdateControl = UpdateControl::Load(
      std::string(kControl).replace(std::string(kControl).find("cdn.example"), 11, "b.example"));
  EXPECT_EQ(sm().DataPath(), "https://cdn.example/res/10020005/DataPC");
  // ...and a reload whose document does not read leaves none: every path empty, no server
  // version.
  body = answer("<update_control");
  m_codes.clear();
  sm().StartLoadServiceConf(Record());
  ASSERT_TRUE(StepUntil([&] { return !m_codes.empty(); }));
  EXPECT_EQ(sm().DataPath(), "");
  EXPECT_EQ(sm().ResVersionInt32(), -1);
  EXPECT_EQ(sm().AppForceUpgrade(), EControlCode::CC_None);
}

// The update flow retries a failed chain at once, from inside the failed answer: the retry's
// requests go out although the web accessor still holds the failed address at that moment.
TEST_F(ServiceManagerTest, AChainStartedAgainFromItsOwnFailedAnswerStillRuns) {
  engine::ApplicationFacts facts = engine::Application::facts();
  facts.settings = {{"Network", {{"CaFile", testing_support::kTestCertFile}}}};
  engine::Application::Configure(facts);
  testing_support::LoopbackServer server(testing_support::LoopbackServer::kTls);
  std::atomic<int> requests{0};
  server.routes().Get("/client/config", [&](const httplib::Request&, httplib::Response& res) {
    // Two failures, then the document.
    if (++requests <= 2) {
      res.status = 500;
      return;
    }
    res.set_content(
        nlohmann::json({{"code", 0}, {"data", {{"cfg_alpha_update", kControl}}}}).dump(),
        "application/json");
  });
  server.Start();
  nlohmann::json addresses = Addresses();
  addresses["http_addr"] = "127.0.0.1";
  addresses["http_port"] = server.port();
  sm().FirstLoadServerAddr();
  Answer(Ok(addresses));
  std::function<void(int)> retrying = [&](int code) {
    m_codes.push_back(code);
    if (code != 0 && m_codes.size() < 5) sm().StartLoadServiceConf(retrying);
  };
  sm().StartLoadServiceConf(retrying);
  ASSERT_TRUE(StepUntil([&] { return !m_codes.empty() && m_codes.back() == 0; }));
  EXPECT_EQ(m_codes, (std::vector<int>{-22530, -22530, 0}));
  EXPECT_EQ(requests, 3);

  // The same for the packaged version file, whose address each retry asks again.
  fs::remove(m_dir / "app/StreamingAssets/conf/res_version.xml");
  m_codes.clear();
  sm().StartLoadServiceConf(retrying);
  ASSERT_TRUE(StepUntil([&] { return m_codes.size() == 5; }));
  EXPECT_EQ(m_codes, std::vector<int>(5, -22505));
}

// ---- versions and paths ----

TEST(ServiceManagerVersionTextTest, SplitsTheNumberIntoFourParts) {
  struct Case {
    int v;
    const char* text;
  } cases[] = {{-1, "0.0.0.0"},        {9999999, "0.0.0.0"},   {10000000, "1.0.0.0"},
               {10020003, "1.0.20.3"}, {10020005, "1.0.20.5"}, {2147483647, "214.74.83.647"}};
  for (const Case& c : cases) EXPECT_EQ(ServiceManager::VersionInt2String(c.v), c.text) << c.v;
}

TEST_F(ServiceManagerTest, PersistedSwitchesReadAsTheirKeysSay) {
  struct Case {
    std::function<void()> arrange;
    bool useMobile, firstInstall;
  } cases[] = {
      {[] {}, false, true},  // absent keys
      {[] { PlayerPrefs::SetInt("QN.UseMobile", 2); }, false, true},
      {[] { ServiceManager::set_isUseMobile(true); }, true, true},
      {[] { ServiceManager::set_isFirstInstall(true); }, false, false},  // stores 1
      {[] { ServiceManager::set_isFirstInstall(false); }, false, true},  // stores 0
  };
  for (const Case& c : cases) {
    PlayerPrefs::DeleteAll();
    c.arrange();
    EXPECT_EQ(ServiceManager::isUseMobile(), c.useMobile);
    EXPECT_EQ(ServiceManager::isFirstInstall(), c.firstInstall);
  }
  ServiceManager::set_isFirstInstall(true);
  EXPECT_EQ(PlayerPrefs::GetInt("QN.FirstInstall"), 1);
}

TEST_F(ServiceManagerTest, WithoutADocumentEveryAnswerIsItsEmptyValue) {
  ServiceManager& s = sm();
  EXPECT_EQ(s.AppForceUpgrade(), EControlCode::CC_None);
  EXPECT_EQ(s.ResVersionInt32(), -1);
  EXPECT_EQ(s.ResVersionString(), "V0.0.0.0");
  EXPECT_FALSE(s.IsUpgradeZip());
  EXPECT_EQ(s.ZipUpgradeVersion(), -1);
  EXPECT_EQ(s.GetCdnDataVersion(), -1);
  EXPECT_EQ(s.UpdateControlVersion(), 0);
  EXPECT_EQ(s.ActiveGatewayID(), 0);
  EXPECT_EQ(s.DataPath(), "");
  EXPECT_EQ(s.ZipDataFoldPath(), "");
  EXPECT_EQ(s.ZipDataPath(), "");
  EXPECT_EQ(s.ReadmeFilePath(), "");
  EXPECT_EQ(s.CdnDataPath(), "");
  EXPECT_EQ(s.AppUpgradeAddr(), app::AppConst::Google_Store_Url);
  EXPECT_FALSE(s.GetServerListInfoBytes().has_value());
  // The default packaged record until the version file has loaded.
  EXPECT_EQ(ServiceManager::AppVersion(), 1000);
  EXPECT_EQ(ServiceManager::LocalResVersion(), 10000000);
  EXPECT_EQ(ServiceManager::LocalAppVersion(), 1000);
  PlayerPrefs::SetInt("ResVersionKey", 10020003);
  PlayerPrefs::SetInt("ClientVersionKey", 1002);
  EXPECT_EQ(ServiceManager::LocalResVersion(), 10020003);
  EXPECT_EQ(ServiceManager::LocalAppVersion(), 1002);
}

TEST_F(ServiceManagerTest, PathsFollowTheDocumentAndTheInstalledVersions) {
  ServiceManager& s = sm();
  s.m_UpdateControl = UpdateControl::Load(kControl);
  ASSERT_TRUE(s.m_UpdateControl.has_value());
  // The packaged application version is still the default 1000: the document lists only 1002.
  EXPECT_EQ(s.AppForceUpgrade(), EControlCode::CC_AppForceUpgrade);
  EXPECT_EQ(s.ResVersionInt32(), -1);

  PlayerPrefs::SetInt("ClientVersionKey", 1002);
  PlayerPrefs::SetInt("ResVersionKey", 10020003);
  EXPECT_TRUE(s.IsUpgradeZip());
  EXPECT_EQ(s.ZipUpgradeVersion(), 10020005);
  EXPECT_EQ(s.GetCdnDataVersion(), 7);
  EXPECT_EQ(s.UpdateControlVersion(), 12);
  EXPECT_EQ(s.ZipDataFoldPath(), "https://cdn.example/res/10020005");
  EXPECT_EQ(s.ZipDataPath(), "https://cdn.example/res/10020005/DataPC.7z");
  EXPECT_EQ(s.ReadmeFilePath(), "https://cdn.example/res/10020005/readme.xml");
  EXPECT_EQ(s.CdnDataPath(), "https://cdn.example/res/7");
  EXPECT_EQ(s.AppUpgradeAddr(), "https://store.example/app");
  // Installed at the server's version: no step.
  PlayerPrefs::SetInt("ResVersionKey", 10020005);
  EXPECT_FALSE(s.IsUpgradeZip());
  EXPECT_EQ(s.ZipUpgradeVersion(), -1);
}

}  // namespace
}  // namespace update
