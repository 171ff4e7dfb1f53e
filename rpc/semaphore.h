// A counting semaphore with an unbounded and a timed wait. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rpc {

class Semaphore {
 public:
  explicit Semaphore(std::int64_t initial = 0) : m_count(initial) {}

  // Notifies after the lock (the woken waiter does not block on it again): the semaphore must
  // outlive the call, which its owners' shared ownership gives.
  void Release(std::int64_t n = 1) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_count += n;
    }
    if (n == 1) {
      m_cv.notify_one();
    } else {
      m_cv.notify_all();
    }
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_count > 0; });
    --m_count;
  }
  // False when `timeout` passed without a release.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_count > 0; })) return false;
    --m_count;
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::int64_t m_count;
};

}  // namespace rpc

namespace rpc {

// A manual-reset event: Set releases every waiter until Reset. Any thread.
class ManualResetEvent {
 public:
  // Notifies under the lock: a waiter that returns may destroy the event at once.
  void Set() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    m_cv.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_set; });
  }
  // False when `timeout` passed unset.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [this] { return m_set; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_set = false;
};

}  // namespace rpc
