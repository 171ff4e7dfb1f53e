#include "main/host_program.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/player_prefs.h"
#include "startup/host_seams.h"
#include "testing/log_capture.h"
#include "testing/loopback_server.h"
#include "testing/sanitizers.h"
#include "testing/temp_dir.h"

namespace host_main {
namespace {

class HostProgramTest : public ::testing::Test {
 protected:
  HostProgramTest() { app::ResetHostForTesting(); }
  ~HostProgramTest() override {
    app::ResetHostForTesting();  // each run has its own registry, services and seams
  }
  int RunWith(std::vector<std::string> extra, std::atomic<bool>* stop = nullptr) {
    std::vector<std::string> args = {
        "--data", (m_folder / "data").string(), "--app", m_folder.string(), "--fps", "1000"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string_view> views(args.begin(), args.end());
    return host_main::Run(views, stop);
  }
  testing_support::TempDir m_temp{"host_program_test"};
  std::filesystem::path m_folder = m_temp / "run";  // made by the run
  testing_support::LogCapture m_log;
};

TEST_F(HostProgramTest, RunsTheFramesAskedForThenQuitsCleanlyAndSavesTheSettings) {
  EXPECT_EQ(RunWith({"--frames", "5"}), 0);
  EXPECT_EQ(m_log.Count("pokerclient: quitting"), 1) << "components get their quit callback";
  EXPECT_EQ(m_log.Count("pokerclient: quit cleanly after 5 frames; settings saved"), 1);
  EXPECT_TRUE(std::filesystem::exists(m_folder / "data" / engine::PlayerPrefs::kFileName));
  EXPECT_FALSE(engine::PlayerPrefs::IsOpen());
}

// A store that works in memory only (here another program holds the file locked for the whole
// run) saves nothing: the closing line must not claim that the settings were saved.
TEST_F(HostProgramTest, AMemoryOnlySettingsStoreIsNotReportedAsSaved) {
  const std::filesystem::path file = m_folder / "data" / engine::PlayerPrefs::kFileName;
  std::filesystem::create_directories(file.parent_path());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(RunWith({"--frames", "2"}), 0);
  sqlite3_close(other);
  EXPECT_EQ(m_log.Count("settings saved"), 0);
  EXPECT_EQ(m_log.Count("pokerclient: quit cleanly after 2 frames; settings not saved (kept in "
                        "memory only)"),
            1);
}

TEST_F(HostProgramTest, StopFlagQuitsThroughTheEngine) {
  std::atomic<bool> stop{true};  // as if a signal arrived before the first frame
  EXPECT_EQ(RunWith({"--seconds", "60"}, &stop), 0);
  EXPECT_EQ(m_log.Count("pokerclient: quitting"), 1);
  EXPECT_EQ(m_log.Count("pokerclient: quit cleanly after 1 frames"), 1);
}

TEST_F(HostProgramTest, BadOptionsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"--frames", "0"}, 2},
      {{"--bogus"}, 2},
      {{"--profile", "/nonexistent/profile.json"}, 2},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(RunWith(c.args), c.code);
  }
  EXPECT_EQ(m_log.Count("quit cleanly"), 0) << "nothing ran";
}

TEST_F(HostProgramTest, AProfileNestedTooDeeplyIsRefusedWithExitCode2) {
  std::filesystem::create_directories(m_folder);
  const std::string profile = (m_folder / "deep.json").string();
  std::ofstream(profile) << R"({"AppConst": )" << std::string(100000, '[')
                         << std::string(100000, ']') << "}";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunWith({"--profile", profile}), 2);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("device profile " + profile + ": nests deeper than 64 levels"),
            std::string::npos)
      << errors;
}

#ifdef HOST_APP_DIR
// The whole first scene over the packaged content against a local HTTPS server that answers the
// server address and an update control with nothing to download: the update flow (with the
// first-install copy of the packaged archive), then the frame's six steps over the packages, the
// entry script and the scripts' first screen; the program is stopped once the start-up is done.
TEST_F(HostProgramTest, TheFirstSceneRunsTheUpdateFlowThenTheStartUpAndQuitsInOrder) {
  testing_support::LoopbackServer server(testing_support::LoopbackServer::kTls);
  std::atomic<int> addressRequests{0};
  std::atomic<int> controlRequests{0};
  server.routes().Post(
      "/api/get-server-addr", [&](const httplib::Request& req, httplib::Response& res) {
        ++addressRequests;
        const nlohmann::json asked = nlohmann::json::parse(req.body, nullptr, false);
        const bool ours = asked.is_object() && asked.value("game_id", 0) == 100034;
        res.set_content(nlohmann::json({{"code", ours ? 0 : 1},
                                        {"msg", "ok"},
                                        {"data",
                                         {{"server_addr", "127.0.0.1"},
                                          {"server_port", "1"},
                                          {"http_addr", "127.0.0.1"},
                                          {"http_port", std::to_string(server.port())}}}})
                            .dump(),
                        "application/json");
      });
  server.routes().Get("/client/config", [&](const httplib::Request&, httplib::Response& res) {
    ++controlRequests;
    const std::string control =
        "<update_control version=\"1\"><version_control><available>"
        "<version_info client_version=\"1000\" is_force=\"0\" data_version=\"10000000\" "
        "data_addr=\"" +
        server.Url("/res/1000") + "\"/></available></version_control></update_control>";
    res.set_content(nlohmann::json({{"code", 0}, {"data", {{"cfg_alpha_update", control}}}}).dump(),
                    "application/json");
  });
  server.Start();
  std::filesystem::create_directories(m_folder);
  std::ofstream(m_folder / "profile.json")
      << nlohmann::json({{"AppConst", {{"GlobalHttpAddr", server.Url("/api/get-server-addr")}}},
                         {"Network", {{"CaFile", testing_support::kTestCertFile}}}})
             .dump();

  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    // Generous: the packaged archive is unpacked on a worker, the start-up reads the packages.
    for (int i = 0; i < 6000 && !stop; ++i) {
      if (m_log.Count("AppFacade: start-up done") > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
  });
  std::vector<std::string> args = {"--data",    (m_folder / "data").string(),
                                   "--app",     HOST_APP_DIR,
                                   "--profile", (m_folder / "profile.json").string(),
                                   "--fps",     "200",
                                   "--seconds", "60"};
  std::vector<std::string_view> views(args.begin(), args.end());
  EXPECT_EQ(host_main::Run(views, &stop), 0);
  watcher.join();

  EXPECT_EQ(addressRequests, 1);
  EXPECT_EQ(controlRequests, 1);
  std::vector<std::string> wanted = {"update: CC_LoadSrvList 10001",
                                     "update: CC_LoadConfEnd 10002",
                                     "update: CC_Install 10004",
                                     "update: CC_CheckRes 10006",
                                     "AppFacade: start-up step 0",
                                     "Main.lua",
                                     "AppFacade: start-up step 1",
                                     "AppFacade: start-up step 2",
                                     "AppFacade: start-up step 3",
                                     "AppFacade: start-up step 4",
                                     "Game.OnInitOK",
                                     "AppFacade: start-up step 5",
                                     "AppFacade: start-up done",
                                     "ReleaseAllManagers: PanelManager",
                                     "ReleaseAllManagers: LoadWebVideoMgr",
                                     "GameManager: OnApplicationQuit",
                                     "pokerclient: quit cleanly"};
  std::size_t next = 0;
  for (const auto& line : m_log.Lines())
    if (next < wanted.size() && line.message.find(wanted[next]) != std::string::npos) ++next;
  EXPECT_EQ(next, wanted.size()) << "missing or out of order: "
                                 << wanted[std::min(next, wanted.size() - 1)];
  // The update flow set the platform and the language before the frame read them.
  EXPECT_EQ(m_log.Count("ResourcesSetting.Platform not set"), 0);
  EXPECT_EQ(m_log.Count("-9999"), 0);
  EXPECT_TRUE(std::filesystem::exists(m_folder / "data" / "DataPC" / "filelist.txt"));
}
#endif

// The first scene's age gate decides before anything of the start-up runs: an adult's update flow
// (the start-up proxy's) begins after the decision; a blocked user's never begins and the
// blocking screen shows.
TEST_F(HostProgramTest, TheFirstSceneRunsTheAgeGateBeforeTheStartUp) {
  struct Case {
    const char* what;
    const char* answer;
    const char* resolved;
    bool startsUp;
  };
  const Case cases[] = {
      {"verified adult", R"({"success": true, "userStatus": 0})", "Age Gate resolved: Adult", true},
      {"supervised minor", R"({"success": true, "userStatus": 1, "ageLower": 13, "ageUpper": 15})",
       "Age Gate resolved: Minor", true},
      {"approval denied", R"({"success": true, "userStatus": 3})", "Age Gate resolved: Blocked",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::ResetHostForTesting();
    m_log.Clear();
    std::filesystem::create_directories(m_folder);
    std::ofstream(m_folder / "profile.json")
        << R"({"AppConst": {"LuaBundleMode": false}, "AgeSignals": {"answer": )" << c.answer
        << "}}";
    EXPECT_EQ(RunWith({"--profile", (m_folder / "profile.json").string(), "--frames", "6"}), 0);
    std::vector<std::string> order;
    for (const auto& line : m_log.Lines())
      for (const char* mark : {"Age Gate Cold Start", c.resolved, "update: CC_LoadSrvList",
                               "Game locked", "Blocked panel shown: Access Blocked"})
        if (line.message.find(mark) != std::string::npos) order.push_back(mark);
    const std::vector<std::string> expected =
        c.startsUp
            ? std::vector<std::string>{"Age Gate Cold Start", c.resolved, "update: CC_LoadSrvList"}
            : std::vector<std::string>{"Age Gate Cold Start", "Blocked panel shown: Access Blocked",
                                       c.resolved, "Game locked",
                                       "Blocked panel shown: Access Blocked"};
    EXPECT_EQ(order, expected);
  }
}

// GnuTLS comes in with libcurl's libraries and sets up its tables when it is loaded, though the
// program never uses it.
TEST(ReleaseUnusedGnuTlsTest, GivesTheTablesBackOnceAndGnuTlsCanStartAgain) {
  using Init = int (*)();
  using Deinit = void (*)();
  auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "gnutls_global_init"));
  auto deinit = reinterpret_cast<Deinit>(dlsym(RTLD_DEFAULT, "gnutls_global_deinit"));
  if (!init || !deinit) GTEST_SKIP() << "GnuTLS is not loaded in this build";
  // The sanitizers' allocators keep their own books: the heap's figures read 0 there.
  if (testing_support::kUnderSanitizer) GTEST_SKIP() << "the sanitizer's allocator";
  const size_t before = mallinfo2().uordblks;
  EXPECT_TRUE(ReleaseUnusedGnuTls());
  const size_t after = mallinfo2().uordblks;
  EXPECT_GT(before, after + 64 * 1024) << "the tables stayed";
  // Once only: a second release would take away the set-up of a library that started it again.
  EXPECT_FALSE(ReleaseUnusedGnuTls());
  EXPECT_EQ(init(), 0);
  EXPECT_GT(mallinfo2().uordblks, after + 64 * 1024) << "a later user gets its tables back";
  EXPECT_FALSE(ReleaseUnusedGnuTls());
  deinit();  // this test's own start
}

}  // namespace
}  // namespace host_main
