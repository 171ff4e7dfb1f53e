// AsyncOperation: an operation that completes over later frames (a scene load now; content
// loads and web requests derive from it), with its progress, completion callbacks, and awaitable
// by routines (`co_await *operation`).
//
// Main thread only: the producer calls SetProgress/Complete on the main thread, so the completed
// callbacks run there. Whoever starts an operation owns it (scene loads: the engine, for its whole
// life); callbacks and routines waiting on it only borrow it. A routine waiting on an operation
// that is destroyed resumes as if it had completed.
#pragma once

#include <functional>
#include <vector>

#include "engine/routine.h"

namespace engine {

class AsyncOperation {
 public:
  using Callback = std::function<void(AsyncOperation*)>;

  AsyncOperation() = default;
  virtual ~AsyncOperation();
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  bool isDone() const { return m_done; }
  // 0..1; 1 once done.
  float progress() const { return m_progress; }

  int priority() const { return m_priority; }
  void set_priority(int priority) { m_priority = priority; }

  // For scene loads: while false, the load stops at progress 0.9 and the scene is not activated.
  bool allowSceneActivation() const { return m_allowSceneActivation; }
  void set_allowSceneActivation(bool allow) { m_allowSceneActivation = allow; }

  // The completion callbacks: each is called exactly once, when the operation completes, or at
  // once when it already has. An exception escaping a callback is logged.
  struct CompletedEvent {
    void operator+=(Callback callback);

   private:
    friend class AsyncOperation;
    explicit CompletedEvent(AsyncOperation* op) : m_op(op) {}
    AsyncOperation* m_op;
  };
  CompletedEvent completed{this};

  // Producer side.
  void SetProgress(float progress);
  // Marks the operation done (progress 1) and calls the completed callbacks; later calls do
  // nothing.
  void Complete();

 private:
  friend class Coroutine;
  friend void detail::SuspendOn(Coroutine*, std::coroutine_handle<>, const detail::WaitSpec&);
  void RemoveWaiter(Coroutine* c);

  bool m_done = false;
  bool m_allowSceneActivation = true;
  int m_priority = 0;
  float m_progress = 0;
  std::vector<Callback> m_callbacks;
  std::vector<Coroutine*> m_waiters;  // routines suspended on this operation (not owned)
};

}  // namespace engine
