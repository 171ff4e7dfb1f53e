#include "engine/legacy_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name) {
  m_states.insert_or_assign(name, AnimationState(name, std::move(clip)));
}

void Animation::RemoveClip(const std::string& name) { m_states.erase(name); }

AnimationClip* Animation::GetClip(const std::string& name) const {
  auto it = m_states.find(name);
  return it == m_states.end() ? nullptr : it->second.clip();
}

AnimationState* Animation::GetState(const std::string& name) {
  auto it = m_states.find(name);
  return it == m_states.end() ? nullptr : &it->second;
}

bool Animation::Play(const std::string& name) {
  m_calls.push_back("Play " + name);
  AnimationState* state = GetState(name);
  if (!state || !state->clip()) return false;
  for (auto& [other, s] : m_states) {
    s.enabled = false;
    s.weight = 0;
    s.time = 0;
  }
  state->enabled = true;
  state->weight = 1;
  return true;
}

void Animation::Stop() {
  m_calls.emplace_back("Stop");
  for (auto& [name, s] : m_states) {
    s.enabled = false;
    s.time = 0;
  }
}

void Animation::Sample() {
  float total = 0;
  Vector3 sum;
  for (const auto& [name, s] : m_states) {
    if (!s.enabled || s.weight <= 0 || !s.clip() || !s.clip()->hasLocalPositionCurve()) continue;
    const Vector3 v = s.clip()->SampleLocalPosition(s.time);
    sum = {sum.x + v.x * s.weight, sum.y + v.y * s.weight, sum.z + v.z * s.weight};
    total += s.weight;
  }
  if (total <= 0) return;
  gameObject()->transform()->set_localPosition({sum.x / total, sum.y / total, sum.z / total});
}

bool Animation::isPlaying() const {
  return std::any_of(m_states.begin(), m_states.end(),
                     [](const auto& entry) { return entry.second.enabled; });
}

const std::string& Animation::playing() const {
  static const std::string kNone;
  const AnimationState* best = nullptr;
  for (const auto& [name, s] : m_states)
    if (s.enabled && (!best || s.weight > best->weight)) best = &s;
  return best ? best->name() : kNone;
}

void Animation::Update() {
  if (!isPlaying()) return;
  const auto dt = static_cast<float>(Time::deltaTime());
  std::vector<AnimationState*> ended;
  for (auto& [name, s] : m_states) {
    if (!s.enabled || !s.clip()) continue;
    s.time += dt * s.speed;
    if (!s.clip()->isLooping() && s.time >= s.length()) {
      s.time = s.length();
      ended.push_back(&s);
    } else if (s.clip()->isLooping() && s.length() > 0 && s.time >= s.length()) {
      s.time = std::fmod(s.time, s.length());
    }
  }
  Sample();
  for (AnimationState* s : ended) s->enabled = false;
}

void Animation::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  m_states = static_cast<const Animation&>(source).m_states;
}

}  // namespace engine
