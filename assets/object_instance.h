// ObjectInstance: a light holder of one object template copy on a pooled scene object. It is
// handed out by ObjectManager before its content has loaded; callers place it, play its
// animations, arm its automatic return and are told through OnObjectLoadedComplete when the
// content is there. The content comes from (and goes back to) ObjectResMgr's idle cache.
//
// Main thread only. The engine owns the holder and its scene object; ObjectManager hands it out
// and takes it back. The content copy is owned by the holder's scene object while attached.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"

namespace assets {

enum class EObjectType {
  Unknown = 0,
  Monster = 1,
  DragonCaveModel = 2,
  CityDragonModel = 3,
  Other = 4
};

class ObjectInstance final : public engine::MonoBehaviour {
 public:
  using ObjectLoadedComplete = std::function<void(ObjectInstance*)>;

  // Run once, all of them, when the content is there; never after a failed load.
  std::vector<ObjectLoadedComplete> OnObjectLoadedComplete;
  std::string m_ObjectKey;

  engine::GameObject* root();
  engine::Transform* rootTran();
  int layer() const { return m_Layer; }
  // Applies the layer to the holder's scene object and all its children when it changes.
  void set_layer(int layer);
  engine::GameObject* ObjectObj() const { return m_ObjectObj.get(); }
  bool loadFailed() const { return m_Failed; }
  bool empty() const { return m_Failed; }
  bool loaded() const { return m_Loaded; }
  EObjectType objectType() const { return mObjectType; }
  void set_objectType(EObjectType type) { mObjectType = type; }

  // Returns the holder to ObjectManager `durtion` seconds (engine time) from now; with
  // `unFollow` it is detached from its parent first.
  void SetAutoRemove(float durtion, bool unFollow);

  // Placement of the holder's own transform; nothing when it is gone.
  void SetParent(engine::Transform* p_root);
  void SetPostion(engine::Vector3 pos);
  void SetLocalPostion(engine::Vector3 pos);
  void SetScale(float p_scal);
  void SetScale(engine::Vector3 scale);
  void SetRotation(engine::Quaternion q);
  void SetLocalRotation(engine::Quaternion q);
  engine::Transform* GetTransform();
  // Turns the content (the holder with `onlyParent`) towards a world position; nothing before
  // the content is there.
  void LookAtTarget(engine::Vector3 worldPosTarget, bool onlyParent);
  void SetTarget(engine::Transform* target) {}

  // Adds a loaded callback; runs the callbacks at once when the content is already there. False
  // for a null callback.
  bool AddLoadedCallBack(ObjectLoadedComplete callBack);
  // Sets the content renderer's sorting order; without content or renderer logs the warning
  // "failed to set order ,because the obj is null::" and gives false.
  bool SetOrder(int sortorder);

  bool PlayAnim(const std::string& animName, bool crossFade, float speed, float crossFadeTime);
  // Changes nothing; true when the holder has an animator with a controller.
  bool Stop();
  float GetAnimationLength();
  // True when no animation was asked for, or when the one asked for has played to its end (a
  // state that is not looping, of that name, at a normalised time of 1 or more).
  bool IsPlayOver();
  void SetAnimatorEnable(bool isActive);
  engine::AnimationClip* GetAnimationClipByName(const std::string& clipName);
  engine::Animator* GetAnimatorCom() const { return mAnimator.get(); }

  template <class T>
  T* AddComponentToAnimatorGameOobject() {
    engine::Animator* a = mAnimator.get();
    if (!a) return nullptr;
    if (T* existing = a->gameObject()->GetComponent<T>()) return existing;
    return a->gameObject()->AddComponent<T>();
  }

  // Internal (ObjectManager).
  void Clear(bool recycleObj);
  void LoadRes(const std::string& key, int layer);
  bool OnObjectLoaded(const std::string& key, engine::GameObject* gObj);

  void Update() override;
  void OnDestroy() override;

 private:
  void RunLoadedCallbacks();

  engine::Handle<engine::GameObject> m_Root;
  engine::Handle<engine::Transform> m_RootTran;
  int m_Layer = 0;
  bool m_AutoRemove = false;
  double m_RemoveTime = 0;
  engine::Handle<engine::GameObject> m_ObjectObj;
  bool m_Loaded = false;
  bool m_Failed = false;
  bool m_Playing = false;
  EObjectType mObjectType = EObjectType::Unknown;
  engine::Handle<engine::Animator> mAnimator;
  std::string m_AnimationName;
  engine::Handle<engine::Renderer> m_renderer;
  bool m_AnimationEnalbe = true;
};

}  // namespace assets
