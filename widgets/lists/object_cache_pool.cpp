#include "widgets/lists/object_cache_pool.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/object.h"
#include "ui/panel_manager.h"

namespace widgets {
namespace {

// The Lua host's call of a module function by name; nothing before the host is there.
app::ICallLuaFuncAdapter* Lua() { return *ui::PanelManager::callLuaFuncAdapter; }

}  // namespace

// --- ObjectCache and LuaItem --------------------------------------------------------------------

void ObjectCache::ObjEnable(const std::string& key) {
  objKey = key;
  isUsing = true;
}

void ObjectCache::ObjDisable() { isUsing = false; }

void LuaItem::ObjEnable(const std::string& key) {
  ObjectCache::ObjEnable(key);
  if (app::ICallLuaFuncAdapter* lua = Lua()) lua->CallLuaFunc(luaFile + ".ObjEnable", key);
}

void LuaItem::ObjDisable() {
  ObjectCache::ObjDisable();
  if (app::ICallLuaFuncAdapter* lua = Lua()) lua->CallLuaFunc(luaFile + ".ObjDisable");
}

void LuaItem::ItemRefresh(const app::LuaCallArg& value, int index) {
  if (app::ICallLuaFuncAdapter* lua = Lua())
    lua->CallLuaFunc(luaFile + ".ItemRefresh", value, index);
}

void LuaItem::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("luaFile"); it != d.end() && it->is_string())
    luaFile = it->get<std::string>();
}

void LuaItem::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  ObjectCache::CopyFrom(source, map);
  luaFile = static_cast<const LuaItem&>(source).luaFile;
}

// --- PoolCacheInfo ------------------------------------------------------------------------------

ObjectCache* PoolCacheInfo::New(engine::Transform* parent, engine::Vector3 localPos,
                                std::optional<engine::Quaternion> rotation) {
  ObjectCache* item = nullptr;
  while (!item && !objects.empty()) {
    item = objects.back().get();
    objects.pop_back();
  }
  if (!item) {
    engine::GameObject* tmpl = templateObj.get();
    if (!tmpl) return nullptr;
    engine::GameObject* clone = engine::Object::Instantiate(tmpl);
    if (!clone) return nullptr;
    item = clone->GetComponent<ObjectCache>();
    if (!item) item = clone->AddComponent<ObjectCache>();
  }
  item->ObjEnable(poolKey);
  item->transform()->SetParent(parent, false);
  item->transform()->set_localPosition(localPos);
  if (rotation) item->transform()->set_rotation(*rotation);
  item->gameObject()->SetActive(true);
  return item;
}

engine::GameObject* PoolCacheInfo::NewObj(engine::Transform* parent) {
  ObjectCache* item = New(parent, {}, engine::Quaternion::identity());
  return item ? item->gameObject() : nullptr;
}

engine::GameObject* PoolCacheInfo::PreNewObj(engine::Transform* parent, engine::Vector3 localPos,
                                             engine::Quaternion rotation) {
  ObjectCache* item = New(parent, localPos, rotation);
  if (!item) return nullptr;
  item->gameObject()->SetActive(false);
  objects.emplace_back(item);
  return item->gameObject();
}

bool PoolCacheInfo::IsParked(const ObjectCache* item) const {
  return std::any_of(objects.begin(), objects.end(),
                     [item](const auto& h) { return h.get() == item; });
}

void PoolCacheInfo::Store(ObjectCache* item) {
  if (!item || IsParked(item)) return;
  item->ObjDisable();
  engine::GameObject* cache = engine::GameObject::Find("CachePool");
  if (!cache || !cache->activeInHierarchy()) return;
  item->transform()->SetParent(cache->transform(), false);
  item->gameObject()->SetActive(false);
  objects.emplace_back(item);
}

void PoolCacheInfo::Release() {
  while (!objects.empty()) {
    ObjectCache* item = objects.back().get();
    objects.pop_back();
    if (!item) continue;
    item->ObjDisable();
    engine::Object::Destroy(item->gameObject());
  }
}

// --- ObjectCachePool ----------------------------------------------------------------------------

void ObjectCachePool::Awake() {
  if (s_instance) return;
  s_instance = this;
  engine::GameObject* root = engine::GameObject::Create("CachePool");
  root->transform()->SetParent(transform(), false);
  m_mTrans = root->transform();
}

PoolCacheInfo* ObjectCachePool::GetPoolCacheInfo(const std::string& key, engine::GameObject* tmpl) {
  auto it = m_pools.find(key);
  if (it != m_pools.end()) return it->second.get();
  auto info = std::make_unique<PoolCacheInfo>();
  info->poolKey = key;
  info->templateObj = tmpl;
  m_order.push_back(key);
  return m_pools.emplace(key, std::move(info)).first->second.get();
}

engine::GameObject* ObjectCachePool::OcpPreNew(const std::string& key, engine::GameObject* tmpl) {
  engine::Transform* root = m_mTrans.get();
  return GetPoolCacheInfo(key, tmpl)->PreNewObj(
      root, {}, root ? root->rotation() : engine::Quaternion::identity());
}

engine::GameObject* ObjectCachePool::OcpNew(const std::string& key, engine::GameObject* tmpl) {
  return GetPoolCacheInfo(key, tmpl)->NewObj(m_mTrans.get());
}

bool ObjectCachePool::OcpStore(ObjectCache* item) {
  if (!item || !item->IsAlive() || !item->isUsing) return false;
  auto it = m_pools.find(item->objKey);
  if (it == m_pools.end()) return false;
  it->second->Store(item);
  return true;
}

void ObjectCachePool::OcpRelease() {
  for (auto key = m_order.rbegin(); key != m_order.rend(); ++key) m_pools[*key]->Release();
  m_pools.clear();
  m_order.clear();
}

}  // namespace widgets
