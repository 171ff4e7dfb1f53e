// ParticleSystem stand-in: an effect component that emits particles while it plays (a burst at
// the start of each cycle and a steady rate), moves each live particle by its velocity over frame
// time and lets it die when its lifetime has run out. It plays for its duration over frame time
// (or forever when looping); once it has stopped emitting and its last particle has died it has
// stopped, and when its stop action asks for a callback every component on its game object that
// implements IParticleSystemStopped hears of it. Particles live in the system's simulation space:
// world positions in World, positions relative to the system's transform in Local. Calls are
// recorded ("Play", "Stop", "Clear", "Simulate") so callers can be checked. Bursts leave in evenly
// spaced directions in the x-y plane at the start speed: there is no randomness.
//
// ParticleSystemRenderer: the renderer that draws a system, with its sorting layer and order
// (engine/renderer.h).
//
// Main thread only. Owned by its game object.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/renderer.h"

namespace engine {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemStopAction { None, Callback };

// One live particle, as GetParticles hands it out and SetParticles takes it back.
struct Particle {
  Vector3 position;
  Vector3 velocity;
  float startLifetime = 0;
  float remainingLifetime = 0;
  // Colour as r, g, b, a in 0..1.
  std::array<float, 4> startColor{1, 1, 1, 1};
};

// Implemented by components that want the stopped notification of the system on their object.
class IParticleSystemStopped {
 public:
  virtual ~IParticleSystemStopped() = default;
  virtual void OnParticleSystemStopped() = 0;
};

class ParticleSystem final : public Component {
 public:
  // Main module.
  float duration() const { return m_duration; }
  void set_duration(float d) { m_duration = d; }
  bool loop() const { return m_loop; }
  void set_loop(bool loop) { m_loop = loop; }
  float startLifetimeMultiplier() const { return m_startLifetimeMultiplier; }
  void set_startLifetimeMultiplier(float m) { m_startLifetimeMultiplier = m; }
  // Lifetime of the particles born from now on: startLifetime x startLifetimeMultiplier.
  float startLifetime = 5;
  float startSpeed = 5;
  int maxParticles = 1000;
  std::array<float, 4> startColor{1, 1, 1, 1};
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
  // Emission: particles at the start of each cycle, and per second while emitting.
  int burstCount = 0;
  float rateOverTime = 0;

  void Play();
  // Stops emitting; the live particles play out.
  void Stop();
  // Kills every live particle.
  void Clear();
  // Restarts (when asked) and advances the simulation by `t` seconds at once; with its children's
  // systems too when asked.
  void Simulate(float t, bool withChildren, bool restart);
  bool isPlaying() const { return m_playing; }
  // Playing or with live particles (the engine's "is alive" of a particle system; Object::IsAlive
  // stays the object's own).
  bool IsEmittingOrLive() const { return m_playing || !m_particles.empty(); }
  int particleCount() const { return static_cast<int>(m_particles.size()); }
  // Copies up to `size` live particles into `out`; answers how many.
  int GetParticles(Particle* out, int size) const;
  // Replaces the live particles by the first `count` of `in`; those with no lifetime left die.
  void SetParticles(const Particle* in, int count);
  const std::vector<std::string>& calls() const { return m_calls; }

  void Update() override;
  void CopyFrom(const Component& source, CloneMap&) override;

 private:
  void Advance(float dt);
  void Emit(int count);
  void NotifyStopped();

  float m_duration = 5;
  bool m_loop = false;
  float m_startLifetimeMultiplier = 1;
  bool m_playing = false;
  bool m_cycleStarted = false;
  float m_elapsed = 0;
  float m_rateDebt = 0;
  int m_emitted = 0;
  bool m_stoppedPending = false;
  std::vector<Particle> m_particles;
  std::vector<std::string> m_calls;
};

class ParticleSystemRenderer final : public Renderer {};

}  // namespace engine
