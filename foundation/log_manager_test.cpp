#include "foundation/log_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "foundation/flog.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

// Memory outputs that record what the manager hands them.
struct Sent {
  std::string tag;
  LogPayload payload;
};
struct ClientRecord {
  std::mutex mutex;
  std::vector<Sent> sent;
  std::string serverUrl, appid, qvid, deviceId;
  bool isNoThread = false;
  int releases = 0;
};
struct SinkRecord {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::string prefix;
  int queueMaxCount = -1;
  int disposes = 0;
};

class MemoryClient : public ILogClient {
 public:
  explicit MemoryClient(std::shared_ptr<ClientRecord> r) : m_R(std::move(r)) {}
  void SetUp(const std::string& serverUrl, const std::string& appid,
             const std::function<void(const std::string&)>&) override {
    m_R->serverUrl = serverUrl;
    m_R->appid = appid;
  }
  void SetQvid(const std::string& qvid) override { m_R->qvid = qvid; }
  void SetDeviceID(const std::string& id) override { m_R->deviceId = id; }
  void Release() override { ++m_R->releases; }
  void SendLog(const std::string& tag, const LogPayload& payload) override {
    std::lock_guard lock(m_R->mutex);
    m_R->sent.push_back({tag, payload});
  }

 private:
  std::shared_ptr<ClientRecord> m_R;
};

class MemorySink : public ILogFileSink {
 public:
  explicit MemorySink(std::shared_ptr<SinkRecord> r) : m_R(std::move(r)) {}
  bool Init(const std::string& prefix, int queueMaxCount) override {
    m_R->prefix = prefix;
    m_R->queueMaxCount = queueMaxCount;
    return true;
  }
  void Log(std::string_view text) override {
    std::lock_guard lock(m_R->mutex);
    m_R->texts.emplace_back(text);
  }
  void Dispose() override { ++m_R->disposes; }

 private:
  std::shared_ptr<SinkRecord> m_R;
};

class LogManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    LogManager::ResetForTesting();
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_dir.string();
    engine::Application::Configure(facts);
    engine::SystemInfoFacts sys;
    sys.deviceName = "pixel";
    sys.deviceUniqueIdentifier = "dev-1";
    engine::SystemInfo::Configure(sys);
    engine::PlayerPrefs::Open(m_dir.string());
    m_client = std::make_shared<ClientRecord>();
    m_sink = std::make_shared<SinkRecord>();
    LogManager::outputFactories.Fill(
        {[c = m_client](bool isNoThread, const LogClientOptions&) -> std::unique_ptr<ILogClient> {
           c->isNoThread = isNoThread;
           return std::make_unique<MemoryClient>(c);
         },
         [s = m_sink]() -> std::unique_ptr<ILogFileSink> {
           return std::make_unique<MemorySink>(s);
         }});
  }
  void TearDown() override {
    engine::PlayerPrefs::Close();
    engine::SystemInfo::Configure({});
  }

  LogManager& Manager() { return *LogManager::Instance(); }
  // The full set-up with module names 3 -> "Net" and 9 -> "Ui".
  void FullSetUp(bool isNoThread = false) {
    std::vector<std::pair<int, std::string>> names{{3, "Net"}, {9, "Ui"}};
    ASSERT_TRUE(
        Manager().ManualInit("Poker", "http://logs.example/", "app7", nullptr, &names, isNoThread));
  }
  std::vector<std::string> Contents() {
    std::vector<std::string> out;
    std::lock_guard lock(m_client->mutex);
    for (const Sent& s : m_client->sent) out.push_back(s.payload.at(2).second);
    return out;
  }

  testing_support::TempDir m_temp{"logmanager_test"};
  fs::path m_dir = m_temp.path();
  std::shared_ptr<ClientRecord> m_client;
  std::shared_ptr<SinkRecord> m_sink;
};

const std::regex kStamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\](.*)\r\n$)");

// The text after the time stamp of a stamped line ("" when the stamp is malformed).
std::string Unstamped(const std::string& line) {
  std::smatch m;
  return std::regex_match(line, m, kStamp) ? m[1].str() : "<bad stamp: " + line + ">";
}

TEST_F(LogManagerTest, DefaultsPassEveryLevelToNoOutputAndNameNewModulesOnce) {
  FLog::LogError(5, "disk full");
  FLog::LogError(5, "disk full again");
  EXPECT_TRUE(m_client->sent.empty());
  EXPECT_TRUE(m_sink->texts.empty());
  EXPECT_EQ(log().Count(LogType::Warning, "LogManager.GetLogModeName add LogModeName LogMode_5"),
            1);
  EXPECT_EQ(log().Count("disk full"), 0);  // nothing on the console either
  EXPECT_TRUE(Manager().IsLogEnabled(PLOG_LEVEL_ERROR));
  EXPECT_EQ(Manager().LevelMask(), 0x7FFFFFFF);
  EXPECT_EQ(Manager().OutputMask(), 0);
  EXPECT_EQ(Manager().MainThreadId(), -1);
  EXPECT_EQ(Manager().LogClient(), nullptr);
}

TEST_F(LogManagerTest, FullSetUpMakesTheOutputsAndDefaultsToTheNetOutput) {
  FullSetUp();
  EXPECT_EQ(Manager().ProjectName(), "Poker");
  EXPECT_EQ(Manager().S_levelSite(), "Poker.LevelSite");
  EXPECT_EQ(Manager().S_outputSite(), "Poker.OutputSite");
  EXPECT_EQ(Manager().S_engineLogOpen(), "Poker.EngineLogOpen");
  EXPECT_EQ(Manager().S_LogPathPrefix(), (m_dir / "logclient/logcache").string());
  EXPECT_EQ(m_sink->prefix, Manager().S_LogPathPrefix());
  EXPECT_EQ(m_sink->queueMaxCount, 0);
  EXPECT_NE(Manager().LogClient(), nullptr);
  EXPECT_EQ(m_client->serverUrl, "http://logs.example/");
  EXPECT_EQ(m_client->appid, "app7");
  EXPECT_EQ(m_client->qvid, "pixel");
  EXPECT_EQ(m_client->deviceId, "dev-1");
  EXPECT_FALSE(m_client->isNoThread);
  EXPECT_EQ(Manager().OutputMask(), LogOutput_Mode_Net);
  EXPECT_EQ(Manager().MainThreadId(), LogManager::CurrentManagedThreadId());

  FLog::LogWarning(3, "slow");
  ASSERT_EQ(m_client->sent.size(), 1u);
  const Sent& s = m_client->sent[0];
  EXPECT_EQ(s.tag, "trace");
  ASSERT_EQ(s.payload.size(), 3u);
  EXPECT_EQ(s.payload[0], (std::pair<std::string, std::string>{"level", "PLOG_LEVEL_WARNING"}));
  EXPECT_EQ(s.payload[1], (std::pair<std::string, std::string>{"module", "Net"}));
  EXPECT_EQ(s.payload[2].first, "content");
  EXPECT_EQ(Unstamped(s.payload[2].second), "[Type3] slow");
  EXPECT_TRUE(m_sink->texts.empty());           // file output off
  EXPECT_EQ(log().Count("GetLogModeName"), 0);  // named modules warn about nothing
}

TEST_F(LogManagerTest, NoThreadSetUpHasNoFileWriter) {
  FullSetUp(true);
  EXPECT_TRUE(m_client->isNoThread);
  EXPECT_EQ(Manager().MainThreadId(), 0);
  EXPECT_EQ(m_sink->queueMaxCount, -1);  // no file writer was made
}

TEST_F(LogManagerTest, SecondSetUpStopsTheFirstOutputs) {
  FullSetUp();
  FullSetUp();
  EXPECT_EQ(m_client->releases, 1);
  EXPECT_EQ(m_sink->disposes, 1);
}

TEST_F(LogManagerTest, FileOutputGetsTheJsonRecord) {
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_File | LogOutput_Mode_Net, false);
  FLog::LogError(9, "bad \"quote\"\tand\\slash\x01");
  ASSERT_EQ(m_sink->texts.size(), 1u);
  const std::string& json = m_sink->texts[0];
  const std::string head = R"({"level":"PLOG_LEVEL_ERROR","module":"Ui","content":")";
  ASSERT_EQ(json.rfind(head, 0), 0u) << json;
  const std::string tail = R"([Type9] bad \"quote\"\tand\\slash\u0001\r\n"})";
  EXPECT_EQ(json.substr(json.size() - tail.size()), tail) << json;
  EXPECT_EQ(m_client->sent.size(), 1u);
}

// Filters: after the settings, whether a line of (module, level) reaches the output.
struct FilterCase {
  const char* name;
  std::function<void(LogManager&)> configure;
  int module;
  int level;
  bool passes;
};

class LogManagerFilterTest : public LogManagerTest,
                             public ::testing::WithParamInterface<FilterCase> {};

TEST_P(LogManagerFilterTest, LineReachesTheOutputOnlyWhenLevelAndModuleAreOn) {
  FullSetUp();
  Manager().EnableLogMethod(LogOutput_Mode_Net, true);
  GetParam().configure(Manager());
  const FilterCase& c = GetParam();
  LogManager::Write(c.module, c.level, "line", true);
  EXPECT_EQ(m_client->sent.size(), c.passes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogManagerFilterTest,
    ::testing::Values(
        FilterCase{"SettingDropsWarningByLevel",
                   [](LogManager& m) { m.OnSetting({3}, 1, 4, false); }, 9, PLOG_LEVEL_WARNING,
                   false},
        FilterCase{"SettingPassesErrorOfUnlistedModule",
                   [](LogManager& m) { m.OnSetting({3}, 1, 4, false); }, 9, PLOG_LEVEL_ERROR, true},
        FilterCase{"ModuleSwitchedOff", [](LogManager& m) { m.EnableModuleLog(9, false); }, 9,
                   PLOG_LEVEL_ERROR, false},
        FilterCase{"OtherModuleStillOn", [](LogManager& m) { m.EnableModuleLog(9, false); }, 8,
                   PLOG_LEVEL_ERROR, true},
        FilterCase{"ModuleSwitchedOnAgain",
                   [](LogManager& m) {
                     m.EnableModuleLog(9, false);
                     m.EnableModuleLog(9, true);
                   },
                   9, PLOG_LEVEL_LOG, true},
        FilterCase{"SettingClearsEarlierModuleSwitches",
                   [](LogManager& m) {
                     m.EnableModuleLog(9, false);
                     m.OnSetting({}, LogManager::kAllLevels, 4, false);
                   },
                   9, PLOG_LEVEL_LOG, true},
        FilterCase{"AllLevelsOff", [](LogManager& m) { m.EnableLog(31, false); }, 1,
                   PLOG_LEVEL_EXCEPTION, false},
        FilterCase{"OutputMaskZero", [](LogManager& m) { m.EnableLogMethod(4, false); }, 1,
                   PLOG_LEVEL_ERROR, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogManagerTest, LevelSwitchesSetAndClearBits) {
  LogManager& m = Manager();
  m.EnableLog(PLOG_LEVEL_ERROR | PLOG_LEVEL_WARNING, false);
  EXPECT_FALSE(m.IsLogEnabled(PLOG_LEVEL_ERROR));
  EXPECT_FALSE(m.IsLogEnabled(PLOG_LEVEL_WARNING));
  EXPECT_TRUE(m.IsLogEnabled(PLOG_LEVEL_ERROR | PLOG_LEVEL_LOG));  // any bit counts
  m.EnableLog(0x7FFFFFFF, false);
  m.EnableLog(PLOG_LEVEL_LOG, true);
  EXPECT_EQ(m.LevelMask(), PLOG_LEVEL_LOG);
  EXPECT_TRUE(m.IsLogEnabled(PLOG_LEVEL_ERROR | PLOG_LEVEL_LOG));
  EXPECT_FALSE(m.IsLogEnabled(PLOG_LEVEL_ERROR));
}

struct MethodCase {
  int start;
  int bits;
  bool enable;
  int after;
};

class EnableLogMethodTest : public LogManagerTest,
                            public ::testing::WithParamInterface<MethodCase> {};

TEST_P(EnableLogMethodTest, OutputBits) {
  const MethodCase& c = GetParam();
  Manager().OnSetting({}, LogManager::kAllLevels, c.start, false);
  Manager().EnableLogMethod(c.bits, c.enable);
  EXPECT_EQ(Manager().OutputMask(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnableLogMethodTest,
                         ::testing::Values(MethodCase{4, 2 | 4, true, 4},  // one bit already set
                                           MethodCase{0, 2 | 4, true, 6}, MethodCase{1, 2, true, 3},
                                           MethodCase{6, 2, false, 4},
                                           MethodCase{4, 2 | 4, false, 0},
                                           MethodCase{1, 2 | 4, false, 1}));  // none set

TEST_F(LogManagerTest, LineStampAndFramingOfLogAgainstLogEx) {
  FullSetUp();
  Manager().Log(-1, PLOG_LEVEL_LOG, "engine text");
  Manager().LogEx(-1, PLOG_LEVEL_LOG, "raw text");
  FLog::Log(7, "seven");
  FLog::Log(7, "{0} + {1} = {2}", 1, 2.5, "3.5");
  std::vector<std::string> texts;
  for (const std::string& line : Contents()) texts.push_back(Unstamped(line));
  EXPECT_EQ(texts, (std::vector<std::string>{"[Type-1] engine text", "raw text", "[Type7] seven",
                                             "[Type7] 1 + 2.5 = 3.5"}));
}

TEST_F(LogManagerTest, ModuleNamesAreMadeOnceAndKept) {
  LogManager& m = Manager();
  EXPECT_EQ(m.GetLogModeName(42), "LogMode_42");
  EXPECT_EQ(m.GetLogModeName(42), "LogMode_42");
  EXPECT_EQ(log().Count(LogType::Warning, "add LogModeName LogMode_42"), 1);
  EXPECT_EQ(m.GetLogModeName(-1), "LogMode_-1");
  m.SetLogModeName(43, "Shop");
  EXPECT_EQ(m.GetLogModeName(43), "Shop");
  FullSetUp();  // the set-up starts the names again
  EXPECT_EQ(m.GetLogModeName(-1), "LogMode_Type_Engine");
  EXPECT_EQ(m.GetLogModeName(3), "Net");
}

// ---- persisted settings ----

TEST_F(LogManagerTest, SettingsArePersistedUnderTheProjectKeys) {
  FullSetUp();
  Manager().OnSetting({3}, 5, 6, true);
  EXPECT_EQ(engine::PlayerPrefs::GetString("Poker.LevelSite"), "5");
  EXPECT_EQ(engine::PlayerPrefs::GetString("Poker.OutputSite"), "6");
  EXPECT_EQ(engine::PlayerPrefs::GetString("Poker.EngineLogOpen"), "True");
  EXPECT_TRUE(Manager().HaveLogSetting());
  EXPECT_EQ(Manager().GetLevelLogSetting(), 5);
  EXPECT_EQ(Manager().GetOutPutSetting(), 6);
  EXPECT_TRUE(Manager().GetEngineLogCallBackSetting());
  Manager().ClearAllSavedSettings();
  EXPECT_FALSE(Manager().HaveLogSetting());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Poker.EngineLogOpen"));
  Manager().OpenLogReceived(false);
}

TEST_F(LogManagerTest, SetUpAppliesPersistedSettings) {
  engine::PlayerPrefs::SetString("Poker.LevelSite", "9");
  engine::PlayerPrefs::SetString("Poker.OutputSite", " 2 ");
  engine::PlayerPrefs::SetString("Poker.EngineLogOpen", "false");
  FullSetUp();
  EXPECT_EQ(Manager().LevelMask(), 9);
  EXPECT_EQ(Manager().OutputMask(), 2);
  EXPECT_FALSE(Manager().EngineLogOpen());
}

struct BadSettingCase {
  const char* key;
  const char* text;
};

class BadSettingTest : public LogManagerTest,
                       public ::testing::WithParamInterface<BadSettingCase> {};

TEST_P(BadSettingTest, UnreadableValueReadsAsZeroWithAnExceptionLine) {
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net, false);
  engine::PlayerPrefs::SetString(GetParam().key, GetParam().text);
  m_client->sent.clear();
  if (std::string(GetParam().key) == "Poker.EngineLogOpen")
    EXPECT_FALSE(Manager().GetEngineLogCallBackSetting());
  else if (std::string(GetParam().key) == "Poker.LevelSite")
    EXPECT_EQ(Manager().GetLevelLogSetting(), 0);
  else
    EXPECT_EQ(Manager().GetOutPutSetting(), 0);
  ASSERT_EQ(m_client->sent.size(), 1u);
  EXPECT_EQ(m_client->sent[0].payload[0].second, "PLOG_LEVEL_EXCEPTION");
  EXPECT_NE(m_client->sent[0].payload[2].second.find(GetParam().text), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingTest,
                         ::testing::Values(BadSettingCase{"Poker.LevelSite", "12abc"},
                                           BadSettingCase{"Poker.OutputSite", "99999999999"},
                                           BadSettingCase{"Poker.EngineLogOpen", "yes"}));

TEST_F(LogManagerTest, WithoutProjectNothingIsPersisted) {
  Manager().OnSetting({}, 3, 0, false);
  EXPECT_EQ(Manager().LevelMask(), 3);
  EXPECT_FALSE(Manager().HaveLogSetting());
  EXPECT_EQ(Manager().GetLevelLogSetting(), 0);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(".LevelSite"));
}

// ---- the engine-log hook ----

TEST_F(LogManagerTest, ThreadedSetUpHookForwardsMainThreadLinesAndOtherThreadsErrors) {
  FullSetUp();  // mainThreadId = this thread
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net, true);
  m_client->sent.clear();

  engine::Debug::Write(LogType::Log, "main info", "at main");
  std::thread([] {
    engine::Debug::Write(LogType::Warning, "worker warning", "w1");
    engine::Debug::Write(LogType::Error, "worker error", "w2");
    engine::Debug::Write(LogType::Assert, "worker assert", "w3");
  }).join();
  std::vector<std::string> texts;
  for (const std::string& line : Contents()) texts.push_back(Unstamped(line));
  EXPECT_EQ(texts, (std::vector<std::string>{"main info=>at main", "worker error=>w2",
                                             "worker assert=>w3"}));
  ASSERT_EQ(m_client->sent.size(), 3u);
  EXPECT_EQ(m_client->sent[0].payload[0].second, "PLOG_LEVEL_LOG");
  EXPECT_EQ(m_client->sent[0].payload[1].second, "LogMode_Type_Engine");
  EXPECT_EQ(m_client->sent[2].payload[0].second, "PLOG_LEVEL_ASSERT");

  Manager().OpenLogReceived(false);
  engine::Debug::LogError("after close");
  EXPECT_EQ(m_client->sent.size(), 3u);
}

TEST_F(LogManagerTest, HookOfTheDefaultManagerSkipsMainThreadInfoButNotItsErrors) {
  Manager().OnSetting({}, LogManager::kAllLevels, 0, true);  // mainThreadId stays -1
  // No set-up: no output exists, so watch the module-name warning the forwarding makes.
  engine::Debug::Log("plain info");
  EXPECT_EQ(log().Count("add LogModeName LogMode_-1"), 0);
  engine::Debug::LogError("an error");
  EXPECT_EQ(log().Count("add LogModeName LogMode_-1"), 1);
  Manager().OpenLogReceived(false);
}

TEST_F(LogManagerTest, OpeningTwiceInstallsOneHook) {
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net, true);
  Manager().OpenLogReceived(true);
  m_client->sent.clear();
  engine::Debug::Log("once");
  EXPECT_EQ(m_client->sent.size(), 1u);
  Manager().OpenLogReceived(false);
}

TEST_F(LogManagerTest, UnhandledExceptionsOfOtherThreadsAreForwarded) {
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net, true);
  EXPECT_NE(std::get_terminate(), nullptr);
  std::terminate_handler installed = std::get_terminate();
  m_client->sent.clear();
  LogManager::OnUnhandledException("on main");  // the main thread's own: not forwarded
  std::thread([] { LogManager::OnUnhandledException("worker died"); }).join();
  ASSERT_EQ(Contents().size(), 1u);
  EXPECT_EQ(Unstamped(Contents()[0]), "worker died=>");
  EXPECT_EQ(m_client->sent[0].payload[0].second, "PLOG_LEVEL_EXCEPTION");
  Manager().OpenLogReceived(false);
  EXPECT_NE(std::get_terminate(), installed);  // the previous handler is back
}

TEST_F(LogManagerTest, BrowserPlayerWritesToTheConsoleWithoutLoopingThroughTheHook) {
  LogManager::ResetForTesting();
  engine::ApplicationFacts facts;
  facts.platform = engine::RuntimePlatform::WebGLPlayer;
  engine::Application::Configure(facts);
  Manager().OnSetting({}, 0, LogOutput_Mode_Net, true);  // every level off: no filter applies
  FLog::LogWarning(4, "careful");
  FLog::LogError(4, "broken");
  FLog::Log(4, "note");
  EXPECT_EQ(log().Count(LogType::Warning, "[Type4] careful"), 1);
  EXPECT_EQ(log().Count(LogType::Error, "[Type4] broken"), 1);
  EXPECT_EQ(log().Count(LogType::Log, "[Type4] note"), 1);
  EXPECT_EQ(log().Lines().size(), 3u);
  Manager().OpenLogReceived(false);
}

// ---- lifetime ----

TEST_F(LogManagerTest, ReleaseStopsTheOutputsAndLaterLinesGoToTheEngineLog) {
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net | LogOutput_Mode_File, true);
  LogManager::ReleaseSingle();
  EXPECT_EQ(m_client->releases, 1);
  EXPECT_EQ(m_sink->disposes, 1);
  m_client->sent.clear();
  log().Clear();

  FLog::LogWarning(7, "late warning");
  FLog::LogError(7, "late {0}", "error");
  engine::Debug::Log("engine line");  // the hook is gone
  EXPECT_TRUE(m_client->sent.empty());
  EXPECT_EQ(log().Count(LogType::Warning, "[Type7] late warning"), 1);
  EXPECT_EQ(log().Count(LogType::Error, "[Type7] late error"), 1);
  EXPECT_EQ(log().Count("singleton is released"), 0);
  EXPECT_EQ(LogManager::HasInstance(), false);
}

TEST_F(LogManagerTest, AfterReleaseTheLastFiltersStillApply) {
  Manager().EnableLog(0x7FFFFFFF, false);
  LogManager::ReleaseSingle();
  log().Clear();
  FLog::LogError(7, "quiet");
  EXPECT_TRUE(log().Lines().empty());
}

TEST(LogManagerNoEngineTest, WithoutAnEngineLinesGoToTheEngineLog) {
  LogManager::ResetForTesting();
  testing_support::LogCapture capture;
  ASSERT_EQ(engine::Engine::CurrentOrNull(), nullptr);
  FLog::LogError(2, "no engine");
  EXPECT_EQ(capture.Count(LogType::Error, "[Type2] no engine"), 1);
  EXPECT_FALSE(LogManager::HasInstance());
}

TEST_F(LogManagerTest, AWorkersFirstLineMakesNoManagerAndReachesTheEngineLog) {
  const int objects = engine().gameObjectCount();
  std::thread([] { FLog::LogError(5, "worker first"); }).join();
  EXPECT_FALSE(LogManager::HasInstance());
  EXPECT_EQ(engine().gameObjectCount(), objects);  // no "!_LogManager" object either
  EXPECT_EQ(log().Count(LogType::Error, "[Type5] worker first"), 1);

  // Once the main thread has made it, a worker's lines go to the manager's outputs.
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net, false);
  log().Clear();
  std::thread([] { FLog::LogError(5, "worker later"); }).join();
  ASSERT_EQ(Contents().size(), 1u);
  EXPECT_EQ(Unstamped(Contents()[0]), "[Type5] worker later");
  EXPECT_EQ(log().Count("worker later"), 0);
}

TEST_F(LogManagerTest, LinesFromManyThreadsAllArrive) {
  FullSetUp();
  Manager().OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_Net | LogOutput_Mode_File, false);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) FLog::Log(100 + t, "thread {0} line {1}", t, i);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(m_client->sent.size(), static_cast<std::size_t>(kThreads * kLines));
  EXPECT_EQ(m_sink->texts.size(), static_cast<std::size_t>(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(log().Count("add LogModeName LogMode_" + std::to_string(100 + t)), 1);
}

}  // namespace
}  // namespace foundation
