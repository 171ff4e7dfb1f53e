#include "widgets/utilities/rig_utilities.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine/transform.h"

namespace widgets {
namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type end = text.find(sep, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

void BoneInfo::Start() {
  const std::vector<std::string> names = Split(boneindex, ',');
  engine::Transform* root = transform()->parent();
  if (root == nullptr) {
    engine::Debug::LogWarning("root tansform is null");
    return;
  }
  const std::vector<engine::Transform*> gathered =
      root->GetComponentsInChildren<engine::Transform>();
  std::vector<engine::Transform*> bones;
  engine::Transform* rootBone = nullptr;
  for (const std::string& name : names) {
    for (engine::Transform* t : gathered) {
      if (t->name() == name) {
        bones.push_back(t);
      } else if (t->name() == Root_Bone) {
        rootBone = t;
      }
    }
  }
  engine::SkinnedMeshRenderer* skin = GetComponent<engine::SkinnedMeshRenderer>();
  if (skin == nullptr) {
    engine::Debug::LogWarning("BoneInfo: no skinned mesh on " + gameObject()->name());
    return;
  }
  skin->set_bones(bones);
  skin->set_rootBone(rootBone);
}

void HeadAnimator::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  animator.SetBool("enter", false);
  animator.SetBool("exit", false);
}

void TweenPathPoint::Awake() {
  if (tweenPath.get() == nullptr) tweenPath = GetComponent<engine::TweenPath>();
  engine::TweenPath* path = tweenPath.get();
  if (path == nullptr) return;
  for (std::size_t i = 0; i < tranPoints.size(); ++i) {
    engine::RectTransform* point = tranPoints[i].get();
    if (point == nullptr || i >= path->wps.size()) continue;
    path->wps[i] = point->position();
  }
}

}  // namespace widgets
