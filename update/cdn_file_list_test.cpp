#include "update/cdn_file_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace update {
namespace {

using engine::LogType;
using engine::PlayerPrefs;

constexpr const char* kList = R"({"files":["a.bundle"]})";

// A CDN that serves "/cdn/77/filelist.json" (HEAD and ranged GET) and counts its GETs; the
// test can make it answer 404, or unlink the client's target file while it sends the body.
class CdnFileListTest : public testing_support::EngineTest {
 protected:
  CdnFileListTest() {
    engine::ApplicationFacts facts;
    facts.platform = engine::RuntimePlatform::Android;
    facts.persistentDataPath = m_dir.str();
    engine::Application::Configure(facts);
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    CdnFilelistDownLoad::ResetForTesting();
    PlayerPrefs::Open(m_dir.str());
    m_server.routes().Get("/cdn/77/filelist.json",
                          [this](const httplib::Request& req, httplib::Response& res) {
                            if (req.method == "GET") ++m_gets;
                            if (m_missing) {
                              res.status = 404;
                              return;
                            }
                            if (m_unlinkWhileSending && req.method == "GET") {
                              std::error_code ec;
                              std::filesystem::remove(Target(), ec);
                            }
                            res.set_content(kList, "application/json");
                          });
    m_server.Start();
  }
  ~CdnFileListTest() override {
    PlayerPrefs::Close();
    CdnFilelistDownLoad::ResetForTesting();
  }

  std::string Target() const { return (m_dir / "AssetBundle" / "cdn" / "filelist.json").string(); }
  std::string Read(const std::string& path) const {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool Run(int version) {
    return RunRoutineFor(CdnFilelistDownLoad::DownLoadFileList(version, m_server.Url("/cdn/77")),
                         20);
  }

  testing_support::TempDir m_dir{"cdn_file_list"};
  testing_support::LoopbackServer m_server;
  std::atomic<int> m_gets{0};
  std::atomic<bool> m_missing{false};
  std::atomic<bool> m_unlinkWhileSending{false};
};

TEST_F(CdnFileListTest, NewVersionFetchesTheListAndRecordsIt) {
  ASSERT_TRUE(Run(77));
  EXPECT_EQ(CdnFilelistDownLoad::localCdnPath(), m_dir.str() + "/AssetBundle/cdn/");
  EXPECT_EQ(Read(Target()), kList);
  EXPECT_EQ(PlayerPrefs::GetInt("CdnVersionKey"), 77);
  EXPECT_EQ(PlayerPrefs::GetString("CdnUrlKey"), m_server.Url("/cdn/77"));
  EXPECT_EQ(m_gets.load(), 1);
  EXPECT_EQ(log().Count(LogType::Warning, "saveFile :" + Target()), 1);
  EXPECT_EQ(log().Count(LogType::Warning, "url :" + m_server.Url("/cdn/77/filelist.json")), 1);

  // The same version again: nothing is asked, deleted or written.
  PlayerPrefs::DeleteKey("CdnUrlKey");
  ASSERT_TRUE(Run(77));
  EXPECT_EQ(m_gets.load(), 1);
  EXPECT_TRUE(std::filesystem::exists(Target()));
  EXPECT_FALSE(PlayerPrefs::HasKey("CdnUrlKey"));
}

TEST_F(CdnFileListTest, NoDocumentEndsAtOnce) {
  std::filesystem::create_directories(std::filesystem::path(Target()).parent_path());
  std::ofstream(Target()) << "old";
  ASSERT_TRUE(Run(-1));
  EXPECT_EQ(m_gets.load(), 0);
  EXPECT_EQ(Read(Target()), "old");
  EXPECT_FALSE(PlayerPrefs::HasKey("CdnVersionKey"));
  EXPECT_FALSE(PlayerPrefs::HasKey("CdnUrlKey"));
}

// Every failure ends the routine, keeps the recorded version (so the next start tries again) and
// still records the address of the attempt.
TEST_F(CdnFileListTest, FailuresKeepTheOldVersion) {
  struct Case {
    const char* name;
    bool missing;
    bool unlink;
    bool offline;
    const char* warning;
  };
  const Case cases[] = {
      {"not on the server", true, false, false, "True"},
      {"no network", false, false, true, "True"},
      {"reported done but no file arrived", false, true, false, "cdnfilelist check error!!!!!"},
  };
  for (const Case& c : cases) {
    PlayerPrefs::SetInt("CdnVersionKey", 5);
    PlayerPrefs::DeleteKey("CdnUrlKey");
    log().Clear();
    m_missing = c.missing;
    m_unlinkWhileSending = c.unlink;
    engine::Application::set_internetReachability(
        c.offline ? engine::NetworkReachability::NotReachable
                  : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(Run(77)) << c.name;
    EXPECT_EQ(PlayerPrefs::GetInt("CdnVersionKey"), 5) << c.name;
    EXPECT_EQ(PlayerPrefs::GetString("CdnUrlKey"), m_server.Url("/cdn/77")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Target())) << c.name;
    EXPECT_EQ(log().Count(LogType::Warning, c.warning), 1) << c.name;
  }
  // Once the server has it, the next start fetches it.
  m_missing = false;
  m_unlinkWhileSending = false;
  engine::Application::set_internetReachability(
      engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(Run(77));
  EXPECT_EQ(PlayerPrefs::GetInt("CdnVersionKey"), 77);
  EXPECT_EQ(Read(Target()), kList);
}

}  // namespace
}  // namespace update
