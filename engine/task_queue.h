// TaskQueue: the engine's posted tasks. Any thread posts a task; the engine's main thread runs
// them at one step of its frame (engine/engine.h), in posting order.
//
// Threads: Post and Close may be called from any thread; RunPending only from the main thread.
// Ownership: the engine owns its queue and hands it out as a std::shared_ptr (Engine::tasks()),
// so a worker keeps a reference that outlives the engine safely. When the engine is destroyed
// it closes the queue: the tasks still waiting are dropped without running (destroyed on the
// main thread), and later posts are refused (the task is destroyed on the posting thread; Post
// returns false). A task's captures must therefore be safe to destroy on the posting thread.
//
//   std::shared_ptr<engine::TaskQueue> tasks = engine.tasks();   // main thread, at set-up
//   worker = std::thread([tasks] { tasks->Post([] { /* main thread, next frame */ }); });
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/thread_annotations.h"

namespace engine {

class TaskQueue {
 public:
  using Task = std::function<void()>;

  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Any thread. Appends the task; false (the task dropped) once the queue is closed.
  bool Post(Task task) HOST_EXCLUDES(m_mutex);

  // Main thread. Runs the tasks posted before this call, oldest first; tasks posted while they
  // run wait for the next call. A task that throws is logged and the others still run. Returns
  // the number of tasks run.
  std::size_t RunPending() HOST_EXCLUDES(m_mutex) {
    // A frame without tasks takes no lock and makes no call.
    return m_hasTasks.load(std::memory_order_acquire) ? RunBatch() : 0;
  }

  // Drops the waiting tasks without running them and refuses later posts.
  void Close() HOST_EXCLUDES(m_mutex);

  // Any thread; a snapshot.
  std::size_t pendingCount() const HOST_EXCLUDES(m_mutex);
  bool closed() const HOST_EXCLUDES(m_mutex);

 private:
  std::size_t RunBatch() HOST_EXCLUDES(m_mutex);

  mutable Mutex m_mutex;
  std::vector<Task> m_tasks HOST_GUARDED_BY(m_mutex);
  bool m_closed HOST_GUARDED_BY(m_mutex) = false;
  // Whether m_tasks may be non-empty.
  std::atomic<bool> m_hasTasks{false};
  // Main thread only: the batch being run (kept to reuse its storage).
  std::vector<Task> m_running;
};

}  // namespace engine
