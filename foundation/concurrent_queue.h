// ConcurrentQueue<T>: a first-in-first-out queue shared between threads, optionally bounded, with
// blocking (Enqueue, Dequeue) and non-blocking (TryEnqueue, TryDequeue, Peek, Snapshot)
// operations.
//
// Any number of producer and consumer threads. One mutex guards every operation (the items are
// annotated for clang's thread-safety analysis); blocked callers wait on one condition that every
// change (enqueue, dequeue, clear) signals to all waiters, so producers and consumers re-test
// their own condition. The queue owns its items; Dequeue and TryDequeue move them out to the
// caller, Peek copies.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/thread_annotations.h"

namespace foundation {

template <class T>
class ConcurrentQueue {
 public:
  // Bounded to `maxCount` items when it is > 0, unbounded otherwise.
  explicit ConcurrentQueue(int maxCount = 0) : m_MaxCount(maxCount), m_Bounded(maxCount > 0) {}
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  int Count() const {
    engine::MutexLock lock(m_Lock);
    return static_cast<int>(m_Queue.size());
  }
  int MaxCount() const { return m_MaxCount; }
  bool Empty() const { return Count() == 0; }
  // Always false when unbounded.
  bool Full() const {
    engine::MutexLock lock(m_Lock);
    return FullLocked();
  }

  // Waits while the queue is full, then appends.
  void Enqueue(T item) {
    engine::MutexLock lock(m_Lock);
    while (FullLocked()) Wait();
    m_Queue.push_back(std::move(item));
    m_Changed.notify_all();
  }

  // Waits while the queue is empty, then takes the oldest item.
  void Dequeue(T& item) {
    engine::MutexLock lock(m_Lock);
    while (m_Queue.empty()) Wait();
    item = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_Changed.notify_all();
  }

  // False at once when full; otherwise appends.
  bool TryEnqueue(T item) {
    engine::MutexLock lock(m_Lock);
    if (FullLocked()) return false;
    m_Queue.push_back(std::move(item));
    m_Changed.notify_all();
    return true;
  }

  // False at once when empty (item reset to T{}); otherwise takes the oldest item.
  bool TryDequeue(T& item) {
    engine::MutexLock lock(m_Lock);
    if (m_Queue.empty()) {
      item = T{};
      return false;
    }
    item = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_Changed.notify_all();
    return true;
  }

  // False when empty (item reset to T{}); otherwise a copy of the oldest item, left in the queue.
  bool Peek(T& item) const {
    engine::MutexLock lock(m_Lock);
    if (m_Queue.empty()) {
      item = T{};
      return false;
    }
    item = m_Queue.front();
    return true;
  }

  // A copy of the items, oldest first, left in the queue.
  std::vector<T> Snapshot() const {
    engine::MutexLock lock(m_Lock);
    return std::vector<T>(m_Queue.begin(), m_Queue.end());
  }

  void Clear() {
    engine::MutexLock lock(m_Lock);
    m_Queue.clear();
    m_Changed.notify_all();
  }

 private:
  bool FullLocked() const HOST_REQUIRES(m_Lock) {
    return m_Bounded && m_Queue.size() >= static_cast<std::size_t>(m_MaxCount);
  }

  // Waits for the next change with m_Lock held (it is released while waiting, held again after).
  void Wait() HOST_REQUIRES(m_Lock) {
    std::unique_lock<std::mutex> held(m_Lock.native(), std::adopt_lock);
    m_Changed.wait(held);
    held.release();  // the caller's MutexLock still owns the lock
  }

  mutable engine::Mutex m_Lock;
  std::deque<T> m_Queue HOST_GUARDED_BY(m_Lock);
  const int m_MaxCount;
  const bool m_Bounded;
  std::condition_variable m_Changed;
};

}  // namespace foundation
