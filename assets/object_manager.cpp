#include "assets/object_manager.h"

#include <algorithm>
#include <utility>

#include "assets/instance_helpers.h"
#include "engine/game_object.h"

namespace assets {

namespace {

constexpr int kObjectTypeCount = 5;  // Unknown .. Other

}  // namespace

engine::Transform* ObjectManager::activeRootTran() {
  if (!m_ActiveObjectRootTran) m_ActiveObjectRootTran = CreateActiveRoot("Object_Active");
  return m_ActiveObjectRootTran.get();
}

ObjectInstance* ObjectManager::GetObjectInstance(const std::string& name, EObjectType type,
                                                 int gameObjectLayer) {
  if (name.empty()) return nullptr;
  ObjectInstance* inst = mObjectPool.GetComponentItem();
  if (!inst) return nullptr;
  PlaceUnderActiveRoot(inst->gameObject(), activeRootTran(), name);
  inst->set_objectType(type);
  inst->LoadRes(name, gameObjectLayer);
  if (inst->loadFailed())
    m_ObjectFailedCounter.AddValue(type, inst, false, true);
  else
    m_ObjectCounter.AddValue(type, inst, false, true);
  return inst;
}

ObjectInstance* ObjectManager::GetObjectInstance(const std::string& name, EObjectType type,
                                                 engine::Vector3 pos) {
  ObjectInstance* inst = GetObjectInstance(name, type, 0);
  if (inst) inst->SetPostion(pos);
  return inst;
}

ObjectInstance* ObjectManager::LoadObjInstance(const std::string& path, engine::Transform* parent,
                                               engine::Vector3 localPos, const std::string& name,
                                               LoadCallback callback, int layer) {
  ObjectInstance* inst = GetObjectInstance(path, EObjectType::Unknown, layer);
  if (!inst) return nullptr;
  engine::Transform* t = inst->rootTran();
  if (t) {
    t->SetParent(parent, true);
    t->set_localPosition(localPos);
    t->set_localScale(engine::Vector3{1, 1, 1});
  }
  if (engine::GameObject* go = inst->root()) go->set_name(name);
  if (callback)
    inst->AddLoadedCallBack(
        [callback = std::move(callback)](ObjectInstance* i) { callback(!i->loadFailed()); });
  return inst;
}

void ObjectManager::AddCache(ObjectInstance* objectInstance) {
  if (!objectInstance || !objectInstance->IsAlive()) return;
  objectInstance->Stop();
  objectInstance->Clear(true);
  if (mObjectPool.rootTran())
    mObjectPool.AddToCache(objectInstance);
  else
    engine::Object::Destroy(objectInstance->gameObject());
}

void ObjectManager::AddCache(ObjectInstance* parInstance, float durtion, bool unFollow) {
  if (parInstance) parInstance->SetAutoRemove(durtion, unFollow);
}

void ObjectManager::ClearInstance(ObjectInstance* objectInstance) {
  if (!objectInstance || !objectInstance->IsAlive()) return;
  objectInstance->Stop();
  objectInstance->Clear(false);
  engine::Object::Destroy(objectInstance->gameObject());
}

void ObjectManager::ClearType(EObjectType type) {
  std::vector<ObjectInstance*> all;
  for (auto* counter : {&m_ObjectCounter, &m_ObjectFailedCounter})
    if (auto* list = counter->GetList(type, false))
      for (ObjectInstance* i : *list)
        if (std::find(all.begin(), all.end(), i) == all.end()) all.push_back(i);
  for (ObjectInstance* i : all) AddCache(i);
}

void ObjectManager::ClearAll() {
  for (int t = 0; t < kObjectTypeCount; ++t) ClearType(static_cast<EObjectType>(t));
}

void ObjectManager::OnRelease() {
  mObjectPool.Clear();
  ClearAll();
}

int ObjectManager::GetObjectCount(EObjectType type, EObjectState state) {
  switch (state) {
    case EObjectState::State_Real:
      return m_ObjectCounter.GetTypeCount(type);
    case EObjectState::State_Failed:
      return m_ObjectFailedCounter.GetTypeCount(type);
    case EObjectState::State_All:
      return m_ObjectCounter.GetTypeCount(type) + m_ObjectFailedCounter.GetTypeCount(type);
  }
  return 0;
}

const std::vector<ObjectInstance*>* ObjectManager::GetObjectList(EObjectType type,
                                                                 EObjectState state) {
  switch (state) {
    case EObjectState::State_Real:
      return m_ObjectCounter.GetList(type, false);
    case EObjectState::State_Failed:
      return m_ObjectFailedCounter.GetList(type, false);
    default:
      return nullptr;
  }
}

void ObjectManager::RemoveFromObjectCounter(ObjectInstance* inst) {
  if (inst->loadFailed())
    m_ObjectFailedCounter.RemoveValue(inst->objectType(), inst);
  else
    m_ObjectCounter.RemoveValue(inst->objectType(), inst);
}

void ObjectManager::ChangeCounterToFake(ObjectInstance* inst) {
  m_ObjectFailedCounter.AddValue(inst->objectType(), inst, false, true);
  m_ObjectCounter.RemoveValue(inst->objectType(), inst);
}

}  // namespace assets
