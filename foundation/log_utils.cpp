#include "foundation/log_utils.h"

#include <unistd.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/application.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "engine/time.h"

namespace foundation {
namespace {

using Clock = std::chrono::system_clock;

struct State {
  int errorCount = 0;
  int warnCount = 0;
  std::string sb;
  int logFlags = 0;
  std::vector<std::shared_ptr<ILogger>> loggerList{std::make_shared<EditorLogger>()};
  std::optional<std::string> timeStr;
  std::shared_ptr<ILogger> fileLogger;
  // Milliseconds since the minimum date (0001-01-01); 0 is the minimum date itself.
  std::int64_t lastLogTime = 0;
  std::int64_t firstLogTime = 0;
  std::function<Clock::time_point()> clock;
};

State& S() {
  static State state;
  return state;
}

Clock::time_point Now() { return S().clock ? S().clock() : Clock::now(); }

// Milliseconds from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kMinDateToEpochMs = 62135596800000LL;

std::int64_t SinceMinDateMs(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() +
         kMinDateToEpochMs;
}

std::tm LocalTm(Clock::time_point t) {
  std::time_t secs = Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string LogArg::FloatText(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

LogArg LogArg::Array(std::vector<std::optional<std::string>> members) {
  LogArg a;
  a.m_Present = true;
  a.m_IsArray = true;
  a.m_Members = std::move(members);
  return a;
}

void EditorLogger::Print(const std::string& content, engine::LogType type) {
  switch (type) {
    case engine::LogType::Error:
    case engine::LogType::Warning:
      engine::Debug::LogWarning(content);
      break;
    case engine::LogType::Log:
      engine::Debug::Log(content);
      break;
    default:
      break;
  }
}

FileLogger::FileLogger() {
  std::tm tm = LocalTm(Now());
  std::string name = "lualog_" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday) +
                     "_" + std::to_string(tm.tm_hour) + "-" + std::to_string(tm.tm_min) + "_" +
                     std::to_string(::getpid()) + ".log";
  m_Path = (std::filesystem::path(engine::Application::persistentDataPath()) / name).string();
  m_fs.open(m_Path, std::ios::binary | std::ios::trunc);
  engine::Debug::Log("log file: " + m_Path);
}

void FileLogger::Print(const std::string& content, engine::LogType) { m_fs << content << '\n'; }

void FileLogger::Flush() { m_fs.flush(); }

void LogUtils::RegisterLogType(std::span<const engine::LogType> args) {
  for (engine::LogType t : args) S().logFlags |= 1 << static_cast<int>(t);
}

void LogUtils::RegisterLogger(std::shared_ptr<ILogger> logger) {
  if (!logger) return;
  if (dynamic_cast<FileLogger*>(logger.get())) S().fileLogger = logger;
  S().loggerList.push_back(std::move(logger));
}

void LogUtils::SystemDebug(std::string_view filterName, LogArgs args) {
  HOST_ASSERT_MAIN_THREAD("LogUtils");
  if (!S().loggerList.empty() && (S().logFlags & (1 << static_cast<int>(engine::LogType::Log))))
    PrintLog(engine::LogType::Log, filterName, args);
}

void LogUtils::SystemWarn(std::string_view filterName, LogArgs args) {
  HOST_ASSERT_MAIN_THREAD("LogUtils");
  ++S().warnCount;
  if (S().logFlags & (1 << static_cast<int>(engine::LogType::Warning)))
    PrintLog(engine::LogType::Warning, filterName, args);
}

void LogUtils::SystemError(std::string_view filterName, LogArgs args) {
  HOST_ASSERT_MAIN_THREAD("LogUtils");
  ++S().errorCount;
  if (S().logFlags & (1 << static_cast<int>(engine::LogType::Error)))
    PrintLog(engine::LogType::Error, filterName, args);
}

void LogUtils::PrintLog(engine::LogType type, std::string_view, LogArgs args) {
  const std::string line = BuildLog(args);
  // A copy: a sink may register another while printing.
  std::vector<std::shared_ptr<ILogger>> sinks = S().loggerList;
  for (const auto& sink : sinks) sink->Print(line, type);
}

std::string LogUtils::BuildLog(LogArgs args) {
  State& s = S();
  if (args.empty() || s.loggerList.empty()) return {};
  s.sb.clear();
  if (s.timeStr) s.sb += *s.timeStr;
  for (const LogArg& a : args) {
    if (!a.present()) continue;
    if (!s.sb.empty()) s.sb += ' ';
    if (a.isArray()) {
      s.sb += "[ ";
      for (const auto& m : a.members()) {
        if (!m) continue;
        s.sb += *m;
        s.sb += ' ';
      }
      s.sb += ']';
    } else {
      s.sb += a.text();
    }
  }
  return s.sb;
}

void LogUtils::LogFile(LogArgs args) {
  HOST_ASSERT_MAIN_THREAD("LogUtils");
  if (S().loggerList.empty()) return;
  const std::string line = BuildLog(args);
  if (S().fileLogger) S().fileLogger->Print(line, engine::LogType::Log);
}

void LogUtils::FlushFile() {
  if (auto* f = dynamic_cast<FileLogger*>(S().fileLogger.get())) f->Flush();
}

void LogUtils::UpdateTime() {
  const Clock::time_point now = Now();
  std::tm tm = LocalTm(now);
  const auto ms = SinceMinDateMs(now) % 1000;
  State& s = S();
  s.sb.clear();
  s.sb += std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min) + ":" +
          std::to_string(tm.tm_sec) + ":" + std::to_string(ms) + " " +
          LogArg(engine::Time::time()).text() + " " + std::to_string(engine::Time::frameCount());
  s.timeStr = s.sb;
}

void LogUtils::InitLogWithDuration() {
  const std::int64_t now = SinceMinDateMs(Now());
  S().firstLogTime = now;
  S().lastLogTime = now;
}

void LogUtils::LogWithDuration(LogArgs args) {
  State& s = S();
  const std::int64_t now = SinceMinDateMs(Now());
  const std::int64_t sinceLast = now - s.lastLogTime;
  s.lastLogTime = now;
  const std::int64_t sinceFirst = now - s.firstLogTime;
  // The millisecond component of each span (0 to 999).
  engine::Debug::Log(BuildLog(args) + " " + std::to_string(sinceLast % 1000) + " " +
                     std::to_string(sinceFirst % 1000));
}

int LogUtils::errorCount() { return S().errorCount; }
int LogUtils::warnCount() { return S().warnCount; }
int LogUtils::logFlags() { return S().logFlags; }
const std::optional<std::string>& LogUtils::timeStr() { return S().timeStr; }

void LogUtils::SetClockForTesting(std::function<Clock::time_point()> clock) {
  S().clock = std::move(clock);
}

void LogUtils::ResetForTesting() { S() = State(); }

}  // namespace foundation

namespace foundation {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"foundation.LogUtils", engine::ResetLayer::Foundation,
                                         [] { LogUtils::ResetForTesting(); }};

}  // namespace
}  // namespace foundation
