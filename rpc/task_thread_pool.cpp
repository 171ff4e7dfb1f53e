#include "rpc/task_thread_pool.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <string>
#include <system_error>
#include <thread>

#include "engine/thread_annotations.h"
#include "rpc/error_code.h"
#include "rpc/semaphore.h"

namespace rpc {

namespace {

engine::Mutex g_defaultRecorderMutex;
std::shared_ptr<ErrorRecorder> g_defaultRecorder HOST_GUARDED_BY(g_defaultRecorderMutex);

std::shared_ptr<ErrorRecorder> DefaultRecorder() {
  engine::MutexLock lock(g_defaultRecorderMutex);
  return g_defaultRecorder;
}

void NameThisThread(const char* name) {
  // The system keeps 15 bytes of a thread's name.
  std::string shortName(name);
  if (shortName.size() > 15) shortName = shortName.substr(shortName.size() - 15);
  pthread_setname_np(pthread_self(), shortName.c_str());
}

}  // namespace

struct TaskThreadPool::Core {
  explicit Core(bool background, std::int32_t tempLatencySeconds)
      : backgroundThread(background), tempThreadLatencySeconds(tempLatencySeconds) {}

  const bool backgroundThread;
  const std::int32_t tempThreadLatencySeconds;
  Semaphore semaphore;

  engine::Mutex mutex;
  std::int32_t normalThreadCount HOST_GUARDED_BY(mutex) = 0;
  std::int32_t busyThreadCount HOST_GUARDED_BY(mutex) = 0;
  std::int32_t tempThreadCount HOST_GUARDED_BY(mutex) = 0;
  bool stopped HOST_GUARDED_BY(mutex) = false;
  std::shared_ptr<Semaphore> quitSemaphore HOST_GUARDED_BY(mutex);
  std::deque<std::shared_ptr<ITask>> taskQueue HOST_GUARDED_BY(mutex);
  std::shared_ptr<ErrorRecorder> errorRecorder HOST_GUARDED_BY(mutex) = DefaultRecorder();

  void RunTask(const std::shared_ptr<ITask>& task) {
    try {
      task->Run();
    } catch (const std::exception& e) {
      if (auto r = Recorder()) r->RecordError(e);
    } catch (...) {
      if (auto r = Recorder()) r->RecordError(RecordedError("A pool task threw an unknown error."));
    }
    engine::MutexLock lock(mutex);
    --busyThreadCount;
  }

  std::shared_ptr<ErrorRecorder> Recorder() {
    engine::MutexLock lock(mutex);
    return errorRecorder;
  }

  // Takes the next task (busy + 1), or says the worker should leave.
  enum class Take { kTask, kLeave, kIdle };
  Take TakeTask(std::shared_ptr<ITask>* task) HOST_REQUIRES(mutex) {
    if (!taskQueue.empty()) {
      *task = std::move(taskQueue.front());
      taskQueue.pop_front();
      ++busyThreadCount;
      return Take::kTask;
    }
    return stopped ? Take::kLeave : Take::kIdle;
  }

  void Exit(bool temporary) HOST_REQUIRES(mutex) {
    if (temporary) {
      --tempThreadCount;
    } else {
      --normalThreadCount;
    }
    if (normalThreadCount == 0 && tempThreadCount == 0 && stopped && !backgroundThread &&
        quitSemaphore) {
      quitSemaphore->Release();
    }
  }

  static void NormalLoop(const std::shared_ptr<Core>& core) {
    NameThisThread(kNormalWorkerName);
    while (true) {
      core->semaphore.Wait();
      std::shared_ptr<ITask> task;
      {
        engine::MutexLock lock(core->mutex);
        const Take t = core->TakeTask(&task);
        if (t == Take::kLeave) {
          core->Exit(false);
          return;
        }
        if (t == Take::kIdle) continue;
      }
      core->RunTask(task);
    }
  }

  static void TempLoop(const std::shared_ptr<Core>& core) {
    NameThisThread(kTempWorkerName);
    using Clock = std::chrono::steady_clock;
    std::int64_t budget = core->tempThreadLatencySeconds;
    auto mark = Clock::now();
    while (true) {
      core->semaphore.WaitFor(std::chrono::milliseconds(std::max<std::int64_t>(budget, 0) * 1000));
      std::shared_ptr<ITask> task;
      {
        engine::MutexLock lock(core->mutex);
        const Take t = core->TakeTask(&task);
        if (t == Take::kLeave) {
          core->Exit(true);
          return;
        }
        if (t == Take::kIdle) {
          const double idle = std::chrono::duration<double>(Clock::now() - mark).count();
          budget -= std::llround(idle);
          mark = Clock::now();
          if (budget <= 0) {
            core->Exit(true);
            return;
          }
          continue;
        }
      }
      core->RunTask(task);
      mark = Clock::now();
    }
  }
};

engine::Result<std::unique_ptr<TaskThreadPool>> TaskThreadPool::Create(
    std::int32_t initThreadCount, std::int32_t perfectThreadCount, std::int32_t maxThreadCount,
    std::int32_t maxQueueLengthLimitation, std::int32_t tempLatencySeconds,
    bool usingBackGroundThread) {
  const auto fail = [](const char* text) {
    return engine::Failure(ErrorCode::KIRN_EC_CORE_UNKNOWN_ERROR, text);
  };
  if (initThreadCount < 0) return fail("Param initThreadCount is less than Zero.");
  if (maxThreadCount <= 0) return fail("Param maxThreadCount is less than or equal to Zero.");
  if (perfectThreadCount < initThreadCount) {
    return fail("Param perfectThreadCount is less than initThreadCount");
  }
  if (maxThreadCount < perfectThreadCount) {
    return fail("Param maxThreadCount is less than perfectThreadCount");
  }
  auto core = std::make_shared<Core>(usingBackGroundThread, tempLatencySeconds);
  std::unique_ptr<TaskThreadPool> pool(
      new TaskThreadPool(core, perfectThreadCount, maxThreadCount, maxQueueLengthLimitation));
  for (std::int32_t i = 0; i < initThreadCount; ++i) {
    {
      engine::MutexLock lock(core->mutex);
      ++core->normalThreadCount;
    }
    try {
      std::thread([core] { Core::NormalLoop(core); }).detach();
    } catch (const std::system_error&) {
      engine::MutexLock lock(core->mutex);
      --core->normalThreadCount;
      return fail("A pool worker thread could not be started.");
    }
  }
  return pool;
}

TaskThreadPool::TaskThreadPool(std::shared_ptr<Core> core, std::int32_t perfectCount,
                               std::int32_t maxCount, std::int32_t maxQueueLength)
    : m_perfectCount(perfectCount),
      m_maxCount(maxCount),
      m_maxQueueLength(maxQueueLength),
      m_core(std::move(core)) {}

TaskThreadPool::~TaskThreadPool() { Close(false); }

bool TaskThreadPool::Wakeup(std::function<void()> action) {
  if (!action) return false;
  return Wakeup(std::make_shared<ActionTask>(std::move(action)));
}

bool TaskThreadPool::Wakeup(std::shared_ptr<ITask> task) {
  if (!task) return false;
  enum class Grow { kNone, kNormal, kTemp } grow = Grow::kNone;
  {
    engine::MutexLock lock(m_core->mutex);
    if (m_core->stopped) return false;
    if (m_maxQueueLength > 0 &&
        m_core->taskQueue.size() >= static_cast<std::size_t>(m_maxQueueLength)) {
      return false;
    }
    m_core->taskQueue.push_back(std::move(task));
    const auto demand =
        static_cast<std::int64_t>(m_core->taskQueue.size()) + m_core->busyThreadCount;
    if (demand >= m_core->normalThreadCount + m_core->tempThreadCount) {
      if (m_core->normalThreadCount < m_perfectCount) {
        ++m_core->normalThreadCount;
        grow = Grow::kNormal;
      } else if (m_core->normalThreadCount + m_core->tempThreadCount < m_maxCount) {
        ++m_core->tempThreadCount;
        grow = Grow::kTemp;
      }
    }
  }
  if (grow != Grow::kNone) {
    auto core = m_core;
    try {
      if (grow == Grow::kNormal) {
        std::thread([core] { Core::NormalLoop(core); }).detach();
      } else {
        std::thread([core] { Core::TempLoop(core); }).detach();
      }
    } catch (const std::system_error& e) {
      // The task stays queued for the workers there are.
      engine::MutexLock lock(m_core->mutex);
      if (grow == Grow::kNormal) {
        --m_core->normalThreadCount;
      } else {
        --m_core->tempThreadCount;
      }
    }
  }
  m_core->semaphore.Release();
  return true;
}

void TaskThreadPool::Close(bool dropAllTasks) {
  std::shared_ptr<Semaphore> quit;
  {
    engine::MutexLock lock(m_core->mutex);
    if (m_core->stopped) return;
    if (dropAllTasks) m_core->taskQueue.clear();
    if (!m_core->backgroundThread &&
        (m_core->normalThreadCount > 0 || m_core->tempThreadCount > 0)) {
      quit = std::make_shared<Semaphore>(0);
      m_core->quitSemaphore = quit;
    }
    m_core->stopped = true;
  }
  m_core->semaphore.Release(m_maxCount);
  if (quit) quit->Wait();
}

void TaskThreadPool::SetErrorRecorder(std::shared_ptr<ErrorRecorder> recorder) {
  engine::MutexLock lock(m_core->mutex);
  m_core->errorRecorder = std::move(recorder);
}

void TaskThreadPool::SetDefaultErrorRecorder(std::shared_ptr<ErrorRecorder> recorder) {
  engine::MutexLock lock(g_defaultRecorderMutex);
  g_defaultRecorder = std::move(recorder);
}

TaskThreadPool::Counts TaskThreadPool::GetCounts() const {
  engine::MutexLock lock(m_core->mutex);
  return Counts{m_core->normalThreadCount, m_core->tempThreadCount, m_core->busyThreadCount,
                static_cast<std::int32_t>(m_core->taskQueue.size())};
}

}  // namespace rpc
