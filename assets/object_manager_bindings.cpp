#include "assets/object_manager_bindings.h"

#include <string>
#include <utility>

#include "assets/object_manager.h"
#include "bridge/delegate.h"
#include "engine/component.h"

namespace assets {

namespace {

using LuaLoadedDelegate = bridge::Delegate<void(ObjectInstance*)>;
using LuaLoadDelegate = bridge::Delegate<void(bool)>;

engine::Vector3 V(float x, float y, float z) { return engine::Vector3{x, y, z}; }

ObjectManager::EObjectState StateOf(int state) {
  return static_cast<ObjectManager::EObjectState>(state);
}

}  // namespace

void RegisterObjectInstance(bridge::Binder& b) {
  using OI = ObjectInstance;
  b.BeginClass<OI, engine::MonoBehaviour>("ObjectInstance")
      .Method("SetAutoRemove", [](OI& o, float d, bool unFollow) { o.SetAutoRemove(d, unFollow); })
      .Method("SetParent", [](OI& o, engine::Transform* p) { o.SetParent(p); })
      .Method("SetPostion", [](OI& o, float x, float y, float z) { o.SetPostion(V(x, y, z)); })
      .Method("SetLocalPostion",
              [](OI& o, float x, float y, float z) { o.SetLocalPostion(V(x, y, z)); })
      .Method(
          "SetScale", [](OI& o, float s) { o.SetScale(s); },
          [](OI& o, float x, float y, float z) { o.SetScale(V(x, y, z)); })
      .Method("SetRotation",
              [](OI& o, float x, float y, float z, float w) {
                o.SetRotation(engine::Quaternion{x, y, z, w});
              })
      .Method("SetLocalRotation",
              [](OI& o, float x, float y, float z, float w) {
                o.SetLocalRotation(engine::Quaternion{x, y, z, w});
              })
      .Method("GetTransform", [](OI& o) { return o.GetTransform(); })
      .Method("LookAtTarget", [](OI& o, float x, float y, float z,
                                 bool onlyParent) { o.LookAtTarget(V(x, y, z), onlyParent); })
      .Method("SetTarget", [](OI& o, engine::Transform* t) { o.SetTarget(t); })
      .Method("AddLoadedCallBack",
              [](OI& o, LuaLoadedDelegate cb) {
                if (!cb) return o.AddLoadedCallBack(nullptr);
                return o.AddLoadedCallBack([cb = std::move(cb)](OI* i) { cb(i); });
              })
      .Method("SetOrder", [](OI& o, int order) { return o.SetOrder(order); })
      .Method("PlayAnim",
              [](OI& o, const std::string& name, bool crossFade, float speed, float fadeTime) {
                return o.PlayAnim(name, crossFade, speed, fadeTime);
              })
      .Method("Stop", [](OI& o) { return o.Stop(); })
      .Method("GetAnimationLength", [](OI& o) { return o.GetAnimationLength(); })
      .Method("IsPlayOver", [](OI& o) { return o.IsPlayOver(); })
      .Method("SetAnimatorEnable", [](OI& o, bool active) { o.SetAnimatorEnable(active); })
      .Field("m_ObjectKey", &OI::m_ObjectKey)
      .Property(
          "objectType", [](OI& o) { return static_cast<int>(o.objectType()); },
          [](OI& o, int t) { o.set_objectType(static_cast<EObjectType>(t)); })
      .Property("rootTran", [](OI& o) { return o.rootTran(); })
      .Property("loadFailed", [](OI& o) { return o.loadFailed(); })
      .Property("empty", [](OI& o) { return o.empty(); })
      .Property("ObjectObj", [](OI& o) { return o.ObjectObj(); })
      .Property(
          "layer", [](OI& o) { return o.layer(); }, [](OI& o, int l) { o.set_layer(l); })
      .EndClass();
}

void RegisterObjectManager(bridge::Binder& b) {
  using OM = ObjectManager;
  b.BeginClass<OM, engine::MonoBehaviour>("ObjectManager")
      .Function("Instance", [] { return OM::Instance(); })
      .Function("GetInstance", [] { return OM::Instance(); })
      .Function("HasInstance", [] { return OM::HasInstance(); })
      .Method("LoadObjInstance",
              [](OM& m, const std::string& path, engine::Transform* parent, float x, float y,
                 float z, const std::string& name, LuaLoadDelegate cb, int layer) {
                OM::LoadCallback callback;
                if (cb) callback = [cb = std::move(cb)](bool ok) { cb(ok); };
                return m.LoadObjInstance(path, parent, V(x, y, z), name, std::move(callback),
                                         layer);
              })
      .Method(
          "GetObjectInstance",
          [](OM& m, const std::string& name, int type, int layer) {
            return m.GetObjectInstance(name, static_cast<EObjectType>(type), layer);
          },
          [](OM& m, const std::string& name, int type, float x, float y, float z) {
            return m.GetObjectInstance(name, static_cast<EObjectType>(type), V(x, y, z));
          })
      .Method(
          "AddCache", [](OM& m, ObjectInstance* i) { m.AddCache(i); },
          [](OM& m, ObjectInstance* i, float d, bool unFollow) { m.AddCache(i, d, unFollow); })
      .Method("ClearInstance", [](OM& m, ObjectInstance* i) { m.ClearInstance(i); })
      .Method("ClearAll", [](OM& m) { m.ClearAll(); })
      .Method("ClearType", [](OM& m, int type) { m.ClearType(static_cast<EObjectType>(type)); })
      .Method("GetObjectCount",
              [](OM& m, int type, int state) {
                return m.GetObjectCount(static_cast<EObjectType>(type), StateOf(state));
              })
      .EndClass();
}

void RegisterObjectInstanceDelegates(bridge::Binder& b) {
  b.RegisterDelegate<void(ObjectInstance*)>("ObjectLoadedComplete");
}

}  // namespace assets
