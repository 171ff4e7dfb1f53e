// The prize wheel: SpinRoot on the wheel spins it in fixed physics steps through its speed
// phases (phase i: top speed speeds[i] degrees per step, profile aniCurves[i] over normalised
// time, length durations[i] seconds), then decelerates it onto the end angle, eases the outer
// lights' animator down to speed 0.3 and raises OnFinish. SpinColider on each peg carries its
// index; SpinArrow (spin_arrow.h) flicks as pegs pass it.
//
// A spin runs as many phases as all three lists have (the shortest list's length); with none,
// StartSpin logs an error and the wheel stays still. The end angle is held as the shown angle
// (|v| modulo 360) minus 720, so the deceleration always turns one to three further turns down
// to it from the wheel's angle (0..360).
//
// Main thread only. Owned by its game object; the light animator is borrowed; OnFinish is raised
// from the wheel's own tween, so a wheel destroyed before the end raises nothing.
#pragma once

#include <functional>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/tween.h"

namespace widgets {

class SpinColider : public engine::Behaviour {
 public:
  int index = 0;
};

class SpinRoot : public engine::MonoBehaviour {
 public:
  enum class SpinState { None = 0, Start = 1, Prepared = 2, Reduce = 3, End = 4 };
  // SpinRoot.OnFinishCallback.
  using OnFinishCallback = std::function<void()>;

  std::vector<float> speeds;
  std::vector<engine::AnimationCurve> aniCurves;
  std::vector<float> durations;
  float ratio = 1.5f;
  SpinState curState = SpinState::None;
  engine::Handle<engine::Animator> outlightAni;
  std::vector<OnFinishCallback> OnFinish;

  // Subscribes the handler (handlers accumulate); null is ignored.
  void SetOnFinishCallback(OnFinishCallback onFinish);
  // From phase 0 at the wheel's current angle.
  void StartSpin();
  // The current speed in degrees per step.
  float GetSpinSpeed() const { return startSpeed; }

  float EndAngle() const { return _endAngle; }
  void set_EndAngle(float v);

  void FixedUpdate() override;

  // The wheel's local angle about z, in 0..360.
  float LocalZAngle() const;

  int startIndex = 0;
  float startTime = 0;
  float startSpeed = 0;
  float curAngle = 0;

 private:
  int PhaseCount() const;
  void Reduce();
  void End();

  float _endAngle = 0;
  std::shared_ptr<engine::Tween> m_endSequence;
};

}  // namespace widgets
