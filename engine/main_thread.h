// The main thread: the one that owns the engine objects, the Lua state and the UI model.
//
// The engine's constructor records the thread that builds it (the program's main thread; in tests
// the test's thread); SetMainThread() records the caller explicitly. Entry points that only the
// main thread may call check it with HOST_ASSERT_MAIN_THREAD("Class::Method"): in debug and
// sanitizer builds (HOST_THREAD_CHECKS) a call from another thread prints the place and aborts;
// in release builds the check is compiled out. Before any main thread is recorded every thread
// counts as the main thread.
//
// Any thread may call these functions.
#pragma once

#if !defined(HOST_THREAD_CHECKS) && !defined(NDEBUG)
#define HOST_THREAD_CHECKS 1
#endif

namespace engine {

// Records the calling thread as the main thread.
void SetMainThread();
// Forgets the recorded main thread (the engine's destructor, when it recorded it).
void ClearMainThread();
// True on the recorded main thread, or when none is recorded.
bool IsMainThread();
// Prints "<where> called off the main thread" to standard error and aborts.
[[noreturn]] void MainThreadViolation(const char* where);

}  // namespace engine

#if HOST_THREAD_CHECKS
#define HOST_ASSERT_MAIN_THREAD(where)                                   \
  do {                                                                   \
    if (!::engine::IsMainThread()) ::engine::MainThreadViolation(where); \
  } while (0)
#else
#define HOST_ASSERT_MAIN_THREAD(where) ((void)0)
#endif
