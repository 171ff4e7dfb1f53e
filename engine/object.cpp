#include "engine/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/transform.h"

namespace engine {
namespace {
int g_nextInstanceId = 1;
// Only grows: readers compare it with what they saw, so the process reset need not touch it.
std::uint64_t g_destroyedCount = 0;

// Plain copies made by Instantiate. The engine owns them; a destroyed one moves to the graveyard
// and is freed once a later frame (or another engine) copies a plain object again, or at exit,
// so that raw pointers to it stay valid within the frame it was destroyed in.
struct PlainCopies {
  std::vector<std::unique_ptr<Object>> alive;
  std::vector<std::unique_ptr<Object>> graveyard;
  const Engine* graveyardEngine = nullptr;
  int graveyardFrame = -1;

  void Reclaim(const Engine* e, int frame) {
    if (graveyardEngine != e || graveyardFrame != frame) {
      graveyard.clear();
      graveyardEngine = e;
      graveyardFrame = frame;
    }
    for (auto& o : alive)
      if (!o->IsAlive()) graveyard.push_back(std::move(o));
    std::erase(alive, nullptr);
  }
};

PlainCopies& Copies() {
  static PlainCopies copies;
  return copies;
}
}  // namespace

Object::Object(Kind kind, std::string name)
    : m_instanceId(g_nextInstanceId++), m_kind(kind), m_name(std::move(name)) {}

Object::~Object() {
  if (m_handleBlock) {
    m_handleBlock->target.store(nullptr, std::memory_order_release);
    m_handleBlock->Release();
  }
}

const std::string& Object::name() const {
  if (m_kind == Kind::Component) {
    if (const GameObject* go = static_cast<const Component*>(this)->gameObject()) return go->m_name;
  }
  return m_name;
}

void Object::set_name(std::string name) {
  if (m_kind == Kind::Component) {
    if (GameObject* go = static_cast<Component*>(this)->gameObject()) {
      go->m_name = std::move(name);
      return;
    }
  }
  m_name = std::move(name);
}

std::uint64_t Object::DestroyedCount() { return g_destroyedCount; }

void Object::MarkDestroyed() {
  m_alive = false;
  ++g_destroyedCount;
  if (m_handleBlock) m_handleBlock->target.store(nullptr, std::memory_order_release);
}

detail::HandleBlock* Object::AcquireHandleBlock() const {
  if (!m_alive) return nullptr;
  if (!m_handleBlock) {
    m_handleBlock = new detail::HandleBlock{};
    m_handleBlock->target.store(const_cast<Object*>(this), std::memory_order_release);
    m_handleBlock->refs.store(1, std::memory_order_relaxed);  // the object's own share
  }
  m_handleBlock->AddRef();
  return m_handleBlock;
}

void Object::Destroy(Object* obj, float delaySeconds) {
  HOST_ASSERT_MAIN_THREAD("Object::Destroy");
  if (!obj) return;
  Engine::Current().QueueDestroy(obj, delaySeconds);
}

void Object::DestroyImmediate(Object* obj) {
  HOST_ASSERT_MAIN_THREAD("Object::DestroyImmediate");
  if (!obj || !obj->IsAlive()) return;
  Engine& e = Engine::Current();
  switch (obj->m_kind) {
    case Kind::GameObject:
      e.DestroyGameObject(static_cast<GameObject*>(obj));
      break;
    case Kind::Component:
      e.DestroyComponent(static_cast<Component*>(obj));
      break;
    case Kind::Plain:
      obj->MarkDestroyed();
      break;
  }
}

void Object::DontDestroyOnLoad(Object* obj) {
  HOST_ASSERT_MAIN_THREAD("Object::DontDestroyOnLoad");
  if (!obj || !obj->IsAlive()) return;
  GameObject* go = nullptr;
  if (obj->m_kind == Kind::GameObject) go = static_cast<GameObject*>(obj);
  if (obj->m_kind == Kind::Component) go = static_cast<Component*>(obj)->gameObject();
  if (!go) {
    Debug::LogWarning("DontDestroyOnLoad only applies to game objects and components");
    return;
  }
  Engine::Current().DontDestroyOnLoad(go);
}

Object* Object::InstantiateObject(const Object* original, Transform* parent) {
  HOST_ASSERT_MAIN_THREAD("Object::Instantiate");
  if (!original || !original->IsAlive()) {
    Debug::LogError("Instantiate: the object to copy is null or destroyed");
    return nullptr;
  }
  Engine& e = Engine::Current();
  CloneMap map;
  switch (original->m_kind) {
    case Kind::GameObject:
      return e.CloneTree(static_cast<const GameObject*>(original), parent, map);
    case Kind::Component: {
      auto* c = static_cast<const Component*>(original);
      e.CloneTree(c->gameObject(), parent, map);
      return map.Find(c);
    }
    case Kind::Plain: {
      std::unique_ptr<Object> copy = original->CopyPlain();
      if (!copy) break;
      copy->m_name = original->m_name + "(Clone)";
      PlainCopies& copies = Copies();
      copies.Reclaim(&e, e.m_frameCount);
      copies.alive.push_back(std::move(copy));
      return copies.alive.back().get();
    }
  }
  Debug::LogError("Instantiate: this kind of object cannot be copied");
  return nullptr;
}

void Object::CollectObjects(bool includeInactive, bool (*match)(const Object*),
                            std::vector<Object*>& out, bool firstOnly) {
  Engine& e = Engine::Current();
  for (GameObject* g : e.AllGameObjects()) {
    if (!includeInactive && !g->activeInHierarchy()) continue;
    if (match(g)) {
      out.push_back(g);
      if (firstOnly) return;
    }
    for (Component* c : g->components()) {
      if (c->IsAlive() && match(c)) {
        out.push_back(c);
        if (firstOnly) return;
      }
    }
  }
}

namespace detail {
std::string DemangleTypeName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}
}  // namespace detail

}  // namespace engine
