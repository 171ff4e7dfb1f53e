#include "assets/particle_manager.h"

#include <algorithm>
#include <utility>

#include "assets/instance_helpers.h"
#include "engine/game_object.h"

namespace assets {

namespace {

constexpr int kParticleTypeEnd = 22;  // type values 0 .. 22

}  // namespace

engine::Transform* ParticleManager::activeRootTran() {
  if (!m_ActiveParticleRootTran) m_ActiveParticleRootTran = CreateActiveRoot("Fx_Active");
  return m_ActiveParticleRootTran.get();
}

ParticleInstance* ParticleManager::GetParticleInstance(const std::string& name, EParticleType type,
                                                       int gameObjectLayer) {
  if (name.empty()) return nullptr;
  ParticleInstance* inst = mParticlePool.GetComponentItem();
  if (!inst) return nullptr;
  PlaceUnderActiveRoot(inst->gameObject(), activeRootTran(), name);
  inst->set_particleType(type);
  inst->LoadRes(name, hasFake(type), gameObjectLayer);
  if (inst->loadFailed())
    m_ParticleFailedCounter.AddValue(type, inst, false, true);
  else if (inst->useFake())
    m_ParticleFakeCounter.AddValue(type, inst, false, true);
  else
    m_ParticleCounter.AddValue(type, inst, false, true);
  return inst;
}

ParticleInstance* ParticleManager::GetParticleInstance(const std::string& name, EParticleType type,
                                                       engine::Vector3 pos) {
  ParticleInstance* inst = GetParticleInstance(name, type, 0);
  if (inst) inst->SetPostion(pos);
  return inst;
}

void ParticleManager::AddCache(ParticleInstance* parInstance) {
  if (!parInstance || !parInstance->IsAlive()) return;
  parInstance->Clear(true);
  if (mParticlePool.rootTran())
    mParticlePool.AddToCache(parInstance);
  else
    engine::Object::Destroy(parInstance->gameObject());
}

void ParticleManager::AddCache(ParticleInstance* parInstance, float durtion, bool unFollow) {
  if (parInstance) parInstance->SetAutoRemove(durtion, unFollow);
}

void ParticleManager::AddCache(ParticleInstance* parInstance, float durtion, float destroyTime,
                               bool unFollow, std::function<void()> removeCompleteCallback) {
  if (parInstance)
    parInstance->SetAutoRemove(durtion, destroyTime, unFollow, std::move(removeCompleteCallback));
}

void ParticleManager::ClearType(EParticleType type) {
  std::vector<ParticleInstance*> all;
  for (auto* counter : {&m_ParticleCounter, &m_ParticleFakeCounter, &m_ParticleFailedCounter})
    if (auto* list = counter->GetList(type, false))
      for (ParticleInstance* i : *list)
        if (std::find(all.begin(), all.end(), i) == all.end()) all.push_back(i);
  for (ParticleInstance* i : all)
    if (std::find(whiteList.begin(), whiteList.end(), i->m_ParticleKey) == whiteList.end())
      AddCache(i);
}

void ParticleManager::ClearAll() {
  for (int t = 0; t <= kParticleTypeEnd; ++t) ClearType(static_cast<EParticleType>(t));
}

void ParticleManager::OnRelease() {
  mParticlePool.Clear();
  ClearAll();
}

int ParticleManager::GetParticleCount(EParticleType type, EParticleState state) {
  switch (state) {
    case EParticleState::State_Real:
      return m_ParticleCounter.GetTypeCount(type);
    case EParticleState::State_Fake:
      return m_ParticleFakeCounter.GetTypeCount(type);
    case EParticleState::State_Failed:
      return m_ParticleFailedCounter.GetTypeCount(type);
    case EParticleState::State_All:
      return m_ParticleCounter.GetTypeCount(type) + m_ParticleFakeCounter.GetTypeCount(type) +
             m_ParticleFailedCounter.GetTypeCount(type);
  }
  return 0;
}

const std::vector<ParticleInstance*>* ParticleManager::GetParticleList(EParticleType type,
                                                                       EParticleState state) {
  switch (state) {
    case EParticleState::State_Real:
      return m_ParticleCounter.GetList(type, false);
    case EParticleState::State_Fake:
      return m_ParticleFakeCounter.GetList(type, false);
    case EParticleState::State_Failed:
      return m_ParticleFailedCounter.GetList(type, false);
    default:
      return nullptr;
  }
}

void ParticleManager::RemoveFromParticleCounter(ParticleInstance* inst) {
  if (inst->loadFailed())
    m_ParticleFailedCounter.RemoveValue(inst->particleType(), inst);
  else if (inst->useFake())
    m_ParticleFakeCounter.RemoveValue(inst->particleType(), inst);
  else
    m_ParticleCounter.RemoveValue(inst->particleType(), inst);
}

void ParticleManager::ChangeCounterToFake(ParticleInstance* inst) {
  m_ParticleFailedCounter.AddValue(inst->particleType(), inst, false, true);
  m_ParticleCounter.RemoveValue(inst->particleType(), inst);
  m_ParticleFakeCounter.RemoveValue(inst->particleType(), inst);
}

}  // namespace assets
