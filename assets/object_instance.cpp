#include "assets/object_instance.h"

#include <utility>

#include "assets/instance_helpers.h"
#include "assets/object_manager.h"
#include "assets/object_res_mgr.h"
#include "engine/log.h"
#include "engine/time.h"

namespace assets {

engine::GameObject* ObjectInstance::root() {
  if (!m_Root && IsAlive()) m_Root = gameObject();
  return m_Root.get();
}

engine::Transform* ObjectInstance::rootTran() {
  if (!m_RootTran) {
    if (engine::GameObject* go = root()) m_RootTran = go->transform();
  }
  return m_RootTran.get();
}

void ObjectInstance::set_layer(int layer) {
  if (m_Layer == layer) return;
  m_Layer = layer;
  SetLayerRecursively(root(), layer);
}

void ObjectInstance::SetAutoRemove(float durtion, bool unFollow) {
  m_AutoRemove = true;
  m_RemoveTime = engine::Time::time() + durtion;
  if (unFollow)
    if (engine::Transform* t = rootTran()) t->SetParent(nullptr, true);
}

void ObjectInstance::SetParent(engine::Transform* p_root) {
  if (engine::Transform* t = rootTran()) t->SetParent(p_root, true);
}
void ObjectInstance::SetPostion(engine::Vector3 pos) {
  if (engine::Transform* t = rootTran()) t->set_position(pos);
}
void ObjectInstance::SetLocalPostion(engine::Vector3 pos) {
  if (engine::Transform* t = rootTran()) t->set_localPosition(pos);
}
void ObjectInstance::SetScale(float p_scal) { SetScale(engine::Vector3{p_scal, p_scal, p_scal}); }
void ObjectInstance::SetScale(engine::Vector3 scale) {
  if (engine::Transform* t = rootTran()) t->set_localScale(scale);
}
void ObjectInstance::SetRotation(engine::Quaternion q) {
  if (engine::Transform* t = rootTran()) t->set_rotation(q);
}
void ObjectInstance::SetLocalRotation(engine::Quaternion q) {
  if (engine::Transform* t = rootTran()) t->set_localRotation(q);
}
engine::Transform* ObjectInstance::GetTransform() { return rootTran(); }

void ObjectInstance::LookAtTarget(engine::Vector3 worldPosTarget, bool onlyParent) {
  engine::GameObject* content = m_ObjectObj.get();
  if (!content) return;
  engine::Transform* t = onlyParent ? rootTran() : content->transform();
  if (!t) return;
  engine::Vector3 from = t->position();
  engine::Vector3 dir{worldPosTarget.x - from.x, worldPosTarget.y - from.y,
                      worldPosTarget.z - from.z};
  t->set_rotation(engine::Quaternion::LookRotation(dir));
}

bool ObjectInstance::AddLoadedCallBack(ObjectLoadedComplete callBack) {
  if (!callBack) return false;
  OnObjectLoadedComplete.push_back(std::move(callBack));
  if (m_Loaded && !m_Failed && m_ObjectObj) RunLoadedCallbacks();
  return true;
}

void ObjectInstance::RunLoadedCallbacks() {
  std::vector<ObjectLoadedComplete> callbacks;
  callbacks.swap(OnObjectLoadedComplete);
  for (auto& cb : callbacks) cb(this);
}

bool ObjectInstance::SetOrder(int sortorder) {
  if (m_ObjectObj && m_renderer) {
    m_renderer->set_sortingOrder(sortorder);
    return true;
  }
  engine::Debug::LogWarning("failed to set order ,because the obj is null::");
  return false;
}

bool ObjectInstance::PlayAnim(const std::string& animName, bool crossFade, float speed,
                              float crossFadeTime) {
  if (animName.empty()) return false;
  m_AnimationName = animName;
  engine::Animator* a = mAnimator.get();
  if (!a || !a->runtimeAnimatorController() || !a->HasState(0, animName)) return false;
  a->set_speed(speed);
  if (crossFade)
    a->CrossFadeInFixedTime(animName, crossFadeTime);
  else
    a->CrossFade(animName, 0);
  return true;
}

bool ObjectInstance::Stop() {
  engine::Animator* a = mAnimator.get();
  return a && a->runtimeAnimatorController();
}

float ObjectInstance::GetAnimationLength() {
  engine::Animator* a = mAnimator.get();
  return a ? a->GetCurrentAnimatorStateInfo(0).length : 0;
}

bool ObjectInstance::IsPlayOver() {
  if (m_AnimationName.empty()) return true;
  engine::Animator* a = mAnimator.get();
  if (!a) return true;  // nothing can play
  engine::AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
  return !s.loop && s.IsName(m_AnimationName) && s.normalizedTime >= 1;
}

void ObjectInstance::SetAnimatorEnable(bool isActive) {
  m_AnimationEnalbe = isActive;
  if (engine::Animator* a = mAnimator.get()) a->set_enabled(isActive);
}

engine::AnimationClip* ObjectInstance::GetAnimationClipByName(const std::string& clipName) {
  engine::Animator* a = mAnimator.get();
  if (!a || !a->runtimeAnimatorController()) return nullptr;
  engine::AnimationClip* found = nullptr;
  for (engine::AnimationClip* c : a->runtimeAnimatorController()->animationClips())
    if (c->name() == clipName) found = c;
  return found;
}

void ObjectInstance::LoadRes(const std::string& key, int layer) {
  if (key.empty()) return;
  m_ObjectKey = key;
  m_Layer = layer;
  engine::GameObject* go = root();
  if (!go) return;
  go->set_name(key);
  ObjectResMgr* res = ObjectResMgr::Instance();
  if (!res) return;
  engine::Handle<ObjectInstance> self(this);
  res->LoadRes(key, [self](const std::string& k, engine::GameObject* gObj) {
    if (ObjectInstance* me = self.get()) return me->OnObjectLoaded(k, gObj);
    // The holder is gone: the copy goes straight back to the idle cache.
    if (gObj && ObjectResMgr::HasInstance()) ObjectResMgr::Instance()->AddCache(k, gObj);
    return false;
  });
}

bool ObjectInstance::OnObjectLoaded(const std::string& key, engine::GameObject* gObj) {
  engine::GameObject* go = root();
  if (key.empty() || key != m_ObjectKey || !go || !go->activeSelf()) {
    if (gObj && ObjectResMgr::HasInstance()) ObjectResMgr::Instance()->AddCache(key, gObj);
    return false;
  }
  m_Loaded = true;
  if (!gObj) {
    m_Failed = true;
    if (ObjectManager::HasInstance()) ObjectManager::Instance()->ChangeCounterToFake(this);
    return false;
  }
  engine::Transform* t = rootTran();
  if (!t) return false;
  m_ObjectObj = gObj;
  engine::Transform* ct = gObj->transform();
  ct->SetParent(t, false);
  ct->set_localPosition(engine::Vector3{0, 0, 0});
  ct->set_localScale(engine::Vector3{1, 1, 1});
  ct->set_localRotation(engine::Quaternion::identity());
  SetLayerRecursively(gObj, m_Layer);
  engine::Animator* a = gObj->GetComponent<engine::Animator>();
  if (!a) a = gObj->GetComponentInChildren<engine::Animator>(true);
  mAnimator = a;
  if (a) a->set_enabled(m_AnimationEnalbe);
  m_renderer = gObj->GetComponentInChildren<engine::Renderer>(true);
  RunLoadedCallbacks();
  return true;
}

void ObjectInstance::Clear(bool recycleObj) {
  m_AutoRemove = false;
  if (!ObjectResMgr::playing()) return;
  Stop();
  OnObjectLoadedComplete.clear();
  if (ObjectManager::HasInstance()) ObjectManager::Instance()->RemoveFromObjectCounter(this);
  if (recycleObj && m_ObjectObj && ObjectResMgr::HasInstance())
    ObjectResMgr::Instance()->AddCache(m_ObjectKey, m_ObjectObj.get());
  m_ObjectObj = nullptr;
  m_Loaded = false;
  m_ObjectKey.clear();
  m_Layer = 0;
  m_Failed = false;
  m_Playing = false;
  mAnimator = nullptr;
  m_renderer = nullptr;
  m_AnimationName.clear();
  m_Root = nullptr;
  m_RootTran = nullptr;
}

void ObjectInstance::Update() {
  if (m_AutoRemove && engine::Time::time() > m_RemoveTime) {
    m_AutoRemove = false;
    if (ObjectManager::HasInstance()) ObjectManager::Instance()->AddCache(this);
  }
}

void ObjectInstance::OnDestroy() { Clear(true); }

}  // namespace assets
