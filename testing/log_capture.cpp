#include "testing/log_capture.h"

namespace testing_support {

LogCapture::LogCapture() {
  engine::Debug::SetEcho(false);
  m_hook = engine::Debug::AddHook(
      [this](std::string_view message, std::string_view, engine::LogType type) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({type, std::string(message)});
      });
}

LogCapture::~LogCapture() {
  engine::Debug::RemoveHook(m_hook);
  engine::Debug::SetEcho(true);
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

std::vector<std::string> LogCapture::Messages(engine::LogType type) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> out;
  for (const auto& l : m_lines)
    if (l.type == type) out.push_back(l.message);
  return out;
}

int LogCapture::Count(std::string_view contains) const {
  std::lock_guard lock(m_mutex);
  int n = 0;
  for (const auto& l : m_lines) n += l.message.find(contains) != std::string::npos;
  return n;
}

int LogCapture::Count(engine::LogType type, std::string_view contains) const {
  std::lock_guard lock(m_mutex);
  int n = 0;
  for (const auto& l : m_lines)
    n += l.type == type && l.message.find(contains) != std::string::npos;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
}

}  // namespace testing_support
