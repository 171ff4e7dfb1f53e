#include "assets/particle_instance.h"

#include <utility>

#include "assets/instance_helpers.h"
#include "assets/particle_manager.h"
#include "assets/particle_res_mgr.h"
#include "engine/time.h"

namespace assets {

engine::GameObject* ParticleInstance::root() {
  if (!m_Root && IsAlive()) m_Root = gameObject();
  return m_Root.get();
}

engine::Transform* ParticleInstance::rootTran() {
  if (!m_RootTran)
    if (engine::GameObject* go = root()) m_RootTran = go->transform();
  return m_RootTran.get();
}

void ParticleInstance::set_layer(int layer) {
  if (m_Layer == layer) return;
  m_Layer = layer;
  SetLayerRecursively(root(), layer);
}

const std::vector<engine::ParticleSystem*>& ParticleInstance::ParticleSystems() {
  if (!m_SystemsFound && m_ParticleObj) {
    mParticleSystem = m_ParticleObj->GetComponentsInChildren<engine::ParticleSystem>(true);
    m_SystemsFound = true;
  }
  return mParticleSystem;
}

float ParticleInstance::Duration() {
  if (m_UseLogicDuration) return m_Duration;
  if (engine::ParticleSystem* main = m_MainParticleSystem.get()) return main->duration();
  return 5;
}

float ParticleInstance::StartTime() {
  engine::ParticleSystem* main = m_MainParticleSystem.get();
  return main ? main->startLifetimeMultiplier() : 0;
}

void ParticleInstance::Play() {
  m_StartTime = engine::Time::time();
  m_Playing = true;
  for (engine::ParticleSystem* p : ParticleSystems()) p->Play();
}

void ParticleInstance::PlayerOnce(bool unFollow) {
  SetAutoRemove(Duration(), unFollow);
  Play();
}

void ParticleInstance::Stop() {
  m_Playing = false;
  const auto& systems = ParticleSystems();
  for (auto it = systems.rbegin(); it != systems.rend(); ++it) (*it)->Stop();
}

void ParticleInstance::SetAutoRemove(float durtion, bool unFollow) {
  m_AutoRemove = true;
  m_RemoveTime = engine::Time::time() + durtion;
  if (unFollow)
    if (engine::Transform* t = rootTran()) t->SetParent(nullptr, true);
}

void ParticleInstance::SetAutoRemove(float durtion, float delayTime, bool unFollow,
                                     std::function<void()> removeCompleteCallback) {
  mClearCompleteFun = std::move(removeCompleteCallback);
  if (delayTime != 0) {
    m_needDelay = true;
    m_delayTime = engine::Time::time() + durtion;
    durtion += delayTime;
  }
  SetAutoRemove(durtion, unFollow);
}

void ParticleInstance::SetDuration(bool loop, float duration) {
  m_UseLogicDuration = true;
  m_IsLoop = loop;
  m_Duration = duration;
}

bool ParticleInstance::IsEnd() {
  if (m_UseLogicDuration && m_IsLoop) return false;
  return engine::Time::time() - m_StartTime > Duration();
}

bool ParticleInstance::AddLoadedCallBack(ParticleLoadedComplete callBack) {
  if (!callBack) return false;
  OnParticleLoadedComplete = std::move(callBack);
  if (m_Loaded) {
    ParticleLoadedComplete cb = std::move(OnParticleLoadedComplete);
    OnParticleLoadedComplete = nullptr;
    cb(this);
  }
  return true;
}

void ParticleInstance::SetParent(engine::Transform* p_root) {
  if (engine::Transform* t = rootTran()) t->SetParent(p_root, true);
}
void ParticleInstance::SetPostion(engine::Vector3 pos) {
  if (engine::Transform* t = rootTran()) t->set_position(pos);
}
void ParticleInstance::SetLocalPostion(engine::Vector3 pos) {
  if (engine::Transform* t = rootTran()) t->set_localPosition(pos);
}
void ParticleInstance::SetScale(engine::Vector3 scale) {
  if (engine::Transform* t = rootTran()) t->set_localScale(scale);
}
engine::Vector3 ParticleInstance::GetScale() {
  engine::Transform* t = rootTran();
  return t ? t->localScale() : engine::Vector3{1, 1, 1};
}
void ParticleInstance::SetRotation(engine::Quaternion q) {
  if (engine::Transform* t = rootTran()) t->set_rotation(q);
}
void ParticleInstance::SetLocalRotation(engine::Quaternion q) {
  if (engine::Transform* t = rootTran()) t->set_localRotation(q);
}
void ParticleInstance::SetLocalRotation(const std::vector<int>& rotateInfo) {
  if (rotateInfo.size() != 3) return;
  // The engine's Euler takes degrees; the radians (factor 0.017453292) stay inside it.
  SetLocalRotation(engine::Quaternion::Euler(static_cast<float>(rotateInfo[0]),
                                             static_cast<float>(rotateInfo[1]),
                                             static_cast<float>(rotateInfo[2])));
}

void ParticleInstance::LookAtTarget(engine::Vector3 worldPosTarget, bool onlyParent) {
  engine::GameObject* content = m_ParticleObj.get();
  if (!content) return;
  engine::Transform* t = onlyParent ? rootTran() : content->transform();
  if (!t) return;
  engine::Vector3 from = t->position();
  t->set_rotation(engine::Quaternion::LookRotation(engine::Vector3{
      worldPosTarget.x - from.x, worldPosTarget.y - from.y, worldPosTarget.z - from.z}));
}

void ParticleInstance::UpToTarget(engine::Vector3 vec) {
  engine::GameObject* content = m_ParticleObj.get();
  if (!content) return;
  // The content's up (y) axis along (vec.x, vec.y, 0).
  content->transform()->set_rotation(
      engine::Quaternion::LookRotation(engine::Vector3{0, 0, 1}, engine::Vector3{vec.x, vec.y, 0}));
}

void ParticleInstance::LoadRes(const std::string& key, bool useFake, int layer) {
  if (key.empty()) return;
  m_ParticleKey = key;
  m_Layer = layer;
  engine::GameObject* go = root();
  if (!go) return;
  go->set_name(key);
  m_UseFake = useFake;
  if (useFake) {
    m_Loaded = true;
    return;
  }
  ParticleResMgr* res = ParticleResMgr::Instance();
  if (!res) return;
  engine::Handle<ParticleInstance> self(this);
  res->LoadRes(key, [self](const std::string& k, engine::GameObject* gObj) {
    if (ParticleInstance* me = self.get()) return me->OnParticleLoaded(k, gObj);
    if (gObj && ParticleResMgr::HasInstance()) ParticleResMgr::Instance()->AddCache(k, gObj);
    return false;
  });
}

bool ParticleInstance::OnParticleLoaded(const std::string& key, engine::GameObject* gObj) {
  engine::GameObject* go = root();
  if (key.empty() || key != m_ParticleKey || !go || !go->activeSelf()) {
    if (gObj && ParticleResMgr::HasInstance()) ParticleResMgr::Instance()->AddCache(key, gObj);
    return false;
  }
  m_Loaded = true;
  if (m_UseFake) return false;
  if (!gObj) {
    m_Failed = true;
    if (ParticleManager::HasInstance()) ParticleManager::Instance()->ChangeCounterToFake(this);
    return false;
  }
  engine::Transform* t = rootTran();
  if (!t) return false;
  m_ParticleObj = gObj;
  m_ParticleInfo = gObj->GetComponent<ParticleInfo>();
  if (FxSetting* fx = gObj->GetComponent<FxSetting>()) fx->ApplyFx(GameQuality::ParticleLevel());
  engine::Transform* ct = gObj->transform();
  ct->SetParent(t, false);
  ct->set_localPosition(engine::Vector3{0, 0, 0});
  ct->set_localScale(engine::Vector3{1, 1, 1});
  ct->set_localRotation(engine::Quaternion::identity());
  SetLayerRecursively(gObj, m_Layer);
  m_MainParticleSystem = gObj->GetComponent<engine::ParticleSystem>();
  m_SystemsFound = false;
  if (m_Playing) Play();
  if (OnParticleLoadedComplete) {
    ParticleLoadedComplete cb = std::move(OnParticleLoadedComplete);
    OnParticleLoadedComplete = nullptr;
    cb(this);
  }
  return true;
}

void ParticleInstance::Clear(bool recycleObj) {
  m_AutoRemove = false;
  m_needDelay = false;
  if (!ParticleResMgr::playing()) return;
  if (ParticleInfo* info = m_ParticleInfo.get()) info->Reset();
  Stop();
  OnParticleLoadedComplete = nullptr;
  if (ParticleManager::HasInstance()) ParticleManager::Instance()->RemoveFromParticleCounter(this);
  if (recycleObj && m_ParticleObj && ParticleResMgr::HasInstance())
    ParticleResMgr::Instance()->AddCache(m_ParticleKey, m_ParticleObj.get());
  m_ParticleObj = nullptr;
  m_Loaded = false;
  mParticleSystem.clear();
  m_SystemsFound = false;
  m_MainParticleSystem = nullptr;
  m_ParticleKey.clear();
  m_Layer = 0;
  m_UseFake = false;
  m_Failed = false;
  m_Playing = false;
  m_UseLogicDuration = false;
  m_IsLoop = false;
  m_Duration = 0;
  m_ParticleInfo = nullptr;
  if (mClearCompleteFun) {
    std::function<void()> done = std::move(mClearCompleteFun);
    mClearCompleteFun = nullptr;
    done();
  }
}

void ParticleInstance::Update() {
  const double now = engine::Time::time();
  if (m_AutoRemove && now > m_RemoveTime) {
    m_AutoRemove = false;
    if (ParticleManager::HasInstance()) ParticleManager::Instance()->AddCache(this);
  }
  if (m_needDelay && now > m_delayTime) {
    m_needDelay = false;
    if (ParticleInfo* info = m_ParticleInfo.get()) info->DoAction();
  }
}

float ParticleInstance::GetDelayDestroyTime() const {
  const ParticleInfo* info = m_ParticleInfo.get();
  return info ? info->m_DelayOpen : 0;
}

void ParticleInstance::OnDestroy() { Clear(true); }

}  // namespace assets
