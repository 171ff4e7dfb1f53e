#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

void BoxCollider::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const BoxCollider&>(source);
  center = s.center;
  size = s.size;
}

namespace {

float Axis(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Where the ray enters the box [lo, hi] (slab test): the distance along the unit direction, 0
// when the origin is inside; false when it misses or the box lies behind.
bool Enter(Vector3 origin, Vector3 dir, Vector3 lo, Vector3 hi, float* distance) {
  float tMin = 0;
  float tMax = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float o = Axis(origin, i);
    const float d = Axis(dir, i);
    const float a = Axis(lo, i);
    const float b = Axis(hi, i);
    if (std::fabs(d) < 1e-12f) {
      if (o < a || o > b) return false;
      continue;
    }
    float t1 = (a - o) / d;
    float t2 = (b - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  *distance = tMin;
  return true;
}

}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask) {
  std::vector<RaycastHit> hits;
  const Vector3 dir = direction.normalized();
  // Without an engine there is no scene, so nothing to hit.
  if (dir == Vector3::zero() || !(maxDistance >= 0) || !Engine::CurrentOrNull()) return hits;
  for (BoxCollider* c : Object::FindObjectsOfType<BoxCollider>()) {
    if (!c->enabled()) continue;
    const unsigned layer = static_cast<unsigned>(c->gameObject()->layer());
    if ((static_cast<unsigned>(layerMask) & (1u << layer)) == 0) continue;
    const Transform* t = c->transform();
    const Vector3 scale = t->lossyScale();
    const Vector3 mid = t->position() + Vector3::Scale(c->center, scale);
    const Vector3 half = Vector3::Scale(c->size, scale) * 0.5f;
    const Vector3 ext{std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    float distance = 0;
    if (!Enter(origin, dir, mid - ext, mid + ext, &distance) || distance > maxDistance) continue;
    hits.push_back({origin + dir * distance, distance, c});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

}  // namespace engine
