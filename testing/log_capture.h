// Captures the engine's log lines while it lives, for tests; the echo to standard error is off
// meanwhile. Thread-safe: lines logged from any thread are recorded.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace testing_support {

struct LogLine {
  engine::LogType type;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // Lines of one type, or containing a text.
  std::vector<std::string> Messages(engine::LogType type) const;
  int Count(std::string_view contains) const;
  int Count(engine::LogType type, std::string_view contains) const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<LogLine> m_lines;
  int m_hook = 0;
};

}  // namespace testing_support
