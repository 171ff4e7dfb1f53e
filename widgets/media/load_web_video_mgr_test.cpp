#include "widgets/media/load_web_video_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/engine_fixture.h"
#include "testing/file_server.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"
#include "widgets/media/load_web_video_mgr_bindings.h"

namespace widgets {
namespace {

namespace fs = std::filesystem;

// Videos on a loopback file server; the persistent data folder is a fresh temporary folder.
class LoadWebVideoMgrTest : public testing_support::EngineTest {
 protected:
  LoadWebVideoMgrTest() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = (m_dir.path() / "data").string();
    engine::Application::Configure(facts);
    LoadWebVideoMgr::ResetForTesting();
    m_server.Put("/a.mp4", "first video");
  }
  ~LoadWebVideoMgrTest() override {
    if (LoadWebVideoMgr::HasInstance()) LoadWebVideoMgr::Instance()->Release();
    LoadWebVideoMgr::ResetForTesting();
    engine::Application::Reset();
  }
  LoadWebVideoMgr* Mgr() { return LoadWebVideoMgr::Instance(); }
  bool Settle(const std::string& url) {
    return StepUntil([&] { return !Mgr()->IsLoading(url); }, 20);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::TempDir m_dir{"web_video"};
  testing_support::FileServer m_server;
};

TEST(LoadWebVideoKeyTest, TheKeyIsTheLowerCaseMd5OfTheUrl) {
  EXPECT_EQ(LoadWebVideoMgr::EncryptString(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(LoadWebVideoMgr::EncryptString("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(LoadWebVideoMgr::EncryptString("http://cdn.example/v/1.mp4").size(), 32u);
}

TEST_F(LoadWebVideoMgrTest, OneDownloadAnswersEveryWaiterInOrderThenTheFileAnswersAtOnce) {
  const std::string url = m_server.Url("/a.mp4");
  const std::string key = LoadWebVideoMgr::EncryptString(url);
  std::vector<std::string> answers;
  Mgr()->LoadVideo(url, [&](const std::string& k) { answers.push_back("1:" + k); });
  Mgr()->LoadVideo(url, nullptr);
  Mgr()->LoadVideo(url, [&](const std::string& k) { answers.push_back("2:" + k); });
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(answers, (std::vector<std::string>{"1:" + key, "2:" + key}));
  EXPECT_EQ(m_server.Count("GET", "/a.mp4"), 1);
  const std::string file = (m_dir.path() / "data" / (key + ".mp4")).string();
  EXPECT_EQ(LoadWebVideoMgr::VideoFileOf(url), file);
  EXPECT_EQ(Read(file), "first video");
  EXPECT_FALSE(fs::exists(file + ".part"));

  // Cached: answered before LoadVideo returns, with no request.
  std::string again;
  Mgr()->LoadVideo(url, [&](const std::string& k) { again = k; });
  EXPECT_EQ(again, key);
  EXPECT_EQ(m_server.Count("GET", "/a.mp4"), 1);
}

// A failed download tells its waiters (an empty key) and does not block the URL.
TEST_F(LoadWebVideoMgrTest, AFailedDownloadAnswersItsWaitersAndTheNextRequestTriesAgain) {
  testing_support::LogCapture log;
  const std::string url = m_server.Url("/a.mp4");
  m_server.Fail("/a.mp4", 503, 1);
  std::vector<std::string> answers;
  Mgr()->LoadVideo(url, [&](const std::string& k) { answers.push_back(k); });
  Mgr()->LoadVideo(url, [&](const std::string& k) { answers.push_back(k); });
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(answers, (std::vector<std::string>{"", ""}));
  EXPECT_FALSE(fs::exists(LoadWebVideoMgr::VideoFileOf(url)));
  EXPECT_EQ(log.Count(engine::LogType::Warning, "LoadWebVideoMgr: download of " + url), 1);

  std::string key;
  Mgr()->LoadVideo(url, [&](const std::string& k) { key = k; });
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(key, LoadWebVideoMgr::EncryptString(url));
  EXPECT_EQ(m_server.Count("GET", "/a.mp4"), 2);
}

// What lies at the file's place is used only when it is a non-empty file.
TEST_F(LoadWebVideoMgrTest, AnEmptyLeftoverFileIsDownloadedAgain) {
  const std::string url = m_server.Url("/a.mp4");
  const std::string file = LoadWebVideoMgr::VideoFileOf(url);
  std::ofstream(file, std::ios::binary).close();
  std::string key;
  Mgr()->LoadVideo(url, [&](const std::string& k) { key = k; });
  EXPECT_TRUE(key.empty()) << "an empty file is no video";
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(key, LoadWebVideoMgr::EncryptString(url));
  EXPECT_EQ(Read(file), "first video");
}

TEST_F(LoadWebVideoMgrTest, AFileThatCannotBeWrittenIsLoggedAndTheWaitersStillGetTheKey) {
  testing_support::LogCapture log;
  const std::string url = m_server.Url("/a.mp4");
  fs::create_directories(LoadWebVideoMgr::VideoFileOf(url) + ".part");  // in the way
  std::string key;
  Mgr()->LoadVideo(url, [&](const std::string& k) { key = k; });
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(key, LoadWebVideoMgr::EncryptString(url));
  EXPECT_EQ(log.Count(engine::LogType::Error, "LoadWebVideoMgr: writing"), 1);
  EXPECT_FALSE(fs::is_regular_file(LoadWebVideoMgr::VideoFileOf(url)));
}

TEST_F(LoadWebVideoMgrTest, ScriptsAskThroughTheInstanceAndTheStaticForm) {
  bridge::LuaState state;
  bridge::Binder b(state);
  b.BeginModule("");
  app::RegisterEngineObject(b);
  app::RegisterEngineComponent(b);
  app::RegisterEngineBehaviour(b);
  app::RegisterEngineMonoBehaviour(b);
  RegisterLoadWebVideoMgrSingleton(b);
  RegisterLoadWebVideoMgr(b);
  b.EndModule();
  state.Start();
  const std::string url = m_server.Url("/a.mp4");
  ASSERT_TRUE(testing_support::LuaRun(state.L(),
                                      "keys = {}\n"
                                      "LoadWebVideoMgr.Instance():LoadVideo('" +
                                          url +
                                          "', function(k) keys[#keys + 1] = k end)\n"
                                          "LoadWebVideoMgr.S_LoadVideo('" +
                                          url + "', function(k) keys[#keys + 1] = k end)"));
  ASSERT_TRUE(Settle(url));
  const std::string key = LoadWebVideoMgr::EncryptString(url);
  EXPECT_EQ(testing_support::LuaEval(state.L(), "table.concat(keys, ',')"), key + "," + key);
}

}  // namespace
}  // namespace widgets
