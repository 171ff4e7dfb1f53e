// ParticleSystem stand-in: an effect component that plays for its duration over frame time (or
// forever when looping) and keeps what it was asked, so callers can be checked; no particles are
// simulated.
//
// Main thread only. Owned by its game object.
#pragma once

#include <string>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/time.h"

namespace engine {

class ParticleSystem final : public Component {
 public:
  float duration() const { return m_duration; }
  void set_duration(float d) { m_duration = d; }
  bool loop() const { return m_loop; }
  void set_loop(bool loop) { m_loop = loop; }
  float startLifetimeMultiplier() const { return m_startLifetimeMultiplier; }
  void set_startLifetimeMultiplier(float m) { m_startLifetimeMultiplier = m; }

  void Play() {
    m_playing = true;
    m_elapsed = 0;
    m_calls.emplace_back("Play");
  }
  void Stop() {
    m_playing = false;
    m_calls.emplace_back("Stop");
  }
  bool isPlaying() const { return m_playing; }
  const std::vector<std::string>& calls() const { return m_calls; }

  void Update() override {
    if (!m_playing) return;
    m_elapsed += static_cast<float>(Time::deltaTime());
    if (!m_loop && m_elapsed >= m_duration) m_playing = false;
  }
  void CopyFrom(const Component& source, CloneMap&) override {
    const auto& s = static_cast<const ParticleSystem&>(source);
    m_duration = s.m_duration;
    m_loop = s.m_loop;
    m_startLifetimeMultiplier = s.m_startLifetimeMultiplier;
  }

 private:
  float m_duration = 5;
  bool m_loop = false;
  float m_startLifetimeMultiplier = 1;
  bool m_playing = false;
  float m_elapsed = 0;
  std::vector<std::string> m_calls;
};

}  // namespace engine
