// The plain singleton: one T per process, created lazily on the first GetInstance() under a
// per-class lock; it lives until the process ends (never destroyed, so it is usable during exit).
// Any thread may call GetInstance(). T derives from SingletonBase<T> and is default-constructible;
// a constructor that throws leaves nothing stored and a later call tries again.
#pragma once

#include <atomic>
#include <mutex>

namespace foundation {

template <class T>
class SingletonBase {
 public:
  static T* GetInstance() {
    if (T* existing = m_instance.load(std::memory_order_acquire)) return existing;
    std::lock_guard lock(m_syslock);
    T* current = m_instance.load(std::memory_order_relaxed);
    if (current == nullptr) {
      current = new T();  // an exception propagates; the guard releases the lock
      m_instance.store(current, std::memory_order_release);
    }
    return current;
  }

 protected:
  SingletonBase() = default;
  ~SingletonBase() = default;
  SingletonBase(const SingletonBase&) = delete;
  SingletonBase& operator=(const SingletonBase&) = delete;

 private:
  static inline std::atomic<T*> m_instance{nullptr};
  static inline std::mutex m_syslock;
};

}  // namespace foundation
