// TweenPath: the tweening library's path component. When it starts (and autoPlay is set) it
// moves its object from where it stands through the waypoints `wps` (world positions, straight
// segments, at a constant speed along the path) over `duration` seconds with `easeType`.
//
//   auto* path = go->AddComponent<engine::TweenPath>();
//   path->wps = {{0, 0, 0}, {10, 0, 0}};  // set before the first frame
//
// Main thread only. Owned by its game object; its tween runs in the shared tween runner
// (engine/tween.h) and is killed with the object.
#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/tween.h"

namespace engine {

class TweenPath final : public Behaviour {
 public:
  std::vector<Vector3> wps;
  float duration = 1;
  Ease easeType = Ease::OutQuad;
  bool autoPlay = true;

  // The path's tween, once it has started; null before.
  Tween* tween() const { return m_tween.get(); }
  // The point at `fraction` (0..1) of the path's length from `from` through `points`.
  static Vector3 PointAt(Vector3 from, const std::vector<Vector3>& points, float fraction);

  void Start() override;
  void OnDestroy() override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  std::shared_ptr<Tween> m_tween;
};

}  // namespace engine
