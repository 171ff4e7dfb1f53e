#include "foundation/log_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "foundation/log_utils_bindings.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace foundation {
namespace {

using engine::LogType;
using Clock = std::chrono::system_clock;

class LogUtilsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override { LogUtils::ResetForTesting(); }
  void TearDown() override { LogUtils::ResetForTesting(); }
  void EnableStartUpTypes() {
    const LogType types[] = {LogType::Log, LogType::Warning, LogType::Error};
    LogUtils::RegisterLogType(types);
  }
};

TEST_F(LogUtilsTest, BuildLogJoinsValuesAndArrays) {
  struct Case {
    std::vector<LogArg> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"a", 5, LogArg::Array({"1", "2"})}, "a 5 [ 1 2 ]"},
      {{LogArg::Array({std::nullopt, std::nullopt})}, "[ ]"},
      {{nullptr, "x", nullptr, 2.5, true}, "x 2.5 True"},
      {{}, ""},
      {{nullptr}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LogUtils::BuildLog(c.args), c.line) << c.line;
}

// What each entry prints to the console and counts, with the start-up's types and with none.
TEST_F(LogUtilsTest, EntriesAreGatedCountedAndPrinted) {
  struct Case {
    const char* what;
    void (*call)(LogArgs);
    bool registered;
    LogType printedAs;  // Exception: nothing printed
    int warnDelta, errorDelta;
  };
  const Case cases[] = {
      {"Debug", &LogUtils::Debug, true, LogType::Log, 0, 0},
      {"Warn", &LogUtils::Warn, true, LogType::Warning, 1, 0},
      {"Error", &LogUtils::Error, true, LogType::Warning, 1, 0},
      {"SystemError", [](LogArgs a) { LogUtils::SystemError({}, a); }, true, LogType::Warning, 0,
       1},
      {"Warn, no types", &LogUtils::Warn, false, LogType::Exception, 1, 0},
      {"Debug, no types", &LogUtils::Debug, false, LogType::Exception, 0, 0},
      {"SystemError, no types", [](LogArgs a) { LogUtils::SystemError({}, a); }, false,
       LogType::Exception, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogUtils::ResetForTesting();
    if (c.registered) EnableStartUpTypes();
    log().Clear();
    const LogArg args[] = {"hello", 7};
    c.call(args);
    EXPECT_EQ(LogUtils::warnCount(), c.warnDelta);
    EXPECT_EQ(LogUtils::errorCount(), c.errorDelta);
    std::vector<testing_support::LogLine> lines = log().Lines();
    if (c.printedAs == LogType::Exception) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].type, c.printedAs);
      EXPECT_EQ(lines[0].message, "hello 7");
    }
  }
}

TEST_F(LogUtilsTest, TimePrefixAndDurations) {
  Clock::time_point now = Clock::now();
  LogUtils::SetClockForTesting([&] { return now; });
  StepFrames(3, 0.25);
  LogUtils::UpdateTime();
  const std::time_t secs = Clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::string prefix = std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min) + ":" +
                             std::to_string(tm.tm_sec) + ":" + std::to_string(ms) + " 0.75 3";
  EXPECT_EQ(LogUtils::timeStr(), prefix);
  const LogArg args[] = {"x"};
  EXPECT_EQ(LogUtils::BuildLog(args), prefix + " x");

  LogUtils::ResetForTesting();
  LogUtils::SetClockForTesting([&] { return now; });
  LogUtils::InitLogWithDuration();
  now += std::chrono::milliseconds(1500);
  log().Clear();
  LogUtils::LogWithDuration(args);  // ignores the mask
  now += std::chrono::milliseconds(2250);
  LogUtils::LogWithDuration(args);
  EXPECT_EQ(log().Messages(LogType::Log), (std::vector<std::string>{"x 500 500", "x 250 750"}));
}

TEST_F(LogUtilsTest, FileSinkTakesLogFileAndEveryLine) {
  testing_support::TempDir dir("log_utils");
  engine::ApplicationFacts facts;
  facts.persistentDataPath = dir.path().string();
  engine::Application::Configure(facts);
  const LogArg line[] = {"to file"};
  LogUtils::LogFile(line);  // no file sink yet: nothing
  auto file = std::make_shared<FileLogger>();
  EXPECT_EQ(log().Count("log file: " + file->path()), 1);
  EXPECT_EQ(std::filesystem::path(file->path()).parent_path(), dir.path());
  LogUtils::RegisterLogger(file);
  LogUtils::LogFile(line);  // ignores the mask
  EnableStartUpTypes();
  const LogArg warn[] = {"warned"};
  LogUtils::Warn(warn);
  LogUtils::FlushFile();
  std::ifstream in(file->path());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "to file\nwarned\n");
}

TEST_F(LogUtilsTest, ScriptsCallItWithTheirValues) {
  bridge::LuaState state;
  {
    bridge::Binder b(state);
    b.BeginModule("Solkrat.Utils");
    RegisterLogUtils(b);
    b.EndModule();
  }
  state.Start();
  ASSERT_TRUE(testing_support::LuaRun(state.L(), R"(
    local L = Solkrat.Utils.LogUtils
    L.RegisterLogType({3, 2, 0})
    L.Debug("a", 5, {1, 2}, nil, true)
    L.Warn("w")
    line = L.BuildLog("b", 2.5)
  )"));
  EXPECT_EQ(log().Messages(LogType::Log), std::vector<std::string>{"a 5 [ 1 2 ] True"});
  EXPECT_EQ(log().Messages(LogType::Warning), std::vector<std::string>{"w"});
  EXPECT_EQ(testing_support::LuaEval(state.L(), "line"), "b 2.5");
  EXPECT_EQ(LogUtils::warnCount(), 1);
}

}  // namespace
}  // namespace foundation
