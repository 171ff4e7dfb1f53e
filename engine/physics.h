// Physics: the least of a physics scene the host asks for. Box colliders on scene objects (their
// layer is the game object's layer) and rays cast against them, filtered by a layer mask. A box
// is axis-aligned in world space: its centre is the object's world position plus `center` scaled
// by the object's lossy scale, its extent `size` scaled the same way; rotation is not taken into
// account. Only colliders that are enabled and whose game object is active in the hierarchy are
// hit.
//
// Main thread only. Colliders are components owned by their game objects; a hit borrows its
// collider for the frame.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class BoxCollider final : public Behaviour {
 public:
  Vector3 center{0, 0, 0};
  Vector3 size{1, 1, 1};

  void CopyFrom(const Component& source, CloneMap& map) override;
};

struct RaycastHit {
  Vector3 point{0, 0, 0};
  float distance = 0;
  BoxCollider* collider = nullptr;
};

class Physics {
 public:
  static constexpr int kDefaultRaycastLayers = ~0;

  // Every collider on a layer of `layerMask` that the ray from `origin` along `direction` enters
  // within `maxDistance` (a ray starting inside a box hits it at its origin), nearest first. A
  // zero direction or a negative distance hits nothing.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask = kDefaultRaycastLayers);
};

}  // namespace engine
