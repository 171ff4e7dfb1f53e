#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {

void ParticleSystem::Play() {
  m_playing = true;
  m_cycleStarted = false;
  m_elapsed = 0;
  m_rateDebt = 0;
  m_stoppedPending = true;
  m_calls.emplace_back("Play");
}

void ParticleSystem::Stop() {
  m_playing = false;
  m_calls.emplace_back("Stop");
}

void ParticleSystem::Clear() {
  m_particles.clear();
  m_calls.emplace_back("Clear");
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  m_calls.emplace_back("Simulate");
  if (restart) {
    m_particles.clear();
    m_elapsed = 0;
    m_cycleStarted = false;
    m_rateDebt = 0;
  }
  if (t > 0) Advance(t);
  if (!withChildren) return;
  for (ParticleSystem* child : GetComponentsInChildren<ParticleSystem>(true))
    if (child != this) child->Simulate(t, false, restart);
}

int ParticleSystem::GetParticles(Particle* out, int size) const {
  const int n = std::min(size, particleCount());
  std::copy_n(m_particles.begin(), n, out);
  return n;
}

void ParticleSystem::SetParticles(const Particle* in, int count) {
  m_particles.assign(in, in + std::max(count, 0));
  std::erase_if(m_particles, [](const Particle& p) { return p.remainingLifetime <= 0; });
}

void ParticleSystem::Emit(int count) {
  count = std::min(count, maxParticles - particleCount());
  const Vector3 origin = simulationSpace == ParticleSystemSimulationSpace::World
                             ? transform()->position()
                             : Vector3{0, 0, 0};
  const float lifetime = startLifetime * m_startLifetimeMultiplier;
  for (int i = 0; i < count; ++i) {
    // Evenly spaced directions around the circle, continuing from the last particle emitted.
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(m_emitted % 16) / 16.0f;
    ++m_emitted;
    Particle p;
    p.position = origin;
    p.velocity = {std::cos(angle) * startSpeed, std::sin(angle) * startSpeed, 0};
    p.startLifetime = lifetime;
    p.remainingLifetime = lifetime;
    p.startColor = startColor;
    m_particles.push_back(p);
  }
}

void ParticleSystem::Advance(float dt) {
  // Move and age what lives, then emit for this step.
  for (Particle& p : m_particles) {
    p.position = p.position + p.velocity * dt;
    p.remainingLifetime -= dt;
  }
  std::erase_if(m_particles, [](const Particle& p) { return p.remainingLifetime <= 0; });
  if (!m_playing) return;
  if (!m_cycleStarted) {
    m_cycleStarted = true;
    Emit(burstCount);
  }
  m_elapsed += dt;
  m_rateDebt += rateOverTime * dt;
  const int due = static_cast<int>(m_rateDebt);
  m_rateDebt -= static_cast<float>(due);
  Emit(due);
  if (m_elapsed >= m_duration) {
    if (m_loop) {
      m_elapsed = std::fmod(m_elapsed, m_duration > 0 ? m_duration : 1.0f);
      m_cycleStarted = false;
    } else {
      m_playing = false;
    }
  }
}

void ParticleSystem::NotifyStopped() {
  m_stoppedPending = false;
  if (stopAction != ParticleSystemStopAction::Callback) return;
  // Collected first: a handler may add or remove components.
  std::vector<Handle<Component>> targets;
  for (Component* c : gameObject()->GetComponents<Component>())
    if (dynamic_cast<IParticleSystemStopped*>(c)) targets.emplace_back(c);
  for (auto& target : targets)
    if (auto* handler = dynamic_cast<IParticleSystemStopped*>(target.get()))
      handler->OnParticleSystemStopped();
}

void ParticleSystem::Update() {
  if (!m_playing && m_particles.empty() && !m_stoppedPending) return;
  Advance(static_cast<float>(Time::deltaTime()));
  if (m_stoppedPending && !m_playing && m_particles.empty()) NotifyStopped();
}

void ParticleSystem::CopyFrom(const Component& source, CloneMap&) {
  const auto& s = static_cast<const ParticleSystem&>(source);
  m_duration = s.m_duration;
  m_loop = s.m_loop;
  m_startLifetimeMultiplier = s.m_startLifetimeMultiplier;
  startLifetime = s.startLifetime;
  startSpeed = s.startSpeed;
  maxParticles = s.maxParticles;
  startColor = s.startColor;
  simulationSpace = s.simulationSpace;
  stopAction = s.stopAction;
  burstCount = s.burstCount;
  rateOverTime = s.rateOverTime;
}

}  // namespace engine
