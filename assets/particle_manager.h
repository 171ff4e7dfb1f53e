// ParticleManager: hands out effect holders (assets/particle_instance.h) from a pool, parked
// under the kept scene object "Fx_Active" while in use, and counts them per EParticleType as
// real, fake or failed; from FakeNum (50) real holders of a type on, new holders of that type
// are fake and load nothing. The UI particle widget reads FakeNum through a start-up hook.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); holders handed
// out are borrowed from the engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assets/particle_instance.h"
#include "foundation/common_counter.h"
#include "foundation/component_pool.h"
#include "foundation/component_singleton.h"

namespace assets {

class ParticleManager : public foundation::ComponentSingleton<ParticleManager> {
 public:
  enum class EParticleState { State_Real = 0, State_Fake = 1, State_Failed = 2, State_All = 3 };
  static constexpr int FakeNum = 50;

  // Keys ClearType leaves alone.
  std::vector<std::string> whiteList;

  ParticleInstance* GetParticleInstance(const std::string& name, EParticleType type,
                                        int gameObjectLayer);
  ParticleInstance* GetParticleInstance(const std::string& name, EParticleType type,
                                        engine::Vector3 pos);
  void AddCache(ParticleInstance* parInstance);
  // Only arm the holder's automatic return.
  void AddCache(ParticleInstance* parInstance, float durtion, bool unFollow);
  void AddCache(ParticleInstance* parInstance, float durtion, float destroyTime, bool unFollow,
                std::function<void()> removeCompleteCallback);
  void ClearAll();
  void ClearType(EParticleType type);
  int GetParticleCount(EParticleType type, EParticleState state);
  const std::vector<ParticleInstance*>* GetParticleList(EParticleType type, EParticleState state);

  engine::Transform* activeRootTran();

  // Internal (holders).
  void RemoveFromParticleCounter(ParticleInstance* inst);
  void ChangeCounterToFake(ParticleInstance* inst);
  bool hasFake(EParticleType type) { return m_ParticleCounter.GetTypeCount(type) >= FakeNum; }

  void Update() override { mParticlePool.Update(); }

 protected:
  void OnInit() override {}
  void OnRelease() override;

 private:
  foundation::CommonCounter<EParticleType, ParticleInstance*> m_ParticleCounter;
  foundation::CommonCounter<EParticleType, ParticleInstance*> m_ParticleFakeCounter;
  foundation::CommonCounter<EParticleType, ParticleInstance*> m_ParticleFailedCounter;
  foundation::ComponentPool<ParticleInstance> mParticlePool;
  engine::Handle<engine::Transform> m_ActiveParticleRootTran;
};

}  // namespace assets
