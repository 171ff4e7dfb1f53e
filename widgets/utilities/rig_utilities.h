// Components for rigged and animated scene objects:
//   BoneInfo        when it starts, rebinds the skinned mesh of its object to the bones named in
//                   `boneindex` (found under its parent) and the root bone named `Root_Bone`;
//   HeadAnimator    a state behaviour that clears the animator's "enter" and "exit" switches
//                   when the state it carries is entered;
//   TweenPathPoint  at creation, puts the waypoints of its object's tween path on the world
//                   positions of its rectangles.
//
// Main thread only. Components belong to their game objects; a HeadAnimator belongs to the
// animator controller's state that carries it.
#pragma once

#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/tween_path.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class BoneInfo : public engine::MonoBehaviour {
 public:
  std::string boneindex;  // bone names separated by ","
  std::string Root_Bone;

  void Start() override;
};

class HeadAnimator : public engine::StateMachineBehaviour {
 public:
  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
                    int layerIndex) override;
};

class TweenPathPoint : public engine::MonoBehaviour {
 public:
  std::vector<engine::Handle<engine::RectTransform>> tranPoints;
  engine::Handle<engine::TweenPath> tweenPath;  // the path on this object when unset

  void Awake() override;
};

}  // namespace widgets
