#include "engine/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/time.h"

namespace engine {
namespace {

// Steps the tweens once per frame; lives on a kept object.
class TweenRunner final : public MonoBehaviour {
 public:
  std::vector<std::shared_ptr<Tween>> tweens;
  void Update() override { Tweens::Step(static_cast<float>(Time::deltaTime())); }
};

Handle<TweenRunner>& RunnerHandle() {
  static Handle<TweenRunner> runner;
  return runner;
}

TweenRunner* Runner(bool create) {
  Handle<TweenRunner>& h = RunnerHandle();
  if (h || !create) return h.get();
  GameObject* go = GameObject::Create("[Tweens]");
  Object::DontDestroyOnLoad(go);
  h = go->AddComponent<TweenRunner>();
  return h.get();
}

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

}  // namespace

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    if (t > b.time) continue;
    float span = b.time - a.time;
    return span <= 0 ? b.value : a.value + (b.value - a.value) * ((t - a.time) / span);
  }
  return keys.back().value;
}

float EaseValue(Ease ease, float t, const AnimationCurve* curve) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::InQuad:
      return t * t;
    case Ease::InOutQuart:
      if (t < 0.5f) return 8 * t * t * t * t;
      t -= 1;
      return 1 - 8 * t * t * t * t;
    case Ease::OutBack: {
      constexpr float s = 1.70158f;
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::INTERNAL_Custom:
      return curve ? curve->Evaluate(t) : t;
    case Ease::INTERNAL_Zero:
      return 1;
    default:
      return t;
  }
}

// --- Tween --------------------------------------------------------------------------------------

void Tween::Set(float elapsed) {
  m_elapsed = std::clamp(elapsed, 0.0f, std::max(duration, 0.0f));
  float fraction = duration > 0 ? m_elapsed / duration : 1.0f;
  if (m_apply) m_apply(EaseValue(ease, fraction, curve.get()));
}

void Tween::Play() {
  if (m_killed) return;
  m_playing = true;
}

void Tween::Pause() { m_playing = false; }

void Tween::Restart(bool includeDelay) {
  if (m_killed) return;
  m_backwards = false;
  m_complete = false;
  m_started = false;
  m_delayElapsed = includeDelay ? 0 : delay;
  Set(0);
  m_playing = true;
}

void Tween::Rewind(bool includeDelay) {
  if (m_killed) return;
  m_playing = false;
  m_complete = false;
  m_started = false;
  m_backwards = false;
  m_delayElapsed = includeDelay ? 0 : delay;
  Set(0);
}

void Tween::PlayForward() {
  if (m_killed) return;
  m_backwards = false;
  m_playing = true;
}

void Tween::PlayBackwards() {
  if (m_killed) return;
  m_backwards = true;
  m_complete = false;
  m_playing = true;
}

void Tween::Kill() {
  m_killed = true;
  m_playing = false;
}

void Tween::Step(float dt) {
  if (m_killed || !m_playing || dt < 0) return;
  if (!m_target) {
    Kill();
    return;
  }
  if (!m_backwards && m_delayElapsed < delay) {
    float wait = std::min(dt, delay - m_delayElapsed);
    m_delayElapsed += wait;
    dt -= wait;
    if (m_delayElapsed < delay) return;
  }
  if (!m_started) {
    m_started = true;
    if (onPlay) onPlay();
    if (m_killed) return;
  }
  if (m_backwards) {
    Set(m_elapsed - dt);
    if (m_elapsed <= 0) m_playing = false;
    return;
  }
  Set(m_elapsed + dt);
  if (m_elapsed < duration) return;
  m_playing = false;
  m_complete = true;
  if (onComplete) onComplete();
  if (autoKill) Kill();
}

// --- Tweens -------------------------------------------------------------------------------------

std::shared_ptr<Tween> Tweens::To(Object* target, Tween::Apply apply, float duration) {
  auto tween = std::make_shared<Tween>();
  tween->m_target = target;
  tween->m_apply = std::move(apply);
  tween->duration = duration;
  if (TweenRunner* runner = Runner(true)) runner->tweens.push_back(tween);
  return tween;
}

std::vector<std::shared_ptr<Tween>> Tweens::TweensOf(const Object* target) {
  std::vector<std::shared_ptr<Tween>> out;
  if (TweenRunner* runner = Runner(false))
    for (const auto& t : runner->tweens)
      if (t->IsActive() && t->target() == target && target) out.push_back(t);
  return out;
}

void Tweens::PlayAll(const Object* target) {
  for (const auto& t : TweensOf(target)) t->Play();
}

void Tweens::RewindAll(const Object* target) {
  for (const auto& t : TweensOf(target)) t->Rewind();
}

void Tweens::KillAll(const Object* target) {
  for (const auto& t : TweensOf(target)) t->Kill();
}

void Tweens::Step(float dt) {
  TweenRunner* runner = Runner(false);
  if (!runner) return;
  // Tweens made by a callback wait for the next frame.
  std::vector<std::shared_ptr<Tween>> running = runner->tweens;
  for (const auto& t : running) t->Step(dt);
  if ((runner = Runner(false)))
    std::erase_if(runner->tweens, [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

int Tweens::Count() {
  TweenRunner* runner = Runner(false);
  if (!runner) return 0;
  return static_cast<int>(std::count_if(runner->tweens.begin(), runner->tweens.end(),
                                        [](const auto& t) { return t->IsActive(); }));
}

}  // namespace engine
