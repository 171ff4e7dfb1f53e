// StateCore: the shared part of a LuaState that outlives it for references and checked handles.
//
// Internal to the bridge. Main thread only, except QueueUnref, which any thread may call (a
// reference released on another thread is freed later on the main thread).
#pragma once

#include <atomic>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/thread_annotations.h"

struct lua_State;

namespace bridge {

struct ClassInfo;

// Something the state keeps alive for its bound C functions (overload sets, members).
struct BoundCallable {
  virtual ~BoundCallable() = default;
};

struct StateCore : std::enable_shared_from_this<StateCore> {
  lua_State* L = nullptr;   // null once the state is disposed
  int tracebackRef = -2;    // registry slot of the message handler that adds a stack trace
  int lookupRef = -2;       // registry slot of the dotted-name look-up function
  int objectCacheRef = -2;  // weak-valued table: object identity -> its userdata
  int int64MetaRef = -2;
  int uint64MetaRef = -2;

  // Registered classes: by the bridge's small type ids (TypeId<T>()) and by dynamic type.
  std::vector<ClassInfo*> classByTypeId;
  std::unordered_map<std::type_index, ClassInfo*> classByType;
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<BoundCallable>> callables;
  // Classes whose registration waits for their first need (Binder::DeferClass), by type id and
  // by type; resolveDeferred registers one (on the thread `L`) and returns its class.
  std::unordered_map<int, BoundCallable*> deferredById;
  std::unordered_map<std::type_index, BoundCallable*> deferredByType;
  ClassInfo* (*resolveDeferred)(lua_State* L, BoundCallable* entry) = nullptr;

  // Queues a registry reference for release; any thread.
  void QueueUnref(int ref) HOST_EXCLUDES(m_PendingMutex);
  // Frees the queued references (main thread); returns how many.
  int FreeQueued() HOST_EXCLUDES(m_PendingMutex);
  // How many references wait; any thread.
  size_t QueuedCount() HOST_EXCLUDES(m_PendingMutex);

  ~StateCore();

 private:
  engine::Mutex m_PendingMutex;
  std::vector<int> m_Pending HOST_GUARDED_BY(m_PendingMutex);
  // Whether m_Pending may hold references: set with each queued one, cleared when they are
  // taken; lets the main thread's check of every frame skip the lock while nothing waits.
  std::atomic<bool> m_MayHavePending{false};
};

// The core of the state `L` belongs to (a coroutine of it included); null for foreign states.
StateCore* CoreOf(lua_State* L);

}  // namespace bridge
