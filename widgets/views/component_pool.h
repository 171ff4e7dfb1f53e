// ZGameFramework::ComponentPool<T>: a first-in first-out pool of components whose scene objects
// wait, inactive and at scale zero, under one pool object. Acquire takes the oldest idle instance
// (reactivated) or copies the template's scene object when none waits; Release clears an instance
// (IReference::Clear) and parks it. Acquire holds the queue's lock while it looks at the queue;
// Release enqueues without it, as the component does on the main thread.
//
// Main thread only (the lock guards the queue against nothing more than the design asks). The pool
// borrows its template and pool object; the instances are owned by their scene objects.
#pragma once

#include <deque>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/thread_annotations.h"
#include "engine/transform.h"

namespace widgets::ZGameFramework {

class IReference {
 public:
  virtual ~IReference() = default;
  // Called when the instance goes back to its pool.
  virtual void Clear() = 0;
};

template <class T>
class ComponentPool {
 public:
  engine::Handle<engine::GameObject> m_Pool;
  engine::Handle<T> m_Template;

  T* Acquire() {
    {
      engine::MutexLock lock(m_CollectionLock);
      while (!m_Collection.empty()) {
        engine::Handle<T> t = m_Collection.front();
        m_Collection.pop_front();
        // An instance destroyed while it waited is dropped.
        if (T* live = t.get()) {
          live->gameObject()->SetActive(true);
          return live;
        }
      }
    }
    T* tmpl = m_Template.get();
    if (!tmpl) return nullptr;
    T* copy = engine::Object::Instantiate(tmpl);
    if (copy) copy->gameObject()->SetActive(true);
    return copy;
  }

  void Release(T* t) {
    if (!t) {
      engine::Debug::LogError("t is null");
      return;
    }
    t->Clear();
    engine::Transform* tf = t->transform();
    engine::GameObject* pool = m_Pool.get();
    tf->SetParent(pool ? pool->transform() : nullptr);
    tf->set_localPosition({0, 0, 0});
    tf->set_localRotation(engine::Quaternion::identity());
    tf->set_localScale({0, 0, 0});
    t->gameObject()->SetActive(false);
    // As the design has it: enqueued without the lock (the main thread is the only caller).
    m_Collection.push_back(engine::Handle<T>(t));
  }

  // Idle instances waiting.
  size_t idleCount() const { return m_Collection.size(); }

 private:
  engine::Mutex m_CollectionLock;
  std::deque<engine::Handle<T>> m_Collection;
};

}  // namespace widgets::ZGameFramework
