// The engine's log: plain, warning, error and exception lines, with message hooks.
//
// Any thread may log and add or remove hooks. Hooks run on the logging thread, in the order they
// were added, outside the log's lock (a hook may log; it must then guard its own recursion).
// Lines also go to standard error unless that echo is switched off (tests capture them instead).
// While the log is disabled (SetEnabled(false)) it writes nothing: no echo, no hooks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// Text of a log type as the engine prints it ("Error", "Warning", ...).
std::string_view LogTypeName(LogType type);

class Debug {
 public:
  using Hook =
      std::function<void(std::string_view message, std::string_view stackTrace, LogType type)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogException(std::string_view message);
  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

  // Adds a hook called for every line from any thread; the result removes it again.
  static int AddHook(Hook hook);
  static void RemoveHook(int id);

  // Whether lines are echoed to standard error (on by default).
  static void SetEcho(bool echo);

  // The log's enabled switch (on by default); while off every line is dropped.
  static void SetEnabled(bool enabled);
  static bool enabled();
};

}  // namespace engine
