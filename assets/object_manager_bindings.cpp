#include "assets/object_manager_bindings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/object_manager.h"
#include "bridge/delegate.h"
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/math.h"

namespace assets {

namespace {

using LuaLoadedDelegate = bridge::Delegate<void(ObjectInstance*)>;
using LuaLoadDelegate = bridge::Delegate<void(bool)>;

ObjectManager::EObjectState StateOf(int state) {
  return static_cast<ObjectManager::EObjectState>(state);
}

}  // namespace

void RegisterObjectInstance(bridge::Binder& b) {
  using OI = ObjectInstance;
  using engine::Quaternion;
  using engine::Vector3;
  b.BeginClass<OI, engine::MonoBehaviour>("ObjectInstance")
      .Method("SetAutoRemove", [](OI& o, float d, bool unFollow) { o.SetAutoRemove(d, unFollow); })
      .Method("SetParent", [](OI& o, engine::Transform* p) { o.SetParent(p); })
      .Method("SetPostion", [](OI& o, Vector3 pos) { o.SetPostion(pos); })
      .Method("SetLocalPostion", [](OI& o, Vector3 pos) { o.SetLocalPostion(pos); })
      .Method(
          "SetScale", [](OI& o, float s) { o.SetScale(s); },
          [](OI& o, Vector3 scale) { o.SetScale(scale); })
      .Method("SetRotation", [](OI& o, Quaternion q) { o.SetRotation(q); })
      .Method("SetLocalRotation", [](OI& o, Quaternion q) { o.SetLocalRotation(q); })
      .Method("GetTransform", [](OI& o) { return o.GetTransform(); })
      .Method("LookAtTarget",
              [](OI& o, Vector3 target, bool onlyParent) { o.LookAtTarget(target, onlyParent); })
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
      .Method("GetAnimationClipByName",
              [](OI& o, const std::string& clipName) { return o.GetAnimationClipByName(clipName); })
      .Method("GetAnimatorCom", [](OI& o) { return o.GetAnimatorCom(); })
      // Reading gives one delegate that runs the callbacks there are (nil for none); setting
      // replaces them all (nil clears them).
      .Property(
          "OnObjectLoadedComplete",
          [](OI& o) {
            if (o.OnObjectLoadedComplete.empty()) return LuaLoadedDelegate();
            return LuaLoadedDelegate([callbacks = o.OnObjectLoadedComplete](OI* i) {
              for (const OI::ObjectLoadedComplete& cb : callbacks) cb(i);
            });
          },
          [](OI& o, LuaLoadedDelegate cb) {
            o.OnObjectLoadedComplete.clear();
            if (cb) o.OnObjectLoadedComplete.push_back([cb = std::move(cb)](OI* i) { cb(i); });
          })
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

void RegisterObjectManagerSingleton(bridge::Binder& b) {
  using S = foundation::ComponentSingleton<ObjectManager>;
  b.BeginClass<S, engine::MonoBehaviour>("ComponentSingleton_ObjectManager")
      .Function("Instance", [] { return ObjectManager::Instance(); })
      .Function("GetInstance", [] { return ObjectManager::GetInstance(); })
      .Function("HasInstance", [] { return ObjectManager::HasInstance(); })
      .Function("IsAlive", [] { return ObjectManager::IsAlive(); })
      .EndClass();
}

void RegisterObjectManager(bridge::Binder& b) {
  using OM = ObjectManager;
  b.BeginClass<OM, foundation::ComponentSingleton<OM>>("ObjectManager")
      .Function("Instance", [] { return OM::Instance(); })
      .Function("GetInstance", [] { return OM::Instance(); })
      .Function("HasInstance", [] { return OM::HasInstance(); })
      .Method("LoadObjInstance",
              [](OM& m, const std::string& path, engine::Transform* parent,
                 engine::Vector3 localPos, const std::string& name, LuaLoadDelegate cb, int layer) {
                OM::LoadCallback callback;
                if (cb) callback = [cb = std::move(cb)](bool ok) { cb(ok); };
                return m.LoadObjInstance(path, parent, localPos, name, std::move(callback), layer);
              })
      .Method(
          "GetObjectInstance",
          [](OM& m, const std::string& name, int type, int layer) {
            return m.GetObjectInstance(name, static_cast<EObjectType>(type), layer);
          },
          [](OM& m, const std::string& name, int type, engine::Vector3 pos) {
            return m.GetObjectInstance(name, static_cast<EObjectType>(type), pos);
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
      // The holders of the type in that state as an array (a copy), nil when there is no list.
      .Method("GetObjectList",
              [](OM& m, int type, int state) -> std::optional<std::vector<ObjectInstance*>> {
                const std::vector<ObjectInstance*>* list =
                    m.GetObjectList(static_cast<EObjectType>(type), StateOf(state));
                if (!list) return std::nullopt;
                return *list;
              })
      .EndClass();
}

void RegisterObjectInstanceDelegates(bridge::Binder& b) {
  b.RegisterDelegate<void(ObjectInstance*)>("ObjectLoadedComplete");
}

}  // namespace assets
