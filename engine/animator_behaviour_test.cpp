#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class Recorder : public StateMachineBehaviour {
 public:
  explicit Recorder(std::vector<std::string>* out) : m_out(out) {}
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layer) override {
    m_out->push_back("enter " + info.name + " " + std::to_string(layer));
  }
  void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layer) override {
    m_out->push_back("exit " + info.name);
  }

 private:
  std::vector<std::string>* m_out;
};

class AnimatorBehaviourTest : public testing_support::EngineTest {};

TEST_F(AnimatorBehaviourTest, StatesCallTheirBehavioursOnEnterAndExit) {
  std::vector<std::string> calls;
  auto controller = std::make_shared<AnimatorController>("c");
  controller->AddClip("idle", 1, true);
  controller->AddClip("talk", 2, false);
  controller->AddClip("plain", 1, false);
  controller->AddBehaviour("idle", std::make_shared<Recorder>(&calls));
  controller->AddBehaviour("talk", std::make_shared<Recorder>(&calls));
  auto* anim = GameObject::Create("Head")->AddComponent<Animator>();
  anim->set_runtimeAnimatorController(controller);

  anim->Play("idle");
  anim->CrossFade("talk", 0.1f);
  anim->Play("plain");  // a state without behaviours: only talk's exit
  anim->Play("missing");
  anim->Play("idle");
  EXPECT_EQ(calls, (std::vector<std::string>{"enter idle 0", "exit idle", "enter talk 0",
                                             "exit talk", "enter idle 0"}));
}

TEST_F(AnimatorBehaviourTest, BoolParametersAreDeclaredByTheController) {
  auto controller = std::make_shared<AnimatorController>("c");
  controller->AddBool("enter", true);
  controller->AddBool("exit");
  auto* anim = GameObject::Create("Head")->AddComponent<Animator>();
  anim->set_runtimeAnimatorController(controller);
  EXPECT_TRUE(anim->GetBool("enter")) << "the declared default";
  EXPECT_FALSE(anim->GetBool("exit"));

  anim->SetBool("enter", false);
  anim->SetBool("exit", true);
  anim->SetBool("other", true);
  EXPECT_FALSE(anim->GetBool("enter"));
  EXPECT_TRUE(anim->GetBool("exit"));
  EXPECT_FALSE(anim->GetBool("other"));
  EXPECT_EQ(log().Count(LogType::Warning, "Parameter 'other' does not exist."), 1);
  EXPECT_EQ(anim->calls(), (std::vector<std::string>{"SetBool enter false", "SetBool exit true",
                                                     "SetBool other true"}));

  // The values belong to the animator: another one starts from the defaults.
  auto* other = GameObject::Create("Other")->AddComponent<Animator>();
  other->set_runtimeAnimatorController(controller);
  EXPECT_TRUE(other->GetBool("enter"));
}

}  // namespace
}  // namespace engine
