// Particle paths and the small effect components particle instances read:
// - BezierCurvePoint: points of a Bézier curve over control transforms (de Casteljau) and the
//   sampled polyline of such a curve;
// - ParticlePath: steers each particle of its system along precomputed waypoints, one segment per
//   `Time` seconds;
// - ParticleSystemPlayer: the start colour of its system, from Lua;
// (ParticleInfo, read by the particle instances, is in assets/particle_info.h.)
// - UIChipPlayParticle: plays the effects under "start_02" one after another;
// - RendeQueueUpdate: a render queue (on each renderer's own material instance), the sorting
//   layer "UI" and an order for a renderer tree.
//
// Main thread only. Components are owned by their scene objects; the lists hold borrowed handles.
#pragma once

#include <array>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/particle_system.h"
#include "engine/transform.h"

namespace widgets {

class BezierCurvePoint {
 public:
  // Samples at t = 0, 1/vertexCount, ... while t <= 1 (t summed in single precision), then the last
  // control point. Empty when there is no control point or the last one is missing; only the last
  // point when vertexCount is below 1.
  static std::vector<engine::Vector3> GetCurvePoints(
      const std::vector<engine::Transform*>& transforms, int vertexCount);
  // The curve's point at t (clamped to 0..1); a missing control point counts as zero, no control
  // point at all gives zero.
  static engine::Vector3 BezierCurve(const std::vector<engine::Transform*>& transforms, float t);
};

class ParticlePath : public engine::MonoBehaviour {
 public:
  std::vector<engine::Handle<engine::Transform>> transforms;
  int vertexCount = 0;
  bool IsPath = true;
  std::vector<engine::Vector3> Waypoints;
  engine::Handle<engine::ParticleSystem> particleSystem;
  float Time = 2;

  void GenPoints();
  void Awake() override;
  void Update() override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

class ParticleSystemPlayer : public engine::MonoBehaviour {
 public:
  // The particle system on this object, looked up on first use and kept.
  engine::ParticleSystem* m_ParticleSystem();
  void SetStartColor(std::array<float, 4> color);

 private:
  engine::Handle<engine::ParticleSystem> _particleSystem;
};

class UIChipPlayParticle : public engine::MonoBehaviour {
 public:
  std::vector<engine::Handle<engine::ParticleSystem>> m_ListParticles;
  int m_Index = 0;

  void DoPlayParticles();
  void Awake() override;
  void OnEnable() override;
};

class RendeQueueUpdate : public engine::MonoBehaviour {
 public:
  int orderLayer = 0;
  int renderQueue = 3100;
  bool recursive = true;

  static void SetRendeQueue(engine::GameObject* go, int orderLayer, int renderQueue,
                            bool recursive);
  void SetRendeQueue(int p_orderLayer, int p_renderQueue, bool p_recursive);
  void Start() override;
};

}  // namespace widgets
