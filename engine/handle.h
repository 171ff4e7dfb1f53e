// Handle<T>: a checked weak reference to an engine object. It reads null once the object has
// been destroyed, so it is what code keeps across frames instead of a raw pointer.
//
// Create handles from objects on the main thread; copying, destroying and reading (get(), bool)
// a handle is safe from any thread (the object itself stays main-thread only). A handle owns
// nothing but a share of a small control block that the object nulls when it is destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/object.h"

namespace engine {
namespace detail {

struct HandleBlock {
  std::atomic<Object*> target;
  std::atomic<int> refs;

  void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

}  // namespace detail

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : m_block(object ? object->AcquireHandleBlock() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : m_block(other.m_block) {
    if (m_block) m_block->AddRef();
  }
  Handle(const Handle& other) : m_block(other.m_block) {
    if (m_block) m_block->AddRef();
  }
  Handle(Handle&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
  Handle& operator=(Handle other) noexcept {
    std::swap(m_block, other.m_block);
    return *this;
  }
  ~Handle() {
    if (m_block) m_block->Release();
  }

  // The object, or null once it has been destroyed.
  T* get() const {
    Object* o = m_block ? m_block->target.load(std::memory_order_acquire) : nullptr;
    return static_cast<T*>(o);
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() { *this = Handle(); }

  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

 private:
  template <class U>
  friend class Handle;
  detail::HandleBlock* m_block = nullptr;
};

}  // namespace engine
