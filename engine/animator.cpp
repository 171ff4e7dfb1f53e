#include "engine/animator.h"

#include <utility>

#include "engine/log.h"
#include "engine/time.h"

namespace engine {

Vector3 AnimationClip::SampleLocalPosition(float time) const {
  if (m_position.empty()) return {};
  if (time <= m_position.front().time) return m_position.front().value;
  for (size_t k = 1; k < m_position.size(); ++k) {
    const PositionKey& a = m_position[k - 1];
    const PositionKey& b = m_position[k];
    if (time > b.time) continue;
    const float span = b.time - a.time;
    const float t = span > 0 ? (time - a.time) / span : 1.0f;
    return {a.value.x + (b.value.x - a.value.x) * t, a.value.y + (b.value.y - a.value.y) * t,
            a.value.z + (b.value.z - a.value.z) * t};
  }
  return m_position.back().value;
}

AnimationClip* AnimatorController::AddClip(std::string name, float length, bool isLooping) {
  m_clips.push_back(std::make_unique<AnimationClip>(std::move(name), length, isLooping));
  return m_clips.back().get();
}

std::unique_ptr<Object> AnimatorController::CopyPlain() const {
  auto copy = std::make_unique<AnimatorController>(name());
  for (const auto& c : m_clips) copy->AddClip(c->name(), c->length(), c->isLooping());
  copy->m_bools = m_bools;
  copy->m_behaviours = m_behaviours;
  return copy;
}

std::vector<AnimationClip*> AnimatorController::animationClips() const {
  std::vector<AnimationClip*> out;
  out.reserve(m_clips.size());
  for (const auto& c : m_clips) out.push_back(c.get());
  return out;
}

void Animator::set_runtimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
  m_controller = std::move(controller);
  m_state = {};
  m_bools.clear();
}

bool Animator::HasState(int layer, const std::string& stateName) const {
  if (layer != 0 || !m_controller) return false;
  for (AnimationClip* c : m_controller->animationClips())
    if (c->name() == stateName) return true;
  return false;
}

void Animator::Enter(const std::string& stateName) {
  if (!m_controller) return;
  for (AnimationClip* c : m_controller->animationClips()) {
    if (c->name() == stateName) {
      // Behaviours are held while they run, so one may change the controller.
      const std::shared_ptr<AnimatorController> controller = m_controller;
      if (!m_state.name.empty() && m_state.name != stateName) {
        const AnimatorStateInfo left = m_state;
        for (const auto& b : controller->behaviours(left.name)) b->OnStateExit(*this, left, 0);
      }
      m_state = {stateName, c->length(), c->isLooping(), 0};
      const AnimatorStateInfo entered = m_state;
      for (const auto& b : controller->behaviours(stateName)) b->OnStateEnter(*this, entered, 0);
      return;
    }
  }
}

void Animator::CrossFade(const std::string& stateName, float normalizedDuration) {
  m_calls.push_back("CrossFade " + stateName + " " + std::to_string(normalizedDuration));
  Enter(stateName);
}

void Animator::CrossFadeInFixedTime(const std::string& stateName, float fixedDuration) {
  m_calls.push_back("CrossFadeInFixedTime " + stateName + " " + std::to_string(fixedDuration));
  Enter(stateName);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  return layer == 0 ? m_state : AnimatorStateInfo{};
}

void Animator::Play(const std::string& stateName) {
  m_calls.push_back("Play " + stateName);
  Enter(stateName);
}

void Animator::SetTrigger(const std::string& name) { m_calls.push_back("SetTrigger " + name); }

void Animator::SetBool(const std::string& name, bool value) {
  m_calls.push_back("SetBool " + name + (value ? " true" : " false"));
  if (!m_controller || m_controller->boolParameters().count(name) == 0) {
    Debug::LogWarning("Parameter '" + name + "' does not exist.");
    return;
  }
  m_bools[name] = value;
}

bool Animator::GetBool(const std::string& name) const {
  if (auto it = m_bools.find(name); it != m_bools.end()) return it->second;
  if (!m_controller) return false;
  auto it = m_controller->boolParameters().find(name);
  return it != m_controller->boolParameters().end() && it->second;
}

void Animator::Advance(float deltaTime) {
  m_calls.push_back("Update " + std::to_string(deltaTime));
  if (m_state.name.empty() || m_state.length <= 0) return;
  m_state.normalizedTime += deltaTime * m_speed / m_state.length;
}

void Animator::Update() {
  if (m_state.name.empty() || m_state.length <= 0) return;
  m_state.normalizedTime += static_cast<float>(Time::deltaTime()) * m_speed / m_state.length;
}

void Animator::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const Animator&>(source);
  m_controller = s.m_controller;
  m_speed = s.m_speed;
  m_bools = s.m_bools;
}

}  // namespace engine
