#include "engine/tween_path.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/transform.h"

namespace engine {

Vector3 TweenPath::PointAt(Vector3 from, const std::vector<Vector3>& points, float fraction) {
  if (points.empty()) return from;
  float total = 0;
  Vector3 last = from;
  for (const Vector3& p : points) {
    total += Vector3::Distance(last, p);
    last = p;
  }
  if (total <= 0) return points.back();
  float remaining = std::clamp(fraction, 0.0f, 1.0f) * total;
  last = from;
  for (const Vector3& p : points) {
    const float segment = Vector3::Distance(last, p);
    if (segment > 0 && remaining <= segment) return last + (p - last) * (remaining / segment);
    remaining -= segment;
    last = p;
  }
  return points.back();
}

void TweenPath::Start() {
  if (!autoPlay || wps.empty()) return;
  Transform* t = transform();
  const Vector3 from = t->position();
  const std::vector<Vector3> points = wps;
  Handle<Transform> moved(t);
  m_tween = Tweens::To(
      t,
      [moved, from, points](float f) {
        if (Transform* live = moved.get()) live->set_position(PointAt(from, points, f));
      },
      duration);
  m_tween->ease = easeType;
}

void TweenPath::OnDestroy() {
  if (m_tween) m_tween->Kill();
}

void TweenPath::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const TweenPath&>(source);
  wps = s.wps;
  duration = s.duration;
  easeType = s.easeType;
  autoPlay = s.autoPlay;
}

}  // namespace engine
