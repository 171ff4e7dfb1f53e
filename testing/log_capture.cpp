#include "testing/log_capture.h"

namespace testing_support {

LogCapture::LogCapture() {
  engine::Debug::SetEcho(false);
  hook_ = engine::Debug::AddHook(
      [this](std::string_view message, std::string_view, engine::LogType type) {
        std::lock_guard lock(mutex_);
        lines_.push_back({type, std::string(message)});
      });
}

LogCapture::~LogCapture() {
  engine::Debug::RemoveHook(hook_);
  engine::Debug::SetEcho(true);
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Messages(engine::LogType type) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.type == type) out.push_back(l.message);
  return out;
}

int LogCapture::Count(std::string_view contains) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& l : lines_) n += l.message.find(contains) != std::string::npos;
  return n;
}

int LogCapture::Count(engine::LogType type, std::string_view contains) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& l : lines_) n += l.type == type && l.message.find(contains) != std::string::npos;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace testing_support
