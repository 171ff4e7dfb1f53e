#include "rpc/client_engine.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/main_thread.h"
#include "engine/thread_annotations.h"
#include "rpc/connection_monitor.h"
#include "rpc/singleton.h"
#include "rpc/tcp_connection.h"

namespace rpc {

namespace {

struct EngineState {
  engine::Mutex mutex;
  bool inited HOST_GUARDED_BY(mutex) = false;
  bool stopped HOST_GUARDED_BY(mutex) = false;
  bool forbiddenRegisterConnection HOST_GUARDED_BY(mutex) = false;
  bool dropAllTaskWhenQuit HOST_GUARDED_BY(mutex) = false;
  std::int32_t globalConnectTimeoutSeconds HOST_GUARDED_BY(mutex) = 5;
  std::int32_t globalQuestTimeoutSeconds HOST_GUARDED_BY(mutex) = 5;
  std::int32_t maxPayloadSize HOST_GUARDED_BY(mutex) = 0x400000;
  std::shared_ptr<ErrorRecorder> errorRecorder HOST_GUARDED_BY(mutex);
  std::shared_ptr<TaskThreadPool> taskPool HOST_GUARDED_BY(mutex);
  std::thread routineThread HOST_GUARDED_BY(mutex);
  // connection -> (itself, deadline second)
  std::map<const TCPConnection*, std::pair<std::shared_ptr<TCPConnection>, std::int64_t>>
      connectingConnections HOST_GUARDED_BY(mutex);
  std::map<const TCPConnection*, std::shared_ptr<TCPConnection>> allConnections
      HOST_GUARDED_BY(mutex);
  // Wakes the routine thread's one-second sleep when the engine stops.
  std::condition_variable_any wake;
};

// Lives for the whole process (never destroyed): its routine thread may still be running when the
// program exits without closing the engine, and connections reach it until the last moment.
EngineState& State() {
  static EngineState* const state = new EngineState;
  return *state;
}

template <class Duration>
std::int64_t SinceEpoch() {
  return std::chrono::duration_cast<Duration>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void CloseAll(const std::vector<std::shared_ptr<TCPConnection>>& connections) {
  for (const auto& c : connections) c->Close();
}

void RoutineLoop() {
  pthread_setname_np(pthread_self(), "KIRN.Routine");
  EngineState& s = State();
  while (true) {
    std::vector<std::shared_ptr<TCPConnection>> all;
    std::vector<std::shared_ptr<TCPConnection>> expired;
    {
      engine::MutexLock lock(s.mutex);
      if (!s.stopped) s.wake.wait_for(s.mutex, std::chrono::milliseconds(1000));
      if (s.stopped) break;
      const std::int64_t now = ClientEngine::GetCurrentSeconds();
      for (const auto& [key, c] : s.allConnections) all.push_back(c);
      for (const auto& [key, entry] : s.connectingConnections) {
        if (entry.second <= now) expired.push_back(entry.first);
      }
    }
    CloseAll(expired);
    const std::int64_t now = ClientEngine::GetCurrentSeconds();
    for (const auto& c : all) c->CleanTimeoutedCallbacks(now);
  }
  std::vector<std::shared_ptr<TCPConnection>> all;
  {
    engine::MutexLock lock(s.mutex);
    for (const auto& [key, c] : s.allConnections) all.push_back(c);
  }
  CloseAll(all);
}

}  // namespace

engine::Status ClientEngine::Init(const Config* config) {
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  if (s.inited) return engine::Status::Ok();
  const Config defaults;
  const Config& c = config ? *config : defaults;
  const auto& p = c.taskThreadPoolConfig;
  auto pool = TaskThreadPool::Create(p.initThreadCount, p.perfectThreadCount, p.maxThreadCount,
                                     p.maxQueueLengthLimitation, p.tempLatencySeconds,
                                     c.dropAllUnexecutedTaskWhenExiting);
  if (!pool) return pool.status();
  s.stopped = false;
  s.forbiddenRegisterConnection = false;
  s.connectingConnections.clear();
  s.allConnections.clear();
  s.dropAllTaskWhenQuit = c.dropAllUnexecutedTaskWhenExiting;
  s.globalConnectTimeoutSeconds = c.globalConnectTimeoutSeconds;
  s.globalQuestTimeoutSeconds = c.globalQuestTimeoutSeconds;
  s.maxPayloadSize = c.maxPayloadSize;
  s.errorRecorder = c.errorRecorder;
  s.taskPool = std::shared_ptr<TaskThreadPool>(std::move(*pool));
  s.taskPool->SetErrorRecorder(c.errorRecorder);
  s.routineThread = std::thread(RoutineLoop);
  s.inited = true;
  // The monitor closes the engine at the application's quit; it is a scene component, so only
  // the main thread of a running engine can make it.
  if (engine::IsMainThread() && engine::Engine::CurrentOrNull() != nullptr) {
    (void)Singleton<ConnectionMonitor>::Instance();
  }
  return engine::Status::Ok();
}

void ClientEngine::CheckInitStatus() {
  {
    EngineState& s = State();
    engine::MutexLock lock(s.mutex);
    if (s.inited) return;
  }
  (void)Init(nullptr);  // the defaults are in range
}

void ClientEngine::Close() {
  EngineState& s = State();
  std::thread routine;
  std::shared_ptr<TaskThreadPool> pool;
  bool drop = false;
  {
    engine::MutexLock lock(s.mutex);
    if (!s.inited || s.stopped) return;
    s.stopped = true;
    routine = std::move(s.routineThread);
    pool = s.taskPool;
    drop = s.dropAllTaskWhenQuit;
  }
  s.wake.notify_all();
  if (routine.joinable()) routine.join();
  if (pool) pool->Close(drop);
}

bool ClientEngine::RunTask(std::shared_ptr<ITask> task) {
  CheckInitStatus();
  std::shared_ptr<TaskThreadPool> pool;
  {
    EngineState& s = State();
    engine::MutexLock lock(s.mutex);
    pool = s.taskPool;
  }
  return pool && pool->Wakeup(std::move(task));
}

bool ClientEngine::RunTask(std::function<void()> action) {
  if (!action) return false;
  return RunTask(std::make_shared<ActionTask>(std::move(action)));
}

void ClientEngine::ChangeForbiddenRegisterConnection(bool forbidden) {
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  s.forbiddenRegisterConnection = forbidden;
}

std::int64_t ClientEngine::GetCurrentSeconds() { return SinceEpoch<std::chrono::seconds>(); }
std::int64_t ClientEngine::GetCurrentMilliseconds() {
  return SinceEpoch<std::chrono::milliseconds>();
}
std::int64_t ClientEngine::GetCurrentMicroseconds() {
  return SinceEpoch<std::chrono::microseconds>();
}

std::int32_t ClientEngine::GlobalConnectTimeoutSeconds() {
  CheckInitStatus();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  return s.globalConnectTimeoutSeconds;
}

std::int32_t ClientEngine::GlobalQuestTimeoutSeconds() {
  CheckInitStatus();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  return s.globalQuestTimeoutSeconds;
}

std::int32_t ClientEngine::MaxPayloadSize() {
  CheckInitStatus();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  return s.maxPayloadSize;
}

std::shared_ptr<ErrorRecorder> ClientEngine::GetErrorRecorder() {
  CheckInitStatus();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  return s.errorRecorder;
}

bool ClientEngine::RegisterConnectingConnection(const std::shared_ptr<TCPConnection>& conn,
                                                std::int32_t connectTimeout) {
  CheckInitStatus();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  if (s.forbiddenRegisterConnection) return false;
  if (connectTimeout <= 0) connectTimeout = s.globalConnectTimeoutSeconds;
  s.connectingConnections[conn.get()] = {conn, GetCurrentSeconds() + connectTimeout};
  s.allConnections[conn.get()] = conn;
  return true;
}

bool ClientEngine::RegisterConnectedConnection(const std::shared_ptr<TCPConnection>& conn) {
  CheckInitStatus();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  if (s.forbiddenRegisterConnection) return false;
  s.connectingConnections.erase(conn.get());
  s.allConnections[conn.get()] = conn;
  return true;
}

void ClientEngine::UnregisterConnection(const TCPConnection* conn) {
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  s.connectingConnections.erase(conn);
  s.allConnections.erase(conn);
}

void ClientEngine::ResetForTesting() {
  Close();
  EngineState& s = State();
  engine::MutexLock lock(s.mutex);
  s.inited = false;
  s.stopped = false;
  s.taskPool.reset();
  s.connectingConnections.clear();
  s.allConnections.clear();
}

}  // namespace rpc
