// ParticleInstance: a light holder of one effect copy on a pooled scene object, handed out by
// ParticleManager before its content has loaded. A fake holder (from 50 real holders of a type
// on) loads nothing and counts as loaded at once. Content comes from (and goes back to)
// ParticleResMgr's idle cache.
//
// Main thread only. The engine owns the holder and its scene object; the content copy is owned
// by the holder's scene object while attached.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assets/particle_info.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/particle_system.h"
#include "engine/transform.h"

namespace assets {

enum class EParticleType {
  Unknown = 0,
  BombEffect = 1,
  KiteTrailEffect = 2,
  KiteEffect = 3,
  KiteFlyingTemplate = 4,
  DestroyChipEffect = 5,
  HitChipEffect = 6,
  HRocketEffect = 7,
  VRocketEffect = 8,
  RainbowEffect = 9,
  RainbowLightningEffect = 10,
  RainbowLightPathEffect = 11,
  RainbowEndEffect = 12,
  Static = 13,
  UI = 14,
  ChipDestroy = 16,
  BulletEffect = 17,
  SwapNormalEffect = 18,
  Other = 19,
  DropEffect = 20,
  RocketEffect = 21,
  Max = 22,
};

class ParticleInstance final : public engine::MonoBehaviour {
 public:
  using ParticleLoadedComplete = std::function<void(ParticleInstance*)>;

  // One-shot: run when the content is there (at once for a fake or failed holder).
  ParticleLoadedComplete OnParticleLoadedComplete;
  std::string m_ParticleKey;
  int Id = 0;

  engine::GameObject* root();
  engine::Transform* rootTran();
  int layer() const { return m_Layer; }
  void set_layer(int layer);
  engine::GameObject* ParticleObj() const { return m_ParticleObj.get(); }
  bool useFake() const { return m_UseFake; }
  bool loadFailed() const { return m_Failed; }
  bool loaded() const { return m_Loaded; }
  bool empty() const { return m_UseFake || m_Failed; }
  EParticleType particleType() const { return mParticleType; }
  void set_particleType(EParticleType type) { mParticleType = type; }
  const std::vector<engine::ParticleSystem*>& ParticleSystems();
  // The set duration, else the main particle system's, else 5.
  float Duration();
  float StartTime();

  void Play();
  void PlayerOnce(bool unFollow);
  void Stop();
  void SetAutoRemove(float durtion, bool unFollow);
  void SetAutoRemove(float durtion, float delayTime, bool unFollow,
                     std::function<void()> removeCompleteCallback);
  void SetDuration(bool loop, float duration);
  bool IsEnd();
  // The effect-info component's delayed-open time; 0 without one.
  float GetDelayDestroyTime() const;
  // The content's effect-info component, or null.
  ParticleInfo* particleInfo() const { return m_ParticleInfo.get(); }
  bool AddLoadedCallBack(ParticleLoadedComplete callBack);

  void SetParent(engine::Transform* p_root);
  void SetPostion(engine::Vector3 pos);
  void SetLocalPostion(engine::Vector3 pos);
  void SetScale(engine::Vector3 scale);
  engine::Vector3 GetScale();
  void SetRotation(engine::Quaternion q);
  void SetLocalRotation(engine::Quaternion q);
  // Exactly 3 values: degrees about x, y and z; other lengths change nothing.
  void SetLocalRotation(const std::vector<int>& rotateInfo);
  void LookAtTarget(engine::Vector3 worldPosTarget, bool onlyParent);
  void UpToTarget(engine::Vector3 vec);
  void SetTarget(engine::Transform* target) {}

  // Internal (ParticleManager).
  void Clear(bool recycleObj);
  void LoadRes(const std::string& key, bool useFake, int layer);
  bool OnParticleLoaded(const std::string& key, engine::GameObject* gObj);

  void Update() override;
  void OnDestroy() override;

 private:
  engine::Handle<engine::GameObject> m_Root;
  engine::Handle<engine::Transform> m_RootTran;
  int m_Layer = 0;
  bool m_AutoRemove = false;
  double m_RemoveTime = 0;
  engine::Handle<engine::GameObject> m_ParticleObj;
  bool m_UseFake = false;
  bool m_Loaded = false;
  bool m_Failed = false;
  bool m_Playing = false;
  EParticleType mParticleType = EParticleType::Unknown;
  std::vector<engine::ParticleSystem*> mParticleSystem;
  bool m_SystemsFound = false;
  engine::Handle<engine::ParticleSystem> m_MainParticleSystem;
  std::function<void()> mClearCompleteFun;
  bool m_UseLogicDuration = false;
  bool m_IsLoop = false;
  float m_Duration = 0;
  double m_StartTime = 0;
  double m_delayTime = 0;
  bool m_needDelay = false;
  engine::Handle<ParticleInfo> m_ParticleInfo;
};

}  // namespace assets
