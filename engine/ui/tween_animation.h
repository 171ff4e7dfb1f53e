// TweenAnimation: the tween component that panel templates carry, one per animation of an
// object (move, scale, fade, text, ...), with its duration, delay, ease and end values. Its
// owner changes the fields, rebuilds the tween from them and plays, rewinds or restarts it; the
// start and completion events are created on demand when the template defined none. A curved
// move (BezierMove) runs from the start through the two control points P1_Offset and P2_Offset
// (positions in the same space as the end value) to the end. Other animation numbers build a
// tween that runs and calls its events but moves nothing.
//
// Template data: "animationType" (number), "duration", "delay", "isFrom", "easeType" (number),
// "endValueV3" [x, y, z], "endValueFloat", "endValueString", "P1_Offset" / "P2_Offset" [x, y],
// "curve" [[time, value], ...] for the keyed ease, "hasOnComplete", "hasOnPlay",
// "autoPlay" (rebuild and play on the first frame).
//
// Main thread only. Owned by its game object; the tween is shared with the tween runner.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"

namespace engine {

class TweenAnimation : public MonoBehaviour, public ITemplateData {
 public:
  enum class AnimationType : int {
    None = 0,
    Move = 1,       // anchored 3D position
    LocalMove = 2,  // local position
    Scale = 5,      // local scale
    Fade = 7,       // alpha of the canvas group, else of the graphic
    Text = 8,       // reveals endValueString
    BezierMove = 20,
  };

  AnimationType animationType = AnimationType::None;
  float duration = 1;
  float delay = 0;
  bool isFrom = false;
  Ease easeType = Ease::OutQuad;
  std::shared_ptr<AnimationCurve> easeCurve;
  Vector3 endValueV3;
  float endValueFloat = 0;
  std::string endValueString;
  Vector2 P1_Offset;
  Vector2 P2_Offset;
  bool autoPlay = false;
  bool hasOnComplete = false;
  bool hasOnPlay = false;
  // Null until the template or a caller creates them.
  std::unique_ptr<UIEvent<>> onComplete;
  std::unique_ptr<UIEvent<>> onPlay;

  // How many tweens this component has built, and the current one (null before the first).
  int buildCount() const { return m_builds; }
  const std::shared_ptr<Tween>& tween() const { return m_tween; }

  // Kills the current tween and builds a new one from the fields (playing).
  void RebuildTween();
  // Controls of the current tween (nothing before the first build).
  void Play();
  void Restart();
  void Rewind();
  void PlayForward();
  void PlayBackwards();
  // Every tween of this object.
  void PlayAll();
  void RewindAll();

  void Start() override;
  void OnDestroy() override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  std::shared_ptr<Tween> m_tween;
  int m_builds = 0;
};

// The anchored 3D position of a UI object: its rectangle's anchored position with the local z
// (the local position for an object without a rectangle).
Vector3 AnchoredPosition3D(const Transform* t);
void SetAnchoredPosition3D(Transform* t, Vector3 p);

}  // namespace engine
