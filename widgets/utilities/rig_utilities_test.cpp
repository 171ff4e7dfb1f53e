#include "widgets/utilities/rig_utilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine/transform.h"
#include "engine/tween_path.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class RigUtilitiesTest : public testing_support::EngineTest {
 protected:
  static std::vector<std::string> Names(const std::vector<engine::Transform*>& bones) {
    std::vector<std::string> out;
    for (engine::Transform* t : bones) out.push_back(t ? t->name() : "<null>");
    return out;
  }
};

// The rig: Avatar { hips { spine { head }, hidden }, Body (skin + BoneInfo), root }.
TEST_F(RigUtilitiesTest, BoneInfoBindsTheNamedBonesOfItsParentsTreeInItsOrder) {
  engine::GameObject* avatar = engine::GameObject::Create("Avatar");
  engine::GameObject* hips = engine::GameObject::Create("hips", avatar->transform());
  engine::GameObject* spine = engine::GameObject::Create("spine", hips->transform());
  engine::GameObject::Create("head", spine->transform());
  engine::GameObject::Create("hidden", hips->transform())->SetActive(false);
  engine::GameObject* body = engine::GameObject::Create("Body", avatar->transform());
  engine::GameObject::Create("root", avatar->transform());
  auto* skin = body->AddComponent<engine::SkinnedMeshRenderer>();
  auto* info = body->AddComponent<BoneInfo>();
  // Names in their own order (not the tree's); an inactive bone and an unknown one are left out.
  info->boneindex = "head,hips,hidden,nobody,spine";
  info->Root_Bone = "root";
  Step();
  EXPECT_EQ(Names(skin->bones()), (std::vector<std::string>{"head", "hips", "spine"}));
  ASSERT_NE(skin->rootBone(), nullptr);
  EXPECT_EQ(skin->rootBone()->name(), "root");

  // A copy of the rig points at its own bones.
  engine::GameObject* copy = engine::Object::Instantiate(avatar);
  auto* copySkin = copy->transform()->Find("Body")->GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_EQ(copySkin->bones().size(), 3u);
  EXPECT_EQ(copySkin->bones()[1], copy->transform()->Find("hips"));
}

TEST_F(RigUtilitiesTest, BoneInfoWithoutAParentWarnsAndBindsNothing) {
  engine::GameObject* lone = engine::GameObject::Create("hips");
  auto* skin = lone->AddComponent<engine::SkinnedMeshRenderer>();
  lone->AddComponent<BoneInfo>()->boneindex = "hips";
  Step();
  EXPECT_EQ(log().Count(engine::LogType::Warning, "root tansform is null"), 1);
  EXPECT_TRUE(skin->bones().empty());
}

TEST_F(RigUtilitiesTest, HeadAnimatorClearsEnterAndExitWhenItsStateIsEntered) {
  auto controller = std::make_shared<engine::AnimatorController>("head");
  controller->AddClip("idle", 1, true);
  controller->AddClip("nod", 1, false);
  controller->AddBool("enter");
  controller->AddBool("exit");
  controller->AddBehaviour("nod", std::make_shared<HeadAnimator>());
  auto* anim = engine::GameObject::Create("Head")->AddComponent<engine::Animator>();
  anim->set_runtimeAnimatorController(controller);
  anim->SetBool("enter", true);
  anim->SetBool("exit", true);
  anim->Play("idle");
  EXPECT_TRUE(anim->GetBool("enter")) << "another state leaves them";
  anim->Play("nod");
  EXPECT_FALSE(anim->GetBool("enter"));
  EXPECT_FALSE(anim->GetBool("exit"));
}

TEST_F(RigUtilitiesTest, TweenPathPointPutsThePathsWaypointsOnItsRectangles) {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  std::vector<engine::Handle<engine::RectTransform>> points;
  for (float x : {100.0f, 200.0f}) {
    engine::GameObject* p = engine::GameObject::Create("p", canvas->transform());
    auto* r = p->AddComponent<engine::RectTransform>();
    r->set_position({x, x / 2, 0});
    points.emplace_back(r);
  }
  engine::GameObject* mover = engine::GameObject::Create("Mover");
  auto* path = mover->AddComponent<engine::TweenPath>();
  path->wps = {{0, 0, 0}, {0, 0, 0}, {7, 7, 7}};  // one more than there are points: kept
  path->easeType = engine::Ease::Linear;
  path->duration = 1;
  // Scene data is in place when the component wakes: add it inactive, then activate.
  mover->SetActive(false);
  auto* point = mover->AddComponent<TweenPathPoint>();
  point->tranPoints = points;
  point->tweenPath = path;
  mover->SetActive(true);
  ASSERT_EQ(path->wps.size(), 3u);
  EXPECT_FLOAT_EQ(path->wps[0].x, 100);
  EXPECT_FLOAT_EQ(path->wps[1].y, 100);
  EXPECT_FLOAT_EQ(path->wps[2].x, 7);
  // The path then starts along the new waypoints.
  StepFrames(8, 0.25);
  EXPECT_NEAR(mover->transform()->position().x, 7, 1e-3);
}

}  // namespace
}  // namespace widgets
