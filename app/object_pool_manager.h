// Object pools: named pools of reusable scene objects cloned from one template, handed out by
// small integer ids that scripts can keep (each pool's id table), and typed pools of plain
// objects, one per type.
//
// Main thread only. The engine owns the pooled scene objects (the pools hold checked handles, so
// an instance destroyed elsewhere simply drops out); the manager owns its pools. Pointers handed
// out are borrowed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "foundation/type_name.h"

namespace app {

class ObjectPoolBase {
 public:
  virtual ~ObjectPoolBase() = default;
};

// A stack of plain objects that callers return and take again; it never creates elements.
template <class T>
class ObjectPool : public ObjectPoolBase {
 public:
  using Action = std::function<void(T&)>;

  ObjectPool(Action actionOnGet, Action actionOnRelease)
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  // Kept by the owner; the pool itself never changes it.
  int countAll() const { return m_countAll; }
  void set_countAll(int count) { m_countAll = count; }
  int countActive() const { return m_countAll - countInactive(); }
  int countInactive() const { return static_cast<int>(m_Stack.size()); }

  // The most recently released element (after m_ActionOnGet); none when the pool is empty.
  std::optional<T> Get() {
    if (m_Stack.empty()) return std::nullopt;
    T element = std::move(m_Stack.back());
    m_Stack.pop_back();
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }

  // Warns when the element is the one released last (it is still pushed).
  void Release(T element) {
    if (!m_Stack.empty() && m_Stack.back() == element) {
      engine::Debug::LogWarning(
          "Internal error. Trying to destroy object that is already released to pool.");
    }
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push_back(std::move(element));
  }

 private:
  std::vector<T> m_Stack;  // the top is the back
  Action m_ActionOnGet;
  Action m_ActionOnRelease;
  int m_countAll = 0;
};

// One named pool of clones of a template scene object.
class SceneObjectPool {
 public:
  // Creates initCount instances and puts each into the pool; maxSize has no effect.
  SceneObjectPool(std::string poolName, engine::GameObject* poolObjectPrefab, int initCount,
                  int maxSize, engine::Transform* pool);

  const std::string& poolName() const { return m_poolName; }
  int AvailableCount() const;

  // The most recently returned instance, or a new clone of the template when none is waiting
  // (none, with a warning, when there is no template or the clone fails); activated.
  engine::GameObject* NextAvailableObject();
  // Puts the instance into the pool when `pool` is this pool's name; otherwise nothing.
  void ReturnObjectToPool(std::string_view pool, engine::GameObject* po);

 private:
  void AddObjectToPool(engine::GameObject* go);

  std::string m_poolName;
  engine::Handle<engine::Transform> m_poolRoot;
  engine::Handle<engine::GameObject> m_poolObjectPrefab;
  std::vector<engine::Handle<engine::GameObject>> m_availableObjStack;  // the top is the back
};

class ObjectPoolManager : public engine::MonoBehaviour {
 public:
  // The id table of one pool: the id of an instance is its slot; released slots are emptied and
  // counted, and the pool's next id reuses the first emptied slot.
  struct IdTable {
    std::vector<engine::Handle<engine::GameObject>> slots;
    int nullNumber = 0;  // emptied slots of this table
  };

  // "ObjectPool" under the manager's own object, made on first use.
  engine::Transform* PoolRootObject();

  // A new pool of initSize instances under the pool root (replacing one of the same name) with a
  // new, empty id table.
  void CreatePool(const std::string& poolName, int initSize, int maxSize,
                  engine::GameObject* prefab);
  SceneObjectPool* GetPool(std::string_view poolName);
  // An instance of the pool; none, with a warning, for an unknown pool or an empty one that
  // cannot grow.
  engine::GameObject* Get(std::string_view poolName);
  // Takes an instance and gives its id; -1 when there is none.
  int GetObj(std::string_view poolName);
  // The id of the instance in this table: its present slot, else the first emptied slot while
  // the table has any, else a new last slot.
  int AddObj(engine::GameObject* go, IdTable& table);
  engine::GameObject* GetObjById(std::string_view poolName, int id);
  // Returns the instance of that id to its pool and empties the slot; an emptied slot or an id
  // outside the table is ignored.
  void ReleaseObj(std::string_view poolName, int p_id);
  // Hands an instance back to the named pool (a warning for an unknown pool).
  void Release(std::string_view poolName, engine::GameObject* po);
  // Emptied slots of a pool's id table (0 for an unknown pool).
  int NullNumber(std::string_view poolName) const;

  // Typed pools, one per type T.
  template <class T>
  ObjectPool<T>* CreatePool(typename ObjectPool<T>::Action actionOnGet = nullptr,
                            typename ObjectPool<T>::Action actionOnRelease = nullptr) {
    auto pool = std::make_unique<ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
    ObjectPool<T>* raw = pool.get();
    m_ObjectPools[std::string(foundation::FullTypeName<T>())] = std::move(pool);
    return raw;
  }
  template <class T>
  ObjectPool<T>* GetPool() {
    const auto it = m_ObjectPools.find(std::string(foundation::FullTypeName<T>()));
    return it == m_ObjectPools.end() ? nullptr : dynamic_cast<ObjectPool<T>*>(it->second.get());
  }
  template <class T>
  std::optional<T> Get() {
    ObjectPool<T>* pool = GetPool<T>();
    return pool ? pool->Get() : std::nullopt;
  }
  template <class T>
  void Release(T obj) {
    if (ObjectPool<T>* pool = GetPool<T>()) pool->Release(std::move(obj));
  }

 private:
  IdTable* FindTable(std::string_view poolName);

  engine::Handle<engine::Transform> m_PoolRootObject;
  std::map<std::string, std::unique_ptr<ObjectPoolBase>, std::less<>> m_ObjectPools;
  std::map<std::string, std::unique_ptr<SceneObjectPool>, std::less<>> m_SceneObjectPools;
  std::map<std::string, IdTable, std::less<>> m_AvailableObjs;
};

}  // namespace app
