// LogUtils: the small logging facade that scripts reach as Solkrat.Utils.LogUtils (host code may
// call it too). It joins a list of values into one line and hands it to the registered sinks
// (ILogger): the engine-console sink EditorLogger, present from the start, and optionally a
// plain-text FileLogger. Output is gated by a mask of engine log types (bit 1 << type).
//
// Main thread only: the builder, the counters and the sinks are shared static state without a
// lock. LogUtils owns its sinks (shared with whoever registered them).
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/log.h"

namespace foundation {

// One value of a LogUtils line: absent, a value's text form, or an array of (possibly absent)
// members' text forms.
class LogArg {
 public:
  LogArg() = default;  // absent
  LogArg(std::nullptr_t) {}
  LogArg(std::string_view text) : m_Present(true), m_Text(text) {}
  LogArg(const std::string& text) : m_Present(true), m_Text(text) {}
  LogArg(const char* text) : m_Present(text != nullptr), m_Text(text ? text : "") {}
  LogArg(bool v) : m_Present(true), m_Text(v ? "True" : "False") {}
  template <class N>
  requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
      LogArg(N v)
      : m_Present(true), m_Text(TextOf(static_cast<double>(v), std::is_integral_v<N>, v)) {}
  static LogArg Array(std::vector<std::optional<std::string>> members);

  bool present() const { return m_Present; }
  bool isArray() const { return m_IsArray; }
  const std::string& text() const { return m_Text; }
  const std::vector<std::optional<std::string>>& members() const { return m_Members; }

 private:
  template <class N>
  static std::string TextOf(double d, bool integral, N v) {
    if (integral) return std::to_string(v);
    return FloatText(d);
  }
  static std::string FloatText(double d);

  bool m_Present = false;
  bool m_IsArray = false;
  std::string m_Text;
  std::vector<std::optional<std::string>> m_Members;
};

using LogArgs = std::span<const LogArg>;

class ILogger {
 public:
  virtual ~ILogger() = default;
  virtual void Print(const std::string& content, engine::LogType type) = 0;
};

// Errors and warnings go to the engine console as warnings, log lines as plain messages; every
// other type is dropped.
class EditorLogger : public ILogger {
 public:
  void Print(const std::string& content, engine::LogType type) override;
};

// A new UTF-8 text file in the persistent data path named
// "lualog_{month}-{day}_{hour}-{minute}_{process id}.log" (created or overwritten); its path is
// written to the engine console ("log file: " and the path).
class FileLogger : public ILogger {
 public:
  FileLogger();
  void Print(const std::string& content, engine::LogType type) override;
  void Flush();
  const std::string& path() const { return m_Path; }

 private:
  std::string m_Path;
  std::ofstream m_fs;
};

class LogUtils {
 public:
  LogUtils() = delete;

  static void RegisterLogType(std::span<const engine::LogType> args);
  static void RegisterLogger(std::shared_ptr<ILogger> logger);

  static void Debug(LogArgs args) { SystemDebug({}, args); }
  static void Warn(LogArgs args) { SystemWarn({}, args); }
  // Counted, gated and printed as a warning.
  static void Error(LogArgs args) { SystemWarn({}, args); }
  static void SystemDebug(std::string_view filterName, LogArgs args);
  static void SystemWarn(std::string_view filterName, LogArgs args);
  static void SystemError(std::string_view filterName, LogArgs args);
  static void PrintLog(engine::LogType type, std::string_view filterName, LogArgs args);
  static std::string BuildLog(LogArgs args);
  // Prints to the file sink only, ignoring the mask.
  static void LogFile(LogArgs args);
  static void FlushFile();
  // The time prefix: local "h:m:s:ms", the engine's time since start, the frame count.
  static void UpdateTime();
  static void InitLogWithDuration();
  static void LogWithDuration(LogArgs args);

  static int errorCount();
  static int warnCount();
  static int logFlags();
  static const std::optional<std::string>& timeStr();

  // Tests only: the local wall clock LogUtils reads, and the state back to its start.
  static void SetClockForTesting(std::function<std::chrono::system_clock::time_point()> clock);
  static void ResetForTesting();
};

}  // namespace foundation
