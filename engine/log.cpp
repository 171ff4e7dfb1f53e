#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "engine/seam.h"
#include "engine/thread_annotations.h"

namespace engine {
namespace {

// Shared by every logging thread.
struct LogState {
  Mutex mutex;
  std::vector<std::pair<int, std::shared_ptr<const Debug::Hook>>> hooks HOST_GUARDED_BY(mutex);
  int nextId HOST_GUARDED_BY(mutex) = 1;
  bool echo HOST_GUARDED_BY(mutex) = true;
  // Read without the lock on every line; switched from any thread.
  std::atomic<bool> enabled{true};
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging works during exit
  return *state;
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }
void Debug::LogException(std::string_view message) { Write(LogType::Exception, message); }

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  LogState& s = State();
  if (!s.enabled.load(std::memory_order_relaxed)) return;
  std::vector<std::shared_ptr<const Hook>> hooks;
  {
    MutexLock lock(s.mutex);
    if (s.echo) {
      // A failed console write (its reader gone; the program ignores SIGPIPE) loses this line
      // only: nothing retries or reports it, the hooks below still run, later lines are tried.
      std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogTypeName(type).size()),
                   LogTypeName(type).data(), static_cast<int>(message.size()), message.data());
    }
    hooks.reserve(s.hooks.size());
    for (auto& entry : s.hooks) hooks.push_back(entry.second);
  }
  // Called outside the lock, so a hook may log or change the hooks itself.
  for (auto& hook : hooks) (*hook)(message, stackTrace, type);
}

int Debug::AddHook(Hook hook) {
  LogState& s = State();
  MutexLock lock(s.mutex);
  int id = s.nextId++;
  s.hooks.emplace_back(id, std::make_shared<const Hook>(std::move(hook)));
  return id;
}

void Debug::RemoveHook(int id) {
  LogState& s = State();
  MutexLock lock(s.mutex);
  std::erase_if(s.hooks, [id](const auto& h) { return h.first == id; });
}

void Debug::SetEcho(bool echo) {
  LogState& s = State();
  MutexLock lock(s.mutex);
  s.echo = echo;
}

void Debug::SetEnabled(bool enabled) { State().enabled.store(enabled, std::memory_order_relaxed); }

bool Debug::enabled() { return State().enabled.load(std::memory_order_relaxed); }

}  // namespace engine

namespace engine {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"engine.Debug enabled", engine::ResetLayer::StandIns,
                                         [] { Debug::SetEnabled(true); }};

}  // namespace
}  // namespace engine
