/*
 * Keeps idle game objects in named pools and hands them out directly or under integer ids. Get
 * takes an idle instance or clones the prefab; GetObj also records it in the pool's id table,
 * where the slot index is the id. ReleaseObj puts the instance back and empties the slot for
 * reuse. CreatePool has to come first, as it fills both maps under the same name.
 */
#include "app/object_pool_manager.h"

#include <algorithm>

#include "engine/math.h"
#include "engine/object.h"

namespace app {

// initCount sets only how many instances are prepared, not a limit: an empty stack makes
// NextAvailableObject clone more.
SceneObjectPool::SceneObjectPool(std::string poolName, engine::GameObject* poolObjectPrefab,
                                 int initCount, int /*maxSize*/, engine::Transform* pool)
    : m_poolName(std::move(poolName)), m_poolRoot(pool), m_poolObjectPrefab(poolObjectPrefab) {
  for (int i = 0; i < initCount; ++i) {
    engine::GameObject* go = engine::Object::Instantiate(poolObjectPrefab);
    if (go == nullptr) break;  // no template: nothing to make
    AddObjectToPool(go);
  }
}

// Counts live instances only, so the result can be smaller than the stack.
int SceneObjectPool::AvailableCount() const {
  return static_cast<int>(std::count_if(m_availableObjStack.begin(), m_availableObjStack.end(),
                                        [](const auto& h) { return static_cast<bool>(h); }));
}

// The instance returned last is handed out first. Null comes back only when the stack holds no
// live instance and the prefab cannot be cloned.
engine::GameObject* SceneObjectPool::NextAvailableObject() {
  engine::GameObject* result = nullptr;
  // Instances destroyed while they waited read null and are dropped.
  while (result == nullptr && !m_availableObjStack.empty()) {
    result = m_availableObjStack.back().get();
    m_availableObjStack.pop_back();
  }
  if (result == nullptr && m_poolObjectPrefab) {
    result = engine::Object::Instantiate(m_poolObjectPrefab.get());
  }
  if (result == nullptr) {
    engine::Debug::LogWarning("No object available & cannot grow pool: " + m_poolName);
    return nullptr;
  }
  result->SetActive(true);
  return result;
}

// An object offered under another pool's name is ignored without a message.
void SceneObjectPool::ReturnObjectToPool(std::string_view pool, engine::GameObject* po) {
  if (pool == m_poolName) AddObjectToPool(po);
}

void SceneObjectPool::AddObjectToPool(engine::GameObject* go) {
  if (go == nullptr || !go->IsAlive()) return;
  go->SetActive(false);
  m_availableObjStack.emplace_back(go);
  // With false the object keeps its local position, rotation and scale instead of its place in the
  // world.
  go->transform()->SetParent(m_poolRoot.get(), false);
}

engine::Transform* ObjectPoolManager::PoolRootObject() {
  // Made on first use, and again if the root was destroyed, since the handle then reads null.
  if (!m_PoolRootObject) {
    engine::GameObject* root = engine::GameObject::Create("ObjectPool", transform());
    root->transform()->set_localScale(engine::Vector3::one());
    root->transform()->set_localPosition(engine::Vector3::zero());
    m_PoolRootObject = root->transform();
  }
  return m_PoolRootObject.get();
}

// Reusing a name replaces the pool and empties its id table, so ids given out earlier no longer
// lead to their objects.
void ObjectPoolManager::CreatePool(const std::string& poolName, int initSize, int maxSize,
                                   engine::GameObject* prefab) {
  auto pool =
      std::make_unique<SceneObjectPool>(poolName, prefab, initSize, maxSize, PoolRootObject());
  m_SceneObjectPools.insert_or_assign(poolName, std::move(pool));
  m_AvailableObjs.insert_or_assign(poolName, IdTable{});
}

SceneObjectPool* ObjectPoolManager::GetPool(std::string_view poolName) {
  const auto it = m_SceneObjectPools.find(poolName);
  return it == m_SceneObjectPools.end() ? nullptr : it->second.get();
}

engine::GameObject* ObjectPoolManager::Get(std::string_view poolName) {
  SceneObjectPool* pool = GetPool(poolName);
  if (pool == nullptr) {
    engine::Debug::LogWarning("Invalid pool name specified: " + std::string(poolName));
    return nullptr;
  }
  engine::GameObject* result = pool->NextAvailableObject();
  if (result == nullptr) {
    engine::Debug::LogWarning(
        "No object available in pool. Consider setting fixedSize to false.: " +
        std::string(poolName));
  }
  return result;
}

ObjectPoolManager::IdTable* ObjectPoolManager::FindTable(std::string_view poolName) {
  const auto it = m_AvailableObjs.find(poolName);
  return it == m_AvailableObjs.end() ? nullptr : &it->second;
}

int ObjectPoolManager::GetObj(std::string_view poolName) {
  IdTable* table = FindTable(poolName);
  engine::GameObject* go = Get(poolName);
  if (go == nullptr) return -1;
  if (table == nullptr) {  // a pool always has its table; keep the instance rather than lose it
    Release(poolName, go);
    return -1;
  }
  return AddObj(go, *table);
}

// An object already in the table keeps its id. With slots A, empty, C and nullNumber 1, adding D
// gives id 1 and nullNumber 0; adding E then appends it as id 3.
int ObjectPoolManager::AddObj(engine::GameObject* go, IdTable& table) {
  auto& slots = table.slots;
  const auto present = std::find(slots.begin(), slots.end(), go);
  if (go != nullptr && present != slots.end()) return static_cast<int>(present - slots.begin());
  if (table.nullNumber > 0) {
    const auto empty = std::find(slots.begin(), slots.end(), nullptr);
    if (empty != slots.end()) {
      *empty = go;
      --table.nullNumber;
      return static_cast<int>(empty - slots.begin());
    }
    table.nullNumber = 0;  // no emptied slot left to reuse
  }
  slots.emplace_back(go);
  return static_cast<int>(slots.size()) - 1;
}

engine::GameObject* ObjectPoolManager::GetObjById(std::string_view poolName, int id) {
  // -1 is what GetObj returns on failure, so callers may pass its result straight on.
  if (id == -1) return nullptr;
  IdTable* table = FindTable(poolName);
  if (table == nullptr || id < 0 || id >= static_cast<int>(table->slots.size())) return nullptr;
  return table->slots[static_cast<std::size_t>(id)].get();
}

void ObjectPoolManager::ReleaseObj(std::string_view poolName, int p_id) {
  if (p_id == -1) return;
  IdTable* table = FindTable(poolName);
  if (table == nullptr || p_id < 0 || p_id >= static_cast<int>(table->slots.size())) return;
  auto& slot = table->slots[static_cast<std::size_t>(p_id)];
  engine::GameObject* go = slot.get();
  // A second release of the same id ends here, so the object enters the pool just once.
  if (go == nullptr) return;
  Release(poolName, go);
  // The slot is emptied, not erased, which keeps the other ids valid. This id may later stand for
  // a different object.
  slot.reset();
  ++table->nullNumber;
}

void ObjectPoolManager::Release(std::string_view poolName, engine::GameObject* po) {
  SceneObjectPool* pool = GetPool(poolName);
  if (pool == nullptr) {
    engine::Debug::LogWarning("No pool available with name: " + std::string(poolName));
    return;
  }
  pool->ReturnObjectToPool(poolName, po);
}

// Counts the emptied slots waiting for reuse; an unknown pool gives 0.
int ObjectPoolManager::NullNumber(std::string_view poolName) const {
  const auto it = m_AvailableObjs.find(poolName);
  return it == m_AvailableObjs.end() ? 0 : it->second.nullNumber;
}

}  // namespace app
