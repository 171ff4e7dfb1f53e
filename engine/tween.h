// The tweening library: tweens that drive a value from a start to an end over frame time, with
// an ease, a delay, start and completion callbacks, and play, pause, restart, rewind, forward
// and backwards controls. A tween belongs to a target object and dies with it.
//
//   std::shared_ptr<engine::Tween> t = engine::Tweens::To(slider, [](float k) { ... }, 0.5f);
//   t->ease = engine::Ease::OutBack;                  // the apply function gets the eased k
//   t->onComplete = [] { ... };
//
// The tweens are stepped once per frame (Update) by a runner component that the first tween
// creates on a kept object "[Tweens]"; they run on scaled frame time. Eases: linear, in-quad,
// in-out-quart, out-back and keyed curves (Ease::INTERNAL_Custom with `curve`); the other
// numbers of the enumeration are accepted and kept, and run as linear.
//
// Main thread only. The runner shares the tweens with their holders until a tween is killed
// (Kill, its target destroyed, or its completion with autoKill); a killed tween stays readable
// (IsActive() false) and does nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace engine {

// Ease numbers as scripts and templates give them.
enum class Ease : int {
  Unset = 0,
  Linear = 1,
  InSine = 2,
  OutSine = 3,
  InOutSine = 4,
  InQuad = 5,
  OutQuad = 6,
  InOutQuad = 7,
  InCubic = 8,
  OutCubic = 9,
  InOutCubic = 10,
  InQuart = 11,
  OutQuart = 12,
  InOutQuart = 13,
  InQuint = 14,
  OutQuint = 15,
  InOutQuint = 16,
  InExpo = 17,
  OutExpo = 18,
  InOutExpo = 19,
  InCirc = 20,
  OutCirc = 21,
  InOutCirc = 22,
  InElastic = 23,
  OutElastic = 24,
  InOutElastic = 25,
  InBack = 26,
  OutBack = 27,
  InOutBack = 28,
  InBounce = 29,
  OutBounce = 30,
  InOutBounce = 31,
  Flash = 32,
  InFlash = 33,
  OutFlash = 34,
  InOutFlash = 35,
  INTERNAL_Zero = 36,
  INTERNAL_Custom = 37,
};

// A curve through keys (time, value), straight between keys, flat outside them.
struct AnimationCurve {
  struct Key {
    float time = 0;
    float value = 0;
  };
  std::vector<Key> keys;  // by time
  float Evaluate(float t) const;
};

// The eased fraction of `t` (0..1); `curve` serves Ease::INTERNAL_Custom (linear without one).
float EaseValue(Ease ease, float t, const AnimationCurve* curve = nullptr);

class Tween {
 public:
  // Called with the eased fraction: 0 at the start value, 1 at the end value.
  using Apply = std::function<void(float)>;

  float duration = 1;
  float delay = 0;
  Ease ease = Ease::OutQuad;
  std::shared_ptr<AnimationCurve> curve;
  // Killed once it completes forwards.
  bool autoKill = true;
  // Called on every start of a play (after the delay), and once per completion.
  std::function<void()> onPlay;
  std::function<void()> onComplete;

  bool IsActive() const { return !m_killed; }
  bool IsPlaying() const { return m_playing; }
  bool IsComplete() const { return m_complete; }
  bool isBackwards() const { return m_backwards; }
  // Seconds run of the delay, and of the tween itself.
  float elapsedDelay() const { return m_delayElapsed; }
  float elapsed() const { return m_elapsed; }
  Object* target() const { return m_target.get(); }

  void Play();
  void Pause();
  // From the start again (after the delay when `includeDelay`), playing forwards.
  void Restart(bool includeDelay = true);
  // Back at the start value, paused.
  void Rewind(bool includeDelay = true);
  void PlayForward();
  void PlayBackwards();
  void Kill();
  // One step of `dt` seconds of running time.
  void Step(float dt);

 private:
  friend class Tweens;
  void Set(float elapsed);

  Handle<Object> m_target;
  Apply m_apply;
  float m_elapsed = 0;
  float m_delayElapsed = 0;
  bool m_playing = true;
  bool m_backwards = false;
  bool m_complete = false;
  bool m_started = false;
  bool m_killed = false;
};

class Tweens {
 public:
  // A new tween of `target`, playing from the next frame.
  static std::shared_ptr<Tween> To(Object* target, Tween::Apply apply, float duration);
  // The living tweens of `target`, in creation order.
  static std::vector<std::shared_ptr<Tween>> TweensOf(const Object* target);
  static void PlayAll(const Object* target);
  static void RewindAll(const Object* target);
  static void KillAll(const Object* target);
  // Steps every tween by `dt` (the runner calls it with the frame's scaled time).
  static void Step(float dt);
  // Number of living tweens.
  static int Count();
};

}  // namespace engine
