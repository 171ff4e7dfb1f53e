// The coin fly-in. GoldFlyInManager hands out pooled GoldParticleSystem effects (each lives three
// seconds from hand-out, then goes back to the pool); GoldParticleSystem places an effect at its
// origin, gives each of its up to three ParticleSystemFly emitters the coin count (RealParticleNum)
// and the target, plays the burst and calls onFinish after `duration`; ParticleSystemFly lets its
// coins fly free for the explosion time and then steers each one so it reaches the target exactly
// when it dies. GoldFlyIn is the desktop test driver (space key).
//
// Main thread only. Components are owned by their scene objects; the manager's pool borrows the
// template and the pool object set in the scene. Callbacks held here are dropped with their owner.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/particle_system.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "widgets/views/component_pool.h"

namespace widgets {

class ParticleSystemFly : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::ParticleSystem> m_System;
  std::vector<engine::Particle> m_Particles;
  float m_Drift = 0.1f;
  float m_explosionTime = 0.4f;
  engine::Vector3 targetPosition{0, 0, 0};

  void InitializeIfNeeded();
  void SetParticleSystem(int particleNum, float explosionTime);
  void SetTarget(engine::Transform* target);
  void Play();
  bool m_playing() const;

  void Update() override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

class GoldParticleSystem : public engine::MonoBehaviour, public ZGameFramework::IReference {
 public:
  float duration = 0.5f;
  engine::Handle<engine::Transform> _target;
  float explosionTime = 0.5f;
  engine::Handle<ParticleSystemFly> m_particleSystemFly_01;
  engine::Handle<ParticleSystemFly> m_particleSystemFly_02;
  engine::Handle<ParticleSystemFly> m_particleSystemFly_03;
  engine::Handle<engine::ParticleSystem> m_particleSystem_bomb;
  std::function<void()> onFinish;

  GoldParticleSystem* SetParticleSystem(engine::Transform* tOrigin, engine::Transform* tTarget,
                                        int particleNum);
  void SetParticleSystemFly(ParticleSystemFly* particleSystemFly, engine::Transform* tTarget,
                            int particleNum);
  // The coins each emitter shows for a requested count.
  static int RealParticleNum(int particleNum);
  void OnFinish();
  void Clear() override;

  void OnEnable() override;
  void OnDestroy() override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  engine::Routine InvokeOnFinish(float delay);
  engine::Coroutine* m_pendingFinish = nullptr;
};

class GoldFlyInManager : public engine::MonoBehaviour {
 public:
  struct GoldItem {
    int64_t m_Id = 0;
    float m_Time = 3;
    engine::Handle<GoldParticleSystem> goldParticleSystem;
  };

  engine::Handle<engine::GameObject> m_GPool;
  engine::Handle<GoldParticleSystem> m_GTemplate;

  GoldParticleSystem* GetGoldParticleSystem();
  void Recycle(const GoldItem& item);

  const std::map<int64_t, GoldItem>& items() const { return m_DictItem; }
  ZGameFramework::ComponentPool<GoldParticleSystem>& pool() { return m_GoldParticleSystemPool; }

  void Start() override;
  void LateUpdate() override;

 private:
  int64_t m_IdCount = 0;
  ZGameFramework::ComponentPool<GoldParticleSystem> m_GoldParticleSystemPool;
  std::map<int64_t, GoldItem> m_DictItem;
  std::vector<GoldItem> m_ListCacheItems;
};

class GoldFlyIn : public engine::MonoBehaviour {
 public:
  engine::Handle<GoldFlyInManager> m_GoldFlyInManager;
  engine::Handle<engine::Transform> m_TOrigin;
  engine::Handle<engine::Transform> m_TTarget;
  void Update() override;
};

}  // namespace widgets
