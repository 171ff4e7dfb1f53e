// Clang's thread-safety attributes and a mutex that carries them.
//
// Fields shared between threads name the mutex that guards them (HOST_GUARDED_BY(m_mutex));
// functions that expect it held say so (HOST_REQUIRES(m_mutex)). The build runs clang with
// -Wthread-safety, so an access without the lock is a compile error under -Werror. The macros
// expand to nothing on other compilers.
//
//   engine::Mutex m_mutex;
//   std::vector<Task> m_tasks HOST_GUARDED_BY(m_mutex);
//   void Post(Task t) { engine::MutexLock lock(m_mutex); m_tasks.push_back(std::move(t)); }
//
// Any thread.
#pragma once

#include <mutex>

#if defined(__clang__)
#define HOST_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define HOST_THREAD_ATTRIBUTE(x)
#endif

#define HOST_CAPABILITY(x) HOST_THREAD_ATTRIBUTE(capability(x))
#define HOST_SCOPED_CAPABILITY HOST_THREAD_ATTRIBUTE(scoped_lockable)
#define HOST_GUARDED_BY(x) HOST_THREAD_ATTRIBUTE(guarded_by(x))
#define HOST_PT_GUARDED_BY(x) HOST_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define HOST_REQUIRES(...) HOST_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define HOST_EXCLUDES(...) HOST_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define HOST_ACQUIRE(...) HOST_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define HOST_RELEASE(...) HOST_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define HOST_TRY_ACQUIRE(...) HOST_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define HOST_NO_THREAD_SAFETY_ANALYSIS HOST_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace engine {

// std::mutex with the capability attribute, so the analysis can follow it.
class HOST_CAPABILITY("mutex") Mutex {
 public:
  void lock() HOST_ACQUIRE() { m_mutex.lock(); }
  void unlock() HOST_RELEASE() { m_mutex.unlock(); }
  bool try_lock() HOST_TRY_ACQUIRE(true) { return m_mutex.try_lock(); }
  // For std::condition_variable waits (the analysis does not see through them).
  std::mutex& native() { return m_mutex; }

 private:
  std::mutex m_mutex;
};

// Holds a Mutex for its scope.
class HOST_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) HOST_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~MutexLock() HOST_RELEASE() { m_mutex.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_mutex;
};

}  // namespace engine
