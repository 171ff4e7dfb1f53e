// The prize wheel's pointer: each time a peg (a collider with a SpinColider other than the one
// it last left) enters its trigger, the pointer flicks: local rotation to 60 degrees over
// 0.5 / |wheel speed| seconds (at most 0.5 s), then to -6 over 0.5 s, 3 over 0.25 s and 0 over
// 0.2 s, each step eased out-back; isStart is set while it runs. Leaving a peg records its index.
//
// Main thread only. Owned by its game object; the wheel and the rectangles are borrowed; the
// flick's tweens belong to the pointer and die with it.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/physics2d.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"
#include "widgets/input/spin_root.h"

namespace widgets {

class SpinArrow : public engine::MonoBehaviour, public engine::ITrigger2DHandler {
 public:
  engine::Handle<engine::RectTransform> target;
  engine::Handle<engine::RectTransform> dir;
  bool isStart = false;
  engine::Handle<SpinRoot> spinRoot;
  // The step of the flick now running (null: none yet).
  std::shared_ptr<engine::Tween> sequence;
  bool isTrigger = false;
  int triggerIndex = -1;

  void OnTriggerEnter2D(engine::Collider2D* other) override;
  void OnTriggerExit2D(engine::Collider2D* other) override;

  // The first step's length at that wheel speed.
  static float FirstStepSeconds(float wheelSpeed);

 private:
  void PlayStep(int step);
};

}  // namespace widgets
