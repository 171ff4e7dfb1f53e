#include "engine/skeleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

std::shared_ptr<SkeletonDataAsset> Hero() {
  auto data = std::make_shared<SkeletonDataAsset>("hero");
  data->AddAnimation("idle", 1.0f);
  data->AddAnimation("hit", 0.25f);
  data->AddSkin("gold");
  return data;
}

TEST(SkeletonAnimationStateTest, CompletionsOverTime) {
  struct Case {
    const char* animation;
    bool loop;
    float timeScale;
    std::vector<float> steps;
    int completions;
  };
  const std::vector<Case> cases = {
      {"idle", false, 1, {0.5f, 0.49f}, 0},
      {"idle", false, 1, {0.5f, 0.5f}, 1},
      {"idle", false, 1, {3.0f, 1.0f}, 1},  // once, however long it runs
      {"idle", true, 1, {2.5f}, 2},         // one step over two ends: both reported
      {"hit", true, 1, {0.1f, 0.1f, 0.1f}, 1},
      {"idle", false, 2, {0.5f}, 1},  // the time scale speeds it up
      {"idle", false, 0, {5.0f}, 0},
  };
  for (const Case& c : cases) {
    auto data = Hero();
    SkeletonAnimationState state(data.get());
    state.timeScale = c.timeScale;
    TrackEntry* e = state.SetAnimation(0, c.animation, c.loop);
    ASSERT_NE(e, nullptr);
    int done = 0;
    e->Complete = [&] { ++done; };
    for (float s : c.steps) state.Update(s);
    EXPECT_EQ(done, c.completions) << c.animation << " loop " << c.loop << " scale " << c.timeScale;
  }
}

TEST(SkeletonAnimationStateTest, UnknownAnimationsChangeNothingAndCallsAreRecorded) {
  auto data = Hero();
  SkeletonAnimationState state(data.get());
  state.SetAnimation(1, "idle", true);
  EXPECT_EQ(state.SetAnimation(1, "fly", false), nullptr);
  ASSERT_NE(state.GetCurrent(1), nullptr);
  EXPECT_EQ(state.GetCurrent(1)->animation, "idle");
  state.SetMix("idle", "hit", 0.2f);
  EXPECT_FLOAT_EQ(state.GetMix("idle", "hit"), 0.2f);
  EXPECT_EQ(state.GetMix("hit", "idle"), 0);
  state.ClearTrack(1);
  EXPECT_EQ(state.GetCurrent(1), nullptr);
  EXPECT_EQ(state.calls(),
            (std::vector<std::string>{"SetAnimation 1 idle true", "SetAnimation 1 fly false",
                                      "SetMix idle hit 0.200000", "ClearTrack 1"}));
  SkeletonAnimationState empty;
  EXPECT_EQ(empty.SetAnimation(0, "idle", false), nullptr);
}

// A completion that replaces or clears its own track ends the old entry's reports there.
TEST(SkeletonAnimationStateTest, CompletionMayReplaceOrClearItsTrack) {
  auto data = Hero();
  SkeletonAnimationState state(data.get());
  int idleDone = 0, hitDone = 0;
  state.SetAnimation(0, "idle", true)->Complete = [&] {
    ++idleDone;
    state.SetAnimation(0, "hit", false)->Complete = [&] { ++hitDone; };
  };
  state.Update(3.5f);  // three ends of idle in one step, but the first replaces it
  EXPECT_EQ(idleDone, 1);
  EXPECT_EQ(hitDone, 0);
  state.Update(0.25f);
  EXPECT_EQ(hitDone, 1);
  state.SetAnimation(0, "idle", true)->Complete = [&] {
    ++idleDone;
    state.ClearTracks();
  };
  state.Update(5);
  EXPECT_EQ(idleDone, 2);
  EXPECT_EQ(state.GetCurrent(0), nullptr);
}

class SkeletonGraphicTest : public testing_support::EngineTest {};

TEST_F(SkeletonGraphicTest, PlaysOverFrameTimeAndSkinsNeedTheSkeleton) {
  GameObject* go = GameObject::Create("spine");
  auto* graphic = go->AddComponent<SkeletonGraphic>();
  EXPECT_FALSE(graphic->SetSkin("gold"));
  graphic->set_skeletonDataAsset(Hero());
  EXPECT_FALSE(graphic->SetSkin("silver"));
  EXPECT_TRUE(graphic->SetSkin("gold"));
  EXPECT_EQ(graphic->skin(), "gold");
  int done = 0;
  graphic->AnimationState().SetAnimation(0, "hit", false)->Complete = [&] { ++done; };
  StepFramesUntil([&] { return done > 0; }, 100);
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(graphic->AnimationState().GetCurrent(0)->trackTime, 0.25f, 1.0f / 60 + 1e-4f);
  // A new skeleton starts with an empty state and no skin.
  graphic->set_skeletonDataAsset(Hero());
  EXPECT_EQ(graphic->AnimationState().GetCurrent(0), nullptr);
  EXPECT_EQ(graphic->skin(), "");
}

}  // namespace
}  // namespace engine
