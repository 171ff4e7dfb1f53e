// Object: the base of every engine object (scene objects, components), with its instance id,
// name and alive state, and the engine-wide operations on objects (destroy, keep across scene
// loads, copy, find by type).
//
// Main thread only. The engine owns every scene object and component; the pointers these
// functions hand out are borrowed.
//
// Lifetime rule: a destroyed object is never freed while raw pointers to it may still be in use
// within the frame. Destroy() queues the object and destroys it at the end of the current frame
// (or after the delay); DestroyImmediate() runs its destroy callbacks, detaches it and marks it
// dead at once. From then on IsAlive() is false and every Handle to it reads null, but its memory
// stays valid until the engine reclaims it at the end of the frame (after the end-of-frame
// destroys). So a raw pointer may still be tested with IsAlive() until the frame ends; anything
// that keeps a reference across frames holds a Handle (engine/handle.h) instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Transform;
class Engine;
namespace detail {
struct HandleBlock;
}

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique within the process, never reused.
  int GetInstanceID() const { return m_instanceId; }
  // A component's name is its game object's name (setting it renames the game object).
  const std::string& name() const;
  void set_name(std::string name);
  // False once the object has been destroyed.
  bool IsAlive() const { return m_alive; }
  // How many objects have been destroyed so far in the process (only grows): while it stays the
  // same, every object that was alive still is.
  static std::uint64_t DestroyedCount();

  // Destroys the object at the end of the current frame, or once `delaySeconds` of scaled time
  // have passed (checked at the end of each frame). A game object is destroyed with its children
  // and components. Null, dead and already queued objects are ignored; a transform cannot be
  // destroyed on its own (error line).
  static void Destroy(Object* obj, float delaySeconds = 0);
  // Destroys the object now: OnDisable and OnDestroy callbacks, routines ended, detached, dead.
  static void DestroyImmediate(Object* obj);
  // Keeps a game object (or the game object of a component) across single scene loads: the root
  // of its hierarchy moves into the "DontDestroyOnLoad" scene.
  static void DontDestroyOnLoad(Object* obj);

  // Deep copy of a game object tree with all its components (see Engine for the order of
  // callbacks). Given a component, copies its whole game object and returns the matching
  // component of the copy. The copy's root is named after the original with "(Clone)" appended
  // and placed under `parent`, or at the top of the active scene. Null on a null or dead original.
  // A plain object (texture, sprite, text, shader) that can be copied gives an independent copy,
  // also named with "(Clone)" appended and owned by the engine: Destroy/DestroyImmediate end it
  // and its memory is freed in a later frame; `parent` is ignored. A plain object of a type that
  // cannot be copied gives null with an error line.
  template <class T>
  static T* Instantiate(const T* original, Transform* parent = nullptr) {
    return static_cast<T*>(InstantiateObject(original, parent));
  }

  // The first live game object or component of type T (subclasses count) in the loaded scenes
  // and the kept scene, in hierarchy order; only objects active in the hierarchy unless
  // `includeInactive`.
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    std::vector<Object*> found;
    CollectObjects(includeInactive, &IsA<T>, found, true);
    return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
  }
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<Object*> found;
    CollectObjects(includeInactive, &IsA<T>, found, false);
    std::vector<T*> out;
    out.reserve(found.size());
    for (Object* o : found) out.push_back(dynamic_cast<T*>(o));
    return out;
  }

 protected:
  enum class Kind : std::uint8_t { Plain, GameObject, Component };
  explicit Object(Kind kind = Kind::Plain, std::string name = {});

  Kind kind() const { return m_kind; }
  // Marks the object dead: IsAlive() false, handles read null.
  void MarkDestroyed();
  // A new, independent copy of a plain object with the same name; null for types that cannot be
  // copied (the default). Game objects and components are copied by the engine instead.
  virtual std::unique_ptr<Object> CopyPlain() const { return nullptr; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Component;
  template <class T>
  friend class Handle;

  template <class T>
  static bool IsA(const Object* o) {
    return dynamic_cast<const T*>(o) != nullptr;
  }
  static Object* InstantiateObject(const Object* original, Transform* parent);
  static void CollectObjects(bool includeInactive, bool (*match)(const Object*),
                             std::vector<Object*>& out, bool firstOnly);
  // The shared block that handles to this object point at (created on first use).
  detail::HandleBlock* AcquireHandleBlock() const;

  int m_instanceId;
  Kind m_kind;
  bool m_alive = true;
  bool m_destroyQueued = false;
  std::string m_name;
  mutable detail::HandleBlock* m_handleBlock = nullptr;
};

}  // namespace engine
