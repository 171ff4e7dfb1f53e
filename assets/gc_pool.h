// IGCPool and GCPool<T>: recycling of objects that are expensive to make again (load requests).
//
// Main thread only (not thread-safe). The pool owns every item it has made, for its own lifetime:
// Get() lends an item out, Free() takes it back. A pointer to a pooled item therefore never
// dangles while the pool lives; it may only refer to an item that was reset and lent out again.
#pragma once

#include <deque>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "engine/log.h"

namespace assets {

// Returns an object to its initial state when it goes back into a pool.
class IGCPool {
 public:
  virtual ~IGCPool() = default;
  virtual void Reset() = 0;

 private:
  template <class T>
  friend class GCPool;
  // The pool that made the object (null for objects made elsewhere).
  const void* m_ownerPool = nullptr;
};

template <class T>
class GCPool {
  static_assert(std::is_base_of_v<IGCPool, T>, "pooled classes implement IGCPool");

 public:
  GCPool() = default;
  GCPool(const GCPool&) = delete;
  GCPool& operator=(const GCPool&) = delete;

  // The oldest freed item, or a new one when none is free. The pool keeps owning it.
  T* Get() {
    if (freeItems.empty()) {
      m_owned.push_back(std::make_unique<T>());
      T* item = m_owned.back().get();
      static_cast<IGCPool*>(item)->m_ownerPool = this;
      return item;
    }
    T* item = freeItems.front();
    freeItems.pop_front();
    pooledItems.erase(item);
    return item;
  }

  // Resets val and keeps it for reuse. An item that is already in the pool is ignored (a double
  // free resets nothing and enters the pool once); an item this pool did not make is refused
  // with an error line, since the pool cannot own it.
  void Free(T* val) {
    if (!val || pooledItems.count(val) != 0) return;
    if (static_cast<const IGCPool*>(val)->m_ownerPool != this) {
      engine::Debug::LogError("GCPool.Free: the item does not belong to this pool");
      return;
    }
    val->Reset();
    freeItems.push_back(val);
    pooledItems.insert(val);
  }

  // Items ready for reuse.
  int FreeCount() const { return static_cast<int>(freeItems.size()); }
  bool IsPooled(const T* val) const { return pooledItems.count(const_cast<T*>(val)) != 0; }

 private:
  std::deque<T*> freeItems;
  std::unordered_set<T*> pooledItems;
  std::vector<std::unique_ptr<T>> m_owned;
};

}  // namespace assets
