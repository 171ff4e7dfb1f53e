// ClientEngine: what all RPC connections share: the settings, the registry of connecting and live
// connections, the routine thread ("KIRN.ClientEngine.RoutineThread") that once a second closes
// connections past their connect deadline and expires quests past their time-out, and the task
// pool on which every callback and quest handler runs. It starts on first use and stops once.
// Every function may be called from any thread (Close not from a pool task).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/result.h"
#include "rpc/config.h"
#include "rpc/task_thread_pool.h"

namespace rpc {

class TCPConnection;

class ClientEngine {
 public:
  static constexpr const char* kRoutineThreadName = "KIRN.ClientEngine.RoutineThread";

  // Starts the engine with `config` (the defaults when null); nothing when already started. A
  // pool setting out of range is the pool's argument failure and leaves the engine unstarted.
  static engine::Status Init(const Config* config = nullptr);
  // Init with the defaults when not started yet.
  static void CheckInitStatus();
  // Stops the routine thread (which closes every registered connection) and then the pool. At
  // once when the engine never started.
  static void Close();

  // Runs a task on the pool; false when the pool refuses it (stopped, queue full).
  static bool RunTask(std::shared_ptr<ITask> task);
  static bool RunTask(std::function<void()> action);

  static void ChangeForbiddenRegisterConnection(bool forbidden);

  // UTC time since 1970, floored.
  static std::int64_t GetCurrentSeconds();
  static std::int64_t GetCurrentMilliseconds();
  static std::int64_t GetCurrentMicroseconds();

  static std::int32_t GlobalConnectTimeoutSeconds();
  static std::int32_t GlobalQuestTimeoutSeconds();
  static std::int32_t MaxPayloadSize();
  static std::shared_ptr<ErrorRecorder> GetErrorRecorder();

  // The registry the connections use.
  static bool RegisterConnectingConnection(const std::shared_ptr<TCPConnection>& conn,
                                           std::int32_t connectTimeout);
  static bool RegisterConnectedConnection(const std::shared_ptr<TCPConnection>& conn);
  static void UnregisterConnection(const TCPConnection* conn);

  // Closes the engine if it runs and forgets it, so that the next use starts a new one (tests).
  static void ResetForTesting();
};

}  // namespace rpc
