// GameLogManager: the game-side log calls of the host. They write nothing: the host's own lines
// go through the logging facade. Any thread; the calls have no effect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

class GameLogManager {
 public:
  static void Log(int logType, std::string_view text) {}
  static void Log(int logType, std::string_view format, const std::vector<std::string>& values) {}
  static void LogWarning(int logType, std::string_view text) {}
  static void LogWarning(int logType, std::string_view format,
                         const std::vector<std::string>& values) {}
  static void LogError(int logType, std::string_view text) {}
  static void LogError(int logType, std::string_view format,
                       const std::vector<std::string>& values) {}
  static void LogException(int logType, std::string_view text) {}
  static void LogException(int logType, std::string_view format,
                           const std::vector<std::string>& values) {}
};

}  // namespace app
