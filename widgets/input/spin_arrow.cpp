#include "widgets/input/spin_arrow.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"

namespace widgets {

namespace {

struct Step {
  float angle;
  float seconds;
};
// The steps after the first (60 degrees over a time set by the wheel's speed).
constexpr Step kSteps[] = {{-6.0f, 0.5f}, {3.0f, 0.25f}, {0.0f, 0.2f}};
constexpr float kFlickAngle = 60.0f;
constexpr float kLongestFirstStep = 0.5f;

float ZAngle(engine::Quaternion q) {
  float deg = 2.0f * std::atan2(q.z, q.w) * 57.29577951308232f;
  if (deg > 180.0f) deg -= 360.0f;
  if (deg < -180.0f) deg += 360.0f;
  return deg;
}

}  // namespace

float SpinArrow::FirstStepSeconds(float wheelSpeed) {
  const float a = std::fabs(wheelSpeed);
  // A still wheel would make the step endless: it is bounded by the second step's length.
  if (!(a > 0)) return kLongestFirstStep;
  return std::min(1.0f / a * 0.5f, kLongestFirstStep);
}

void SpinArrow::OnTriggerEnter2D(engine::Collider2D* other) {
  if (auto* peg = other ? other->GetComponent<SpinColider>() : nullptr)
    if (peg->index != triggerIndex) isTrigger = true;
  if (!isTrigger) return;
  if (sequence && sequence->IsActive()) sequence->Kill();
  isStart = true;
  PlayStep(0);
}

void SpinArrow::OnTriggerExit2D(engine::Collider2D* other) {
  isTrigger = false;
  if (auto* peg = other ? other->GetComponent<SpinColider>() : nullptr) triggerIndex = peg->index;
}

void SpinArrow::PlayStep(int step) {
  const SpinRoot* wheel = spinRoot.get();
  const float to = step == 0 ? kFlickAngle : kSteps[step - 1].angle;
  const float seconds =
      step == 0 ? FirstStepSeconds(wheel ? wheel->GetSpinSpeed() : 0) : kSteps[step - 1].seconds;
  engine::Transform* t = transform();
  const float from = ZAngle(t->localRotation());
  engine::Handle<engine::Transform> held(t);
  sequence = engine::Tweens::To(
      this,
      [held, from, to](float k) {
        if (engine::Transform* tr = held.get())
          tr->set_localRotation(engine::Quaternion::Euler(0, 0, from + (to - from) * k));
      },
      seconds);
  sequence->ease = engine::Ease::OutBack;
  sequence->onComplete = [this, step] {
    if (step + 1 <= static_cast<int>(std::size(kSteps)))
      PlayStep(step + 1);
    else
      isStart = false;
  };
}

}  // namespace widgets
