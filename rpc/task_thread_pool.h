// TaskThreadPool: the worker threads on which every answer callback and quest handler runs. It
// starts initThreadCount normal workers, grows to perfectThreadCount normal workers and then to
// maxThreadCount with temporary ones that leave after tempLatencySeconds without work, and refuses
// tasks when stopped or when maxQueueLengthLimitation (> 0) tasks are already queued. An error
// thrown by a task goes to the pool's recorder and never ends a worker.
// Wakeup and Close may be called from any thread (Close not from one of the pool's own tasks).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/result.h"
#include "rpc/error_recorder.h"

namespace rpc {

class ITask {
 public:
  virtual ~ITask() = default;
  virtual void Run() = 0;
};

class ActionTask : public ITask {
 public:
  explicit ActionTask(std::function<void()> action) : m_action(std::move(action)) {}
  void Run() override {
    if (m_action) m_action();
  }

 private:
  std::function<void()> m_action;
};

class TaskThreadPool {
 public:
  static constexpr const char* kNormalWorkerName = "KIRN.ThreadPool.NormalWorker";
  static constexpr const char* kTempWorkerName = "KIRN.ThreadPool.TempWorker";

  // The pool, or an argument failure (KIRN_EC_CORE_UNKNOWN_ERROR) naming the parameter.
  static engine::Result<std::unique_ptr<TaskThreadPool>> Create(
      std::int32_t initThreadCount, std::int32_t perfectThreadCount, std::int32_t maxThreadCount,
      std::int32_t maxQueueLengthLimitation, std::int32_t tempLatencySeconds,
      bool usingBackGroundThread);
  // Closes without dropping what is queued.
  ~TaskThreadPool();
  TaskThreadPool(const TaskThreadPool&) = delete;
  TaskThreadPool& operator=(const TaskThreadPool&) = delete;

  // Queues a task; false for a null task, a stopped pool or a full queue.
  bool Wakeup(std::shared_ptr<ITask> task);
  bool Wakeup(std::function<void()> action);
  // Stops the pool; queued tasks still run unless `dropAllTasks`. Waits for the workers to leave
  // unless they are background threads.
  void Close(bool dropAllTasks);

  void SetErrorRecorder(std::shared_ptr<ErrorRecorder> recorder);
  static void SetDefaultErrorRecorder(std::shared_ptr<ErrorRecorder> recorder);

  // Counts, for tests and diagnostics.
  struct Counts {
    std::int32_t normal = 0;
    std::int32_t temporary = 0;
    std::int32_t busy = 0;
    std::int32_t queued = 0;
  };
  Counts GetCounts() const;

  struct Core;

 private:
  TaskThreadPool(std::shared_ptr<Core> core, std::int32_t perfectCount, std::int32_t maxCount,
                 std::int32_t maxQueueLength);

  std::int32_t m_perfectCount;
  std::int32_t m_maxCount;
  std::int32_t m_maxQueueLength;
  std::shared_ptr<Core> m_core;
};

}  // namespace rpc
