#include "widgets/views/gold_fly_in_manager.h"

#include <algorithm>
#include <utility>

#include "engine/game_object.h"
#include "engine/keyboard.h"
#include "engine/time.h"

namespace widgets {

// --- ParticleSystemFly ---------------------------------------------------------------------------

void ParticleSystemFly::InitializeIfNeeded() {
  if (!m_System) m_System = GetComponent<engine::ParticleSystem>();
  engine::ParticleSystem* system = m_System.get();
  if (!system) return;
  if (m_Particles.size() < static_cast<size_t>(system->maxParticles))
    m_Particles.resize(static_cast<size_t>(system->maxParticles));
}

void ParticleSystemFly::SetParticleSystem(int particleNum, float explosionTime) {
  InitializeIfNeeded();
  if (engine::ParticleSystem* system = m_System.get()) system->maxParticles = particleNum;
  m_explosionTime = explosionTime;
  InitializeIfNeeded();
}

void ParticleSystemFly::SetTarget(engine::Transform* target) {
  InitializeIfNeeded();
  if (!target) return;
  engine::Vector3 p = target->position();
  p.z = transform()->position().z;
  targetPosition = p;
}

void ParticleSystemFly::Play() {
  if (engine::ParticleSystem* system = m_System.get()) system->Play();
}

bool ParticleSystemFly::m_playing() const {
  engine::ParticleSystem* system = m_System.get();
  return system && system->isPlaying();
}

void ParticleSystemFly::Update() {
  engine::ParticleSystem* system = m_System.get();
  if (!system || !system->IsEmittingOrLive()) return;
  InitializeIfNeeded();
  const int count = system->GetParticles(m_Particles.data(), static_cast<int>(m_Particles.size()));
  for (int i = 0; i < count; ++i) {
    engine::Particle& p = m_Particles[static_cast<size_t>(i)];
    if (p.startLifetime - p.remainingLifetime > m_explosionTime)
      p.velocity = (targetPosition - p.position) * (1.0f / p.remainingLifetime);
  }
  system->SetParticles(m_Particles.data(), count);
}

void ParticleSystemFly::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const ParticleSystemFly&>(source);
  m_System = map.Map(s.m_System);
  m_Drift = s.m_Drift;
  m_explosionTime = s.m_explosionTime;
  targetPosition = s.targetPosition;
}

// --- GoldParticleSystem --------------------------------------------------------------------------

int GoldParticleSystem::RealParticleNum(int particleNum) {
  if (particleNum <= 20) return particleNum;
  const float scaled = static_cast<float>(particleNum - 10) * 0.1f;
  const int num = 10 + static_cast<int>(scaled);
  return std::clamp(num, 10, 80);
}

GoldParticleSystem* GoldParticleSystem::SetParticleSystem(engine::Transform* tOrigin,
                                                          engine::Transform* tTarget,
                                                          int particleNum) {
  if (tOrigin) {
    transform()->set_position(tOrigin->position());
    engine::Vector3 local = transform()->localPosition();
    local.z = -200;
    transform()->set_localPosition(local);
  }
  const int num = RealParticleNum(particleNum);
  SetParticleSystemFly(m_particleSystemFly_01.get(), tTarget, num);
  SetParticleSystemFly(m_particleSystemFly_02.get(), tTarget, num);
  SetParticleSystemFly(m_particleSystemFly_03.get(), tTarget, num);
  if (engine::ParticleSystem* bomb = m_particleSystem_bomb.get()) {
    bomb->gameObject()->SetActive(true);
    bomb->Play();
  }
  if (m_pendingFinish) StopCoroutine(m_pendingFinish);
  m_pendingFinish = StartCoroutine(InvokeOnFinish(duration));
  return this;
}

engine::Routine GoldParticleSystem::InvokeOnFinish(float delay) {
  co_await engine::WaitForSeconds{delay};
  m_pendingFinish = nullptr;
  OnFinish();
}

void GoldParticleSystem::SetParticleSystemFly(ParticleSystemFly* particleSystemFly,
                                              engine::Transform* tTarget, int particleNum) {
  if (!particleSystemFly) return;
  particleSystemFly->SetParticleSystem(particleNum, explosionTime);
  particleSystemFly->SetTarget(tTarget);
  particleSystemFly->Play();
  particleSystemFly->gameObject()->SetActive(true);
}

void GoldParticleSystem::OnFinish() {
  if (!onFinish) return;
  std::function<void()> finish = std::move(onFinish);
  onFinish = nullptr;
  finish();
}

void GoldParticleSystem::Clear() {}

void GoldParticleSystem::OnEnable() {
  for (auto* fly :
       {m_particleSystemFly_01.get(), m_particleSystemFly_02.get(), m_particleSystemFly_03.get()})
    if (fly) fly->gameObject()->SetActive(false);
  if (engine::ParticleSystem* bomb = m_particleSystem_bomb.get())
    bomb->gameObject()->SetActive(false);
}

void GoldParticleSystem::OnDestroy() {
  // A finish callback is never run for an effect that is gone.
  onFinish = nullptr;
}

void GoldParticleSystem::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const GoldParticleSystem&>(source);
  duration = s.duration;
  _target = map.Map(s._target);
  explosionTime = s.explosionTime;
  m_particleSystemFly_01 = map.Map(s.m_particleSystemFly_01);
  m_particleSystemFly_02 = map.Map(s.m_particleSystemFly_02);
  m_particleSystemFly_03 = map.Map(s.m_particleSystemFly_03);
  m_particleSystem_bomb = map.Map(s.m_particleSystem_bomb);
}

// --- GoldFlyInManager ----------------------------------------------------------------------------

void GoldFlyInManager::Start() {
  m_GoldParticleSystemPool.m_Pool = m_GPool.get();
  m_GoldParticleSystemPool.m_Template = m_GTemplate.get();
}

GoldParticleSystem* GoldFlyInManager::GetGoldParticleSystem() {
  GoldParticleSystem* effect = m_GoldParticleSystemPool.Acquire();
  if (!effect) return nullptr;
  GoldItem item;
  item.m_Id = m_IdCount++;
  item.m_Time = 3;
  item.goldParticleSystem = effect;
  m_DictItem[item.m_Id] = item;
  return effect;
}

void GoldFlyInManager::Recycle(const GoldItem& item) {
  m_GoldParticleSystemPool.Release(item.goldParticleSystem.get());
  m_DictItem.erase(item.m_Id);
}

void GoldFlyInManager::LateUpdate() {
  const auto dt = static_cast<float>(engine::Time::deltaTime());
  for (auto& [id, item] : m_DictItem) {
    item.m_Time -= dt;
    if (item.m_Time <= 0) m_ListCacheItems.push_back(item);
  }
  for (const GoldItem& item : m_ListCacheItems) Recycle(item);
  m_ListCacheItems.clear();
}

// --- GoldFlyIn -----------------------------------------------------------------------------------

void GoldFlyIn::Update() {
  if (!engine::Keyboard::GetKeyDown(engine::KeyCode::Space)) return;
  GoldFlyInManager* manager = m_GoldFlyInManager.get();
  GoldParticleSystem* effect = manager ? manager->GetGoldParticleSystem() : nullptr;
  if (!effect) return;
  engine::Transform* tf = effect->transform();
  tf->SetParent(transform());
  tf->set_localScale({1, 1, 1});
  tf->set_localRotation(engine::Quaternion::identity());
  tf->set_localPosition({0, 0, 0});
  effect->SetParticleSystem(m_TOrigin.get(), m_TTarget.get(), 200);
}

}  // namespace widgets
