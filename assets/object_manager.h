// ObjectManager: hands out object holders (assets/object_instance.h) from a pool, parked under
// the kept scene object "Object_Active" while in use, and counts them per EObjectType as real or
// failed (the load gave nothing). Holders go back through AddCache, by the caller or by their
// automatic return.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); holders handed
// out are borrowed from the engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assets/object_instance.h"
#include "engine/math.h"
#include "foundation/common_counter.h"
#include "foundation/component_pool.h"
#include "foundation/component_singleton.h"

namespace assets {

class ObjectManager : public foundation::ComponentSingleton<ObjectManager> {
 public:
  enum class EObjectState { State_Real = 0, State_Failed = 1, State_All = 2 };
  using LoadCallback = std::function<void(bool success)>;

  // A holder for the template `path` under `parent` at `localPos` (local scale one) with its scene
  // object named `name`; `callback` (when given) gets whether the content loaded. Null when no
  // holder can be had.
  ObjectInstance* LoadObjInstance(const std::string& path, engine::Transform* parent,
                                  engine::Vector3 localPos, const std::string& name,
                                  LoadCallback callback, int layer);
  // A holder loading `name` on the layer; null for an empty name or without pool.
  ObjectInstance* GetObjectInstance(const std::string& name, EObjectType type, int gameObjectLayer);
  ObjectInstance* GetObjectInstance(const std::string& name, EObjectType type, engine::Vector3 pos);
  // Stops and clears the holder (its content back to the idle cache) and returns it to the pool.
  void AddCache(ObjectInstance* objectInstance);
  // Only arms the holder's automatic return.
  void AddCache(ObjectInstance* parInstance, float durtion, bool unFollow);
  // Stops and clears the holder without recycling its content and destroys its scene object.
  void ClearInstance(ObjectInstance* objectInstance);
  void ClearAll();
  void ClearType(EObjectType type);
  int GetObjectCount(EObjectType type, EObjectState state);
  // The state's list (not created when absent); null for State_All and other values.
  const std::vector<ObjectInstance*>* GetObjectList(EObjectType type, EObjectState state);

  engine::Transform* activeRootTran();

  // Internal (holders).
  void RemoveFromObjectCounter(ObjectInstance* inst);
  void ChangeCounterToFake(ObjectInstance* inst);

  void Update() override { mObjectPool.Update(); }

 protected:
  void OnInit() override {}
  void OnRelease() override;

 private:
  foundation::CommonCounter<EObjectType, ObjectInstance*> m_ObjectCounter;
  foundation::CommonCounter<EObjectType, ObjectInstance*> m_ObjectFailedCounter;
  foundation::ComponentPool<ObjectInstance> mObjectPool;
  engine::Handle<engine::Transform> m_ActiveObjectRootTran;
};

}  // namespace assets
