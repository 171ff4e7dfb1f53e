#include "widgets/input/spin_root.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace widgets {

namespace {

constexpr float kLightSpeed = 0.3f;
constexpr float kCreep = 0.4f;

}  // namespace

void SpinRoot::SetOnFinishCallback(OnFinishCallback onFinish) {
  if (onFinish) OnFinish.push_back(std::move(onFinish));
}

int SpinRoot::PhaseCount() const {
  return static_cast<int>(std::min({speeds.size(), aniCurves.size(), durations.size()}));
}

void SpinRoot::StartSpin() {
  startSpeed = 0;
  startIndex = 0;
  startTime = 0;
  if (PhaseCount() == 0) {
    engine::Debug::LogError("SpinRoot.StartSpin: the wheel has no speed phase");
    curState = SpinState::None;
    return;
  }
  curState = SpinState::Start;
}

void SpinRoot::set_EndAngle(float v) {
  const float shown = std::fmod(std::fabs(v), 360.0f);
  _endAngle = shown - 720.0f;
}

float SpinRoot::LocalZAngle() const {
  const engine::Quaternion q = transform()->localRotation();
  float deg = 2.0f * std::atan2(q.z, q.w) * 180.0f / std::numbers::pi_v<float>;
  deg = std::fmod(deg, 360.0f);
  if (deg < 0) deg += 360.0f;
  return deg;
}

void SpinRoot::FixedUpdate() {
  switch (curState) {
    case SpinState::None:
    case SpinState::Prepared:
      return;
    case SpinState::Start: {
      // Lists shortened by a script during the spin end it where it stands.
      if (startIndex >= PhaseCount()) {
        curAngle = LocalZAngle();
        curState = SpinState::Reduce;
        return Reduce();
      }
      const float d = durations[startIndex];
      if (startTime <= d) {
        const float k = d > 0 ? startTime / d : 1.0f;
        startSpeed = aniCurves[startIndex].Evaluate(k) * speeds[startIndex];
        engine::Transform* t = transform();
        t->set_localRotation(t->localRotation() * engine::Quaternion::Euler(0, 0, startSpeed));
        startTime += static_cast<float>(engine::Time::fixedDeltaTime());
        return;
      }
      if (startIndex >= PhaseCount() - 1) {
        curAngle = LocalZAngle();
        curState = SpinState::Reduce;
        return Reduce();
      }
      ++startIndex;
      startTime = 0;
      return;
    }
    case SpinState::Reduce:
      return Reduce();
    case SpinState::End:
      return End();
  }
}

void SpinRoot::Reduce() {
  const float k =
      std::clamp(static_cast<float>(engine::Time::fixedDeltaTime()) * ratio, 0.0f, 1.0f);
  const float a = std::fabs(startSpeed);
  if (engine::Animator* lights = outlightAni.get())
    lights->set_speed(lights->speed() + (kLightSpeed - lights->speed()) * k);
  if (a < kCreep) {
    curAngle -= kCreep;
  } else {
    float next = curAngle + (_endAngle - curAngle) * k;
    if (curAngle - next > a)
      next = curAngle - a;
    else
      startSpeed = curAngle - next;
    curAngle = next;
  }
  transform()->set_localRotation(engine::Quaternion::Euler(0, 0, curAngle));
  if (curAngle < _endAngle) {
    curState = SpinState::End;
    End();
  }
}

void SpinRoot::End() {
  // An empty sequence of the wheel's own: its completion (on the next tween step) raises
  // OnFinish, and it dies with the wheel.
  m_endSequence = engine::Tweens::To(
      this, [](float) {}, 0);
  m_endSequence->ease = engine::Ease::Linear;
  m_endSequence->onComplete = [this] {
    const std::vector<OnFinishCallback> handlers = OnFinish;
    for (const OnFinishCallback& h : handlers) {
      if (!IsAlive()) return;
      h();
    }
  };
  curState = SpinState::None;
}

}  // namespace widgets
