#include "engine/task_queue.h"

#include <utility>

#include "engine/event.h"
#include "engine/main_thread.h"

namespace engine {

bool TaskQueue::Post(Task task) {
  if (!task) return false;
  {
    MutexLock lock(m_mutex);
    if (!m_closed) {
      m_tasks.push_back(std::move(task));
      m_hasTasks.store(true, std::memory_order_release);
      return true;
    }
  }
  // Refused: the task goes here, outside the lock (its destruction may post again).
  task = nullptr;
  return false;
}

std::size_t TaskQueue::RunBatch() {
  HOST_ASSERT_MAIN_THREAD("TaskQueue::RunPending");
  // A task that runs the queue again (a nested frame) finds the batch taken.
  std::vector<Task> batch = std::move(m_running);
  batch.clear();
  {
    MutexLock lock(m_mutex);
    batch.swap(m_tasks);
    m_hasTasks.store(false, std::memory_order_relaxed);
  }
  for (Task& task : batch) {
    try {
      task();
    } catch (...) {
      detail::LogCallbackException("a posted task");
    }
    task = nullptr;  // its captures go now, in order
  }
  const std::size_t ran = batch.size();
  batch.clear();
  m_running = std::move(batch);
  return ran;
}

void TaskQueue::Close() {
  std::vector<Task> dropped;
  {
    MutexLock lock(m_mutex);
    m_closed = true;
    dropped.swap(m_tasks);
    m_hasTasks.store(false, std::memory_order_relaxed);
  }
  dropped.clear();  // outside the lock: a task's destruction may post (and is refused)
}

std::size_t TaskQueue::pendingCount() const {
  MutexLock lock(m_mutex);
  return m_tasks.size();
}

bool TaskQueue::closed() const {
  MutexLock lock(m_mutex);
  return m_closed;
}

}  // namespace engine
