// The object cache pool: reusable scene objects keyed by text. ObjectCachePool (one component in
// the scene, reachable through instance()) keeps one PoolCacheInfo per key with its template and
// a last-in first-out stack of parked objects. Pooled objects carry an ObjectCache component that
// is told when it is taken (ObjEnable) and returned (ObjDisable). LuaItem is the ObjectCache that
// forwards these notifications, and the item refresh of the Lua item panel, to the functions
// luaFile + ".ObjEnable", ".ObjDisable" and ".ItemRefresh" of a Lua module (looked up by name at
// every call through the Lua host; a missing function is skipped; the item itself is not
// passed).
//
// A taken item is active under its user's parent with isUsing set; a parked one is inactive
// under the pool's "CachePool" object, on its pool's stack, with isUsing cleared, except items
// made ahead by PreNewObj (parked but still marked taken).
//
// Main thread only. The pool component belongs to its game object; pooled objects belong to the
// scene and are destroyed only by Release.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/lua_manager.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/transform.h"

namespace widgets {

// An item of the Lua item panel.
class IPanelItem {
 public:
  virtual ~IPanelItem() = default;
  virtual void OnSelectItem() = 0;
  virtual void ItemRefresh(const app::LuaCallArg& value, int index) = 0;
};

// The component of a pooled object.
class ObjectCache : public engine::MonoBehaviour {
 public:
  // The key of the pool it belongs to, and whether it is taken.
  std::string objKey;
  bool isUsing = false;
  engine::Handle<engine::Transform> mTrans;

  void Awake() override { mTrans = transform(); }
  virtual void ObjEnable(const std::string& key);
  virtual void ObjDisable();
};

class LuaItem : public ObjectCache, public IPanelItem, public engine::ITemplateData {
 public:
  // The Lua module (a global table) that handles the item.
  std::string luaFile;

  void ObjEnable(const std::string& key) override;
  void ObjDisable() override;
  void OnSelectItem() override {}
  void ItemRefresh(const app::LuaCallArg& value, int index) override;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

// One pool: its key, its template and its parked objects.
class PoolCacheInfo {
 public:
  std::string poolKey;
  engine::Handle<engine::GameObject> templateObj;
  // Last parked on top.
  std::vector<engine::Handle<ObjectCache>> objects;

  // Takes the last parked item or a new clone of the template: ObjEnable(poolKey), under the
  // parent keeping its local placement, at `localPos`, with the world rotation (kept when
  // none is given), active.
  ObjectCache* New(engine::Transform* parent, engine::Vector3 localPos,
                   std::optional<engine::Quaternion> rotation);
  engine::GameObject* NewObj(engine::Transform* parent);
  // Takes one and parks it at once without ObjDisable (it stays marked taken).
  engine::GameObject* PreNewObj(engine::Transform* parent, engine::Vector3 localPos,
                                engine::Quaternion rotation);
  // ObjDisable, then under "CachePool" (found by name among the active objects), inactive and
  // on the stack; left where it is when there is no such object. An item already on the stack
  // is left alone.
  void Store(ObjectCache* item);
  // Every parked item that still exists gets ObjDisable and is destroyed.
  void Release();

  bool IsParked(const ObjectCache* item) const;
};

class ObjectCachePool : public engine::MonoBehaviour {
 public:
  // The first pool component created (while it lives).
  static ObjectCachePool* instance() { return s_instance.get(); }

  PoolCacheInfo* GetPoolCacheInfo(const std::string& key, engine::GameObject* tmpl);
  engine::GameObject* OcpPreNew(const std::string& key, engine::GameObject* tmpl);
  engine::GameObject* OcpNew(const std::string& key, engine::GameObject* tmpl);
  // `New` under the parent; the omitted rotation is the parent's world rotation.
  template <class T = ObjectCache>
  T* OcpNew(const std::string& key, engine::GameObject* tmpl, engine::Transform* parent,
            engine::Vector3 localPos = {}, std::optional<engine::Quaternion> rotation = {}) {
    if (!rotation) rotation = parent ? parent->rotation() : engine::Quaternion::identity();
    ObjectCache* item = GetPoolCacheInfo(key, tmpl)->New(parent, localPos, rotation);
    return item ? dynamic_cast<T*>(item) : nullptr;
  }
  // False for a missing item, one not taken or one whose key names no pool; else the pool's
  // Store runs.
  bool OcpStore(ObjectCache* item);
  // Releases every pool (the last made first) and forgets them.
  void OcpRelease();

  engine::Transform* cacheRoot() const { return m_mTrans.get(); }
  int poolCount() const { return static_cast<int>(m_order.size()); }

  void Awake() override;

 private:
  static inline engine::Handle<ObjectCachePool> s_instance;
  std::unordered_map<std::string, std::unique_ptr<PoolCacheInfo>> m_pools;
  std::vector<std::string> m_order;
  engine::Handle<engine::Transform> m_mTrans;
};

}  // namespace widgets
