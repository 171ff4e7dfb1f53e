#include "engine/main_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine {
namespace {

std::atomic<std::thread::id> g_mainThread{};

}  // namespace

void SetMainThread() { g_mainThread.store(std::this_thread::get_id(), std::memory_order_release); }

void ClearMainThread() { g_mainThread.store(std::thread::id(), std::memory_order_release); }

bool IsMainThread() {
  std::thread::id main = g_mainThread.load(std::memory_order_acquire);
  return main == std::thread::id() || main == std::this_thread::get_id();
}

void MainThreadViolation(const char* where) {
  std::fprintf(stderr, "%s called off the main thread\n", where);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine
