// The skeleton widget over the UI resource loader's skeleton loads, against the asset manager
// on the in-memory package loader.
#include "widgets/views/ui_spine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/asset_ref_helper.h"
#include "engine/skeleton.h"
#include "engine/text_asset.h"
#include "testing/log_capture.h"
#include "ui/panel_fixture_test.h"
#include "ui/ui_res_mgr.h"

namespace widgets {
namespace {

// Skeletons "hero" and "villain" under the UI skeleton folder, a text "broken" where a skeleton
// is expected, and a widget "spine" whose loader is the UI resource loader.
class UISpineLoadTest : public ui::testing_ui::UITest {
 protected:
  UISpineLoadTest() {
    hero = AddSkeleton("hero");
    villain = AddSkeleton("villain");
    m_loader->AddText("Assets/Arts/ui/spine/broken", "ui/spine/broken");
    UISpine::loadSpineRes.Fill(
        [](const std::string& name, UISpine::SpineLoaded done, engine::GameObject* owner) {
          ui::UIResMgr::Instance()->LoadSpine(name, std::move(done), owner);
        });
    go = engine::GameObject::Create("spine");
    go->AddComponent<engine::SkeletonGraphic>();
    spine = go->AddComponent<UISpine>();
  }

  engine::SkeletonDataAsset* AddSkeleton(const std::string& name) {
    auto data = std::make_unique<engine::SkeletonDataAsset>(name);
    data->AddAnimation("idle", 1.0f);
    return m_loader->AddPlain("Assets/Arts/ui/spine/" + name, "ui/spine/" + name, std::move(data));
  }
  // Whether go's reference list holds the asset's record.
  bool Holds(const engine::Object* asset) {
    auto* helper = go->GetComponent<assets::AssetRefHelper>();
    assets::AssetRefPtr ref = m_loader->assetRefManager.GetRef(asset);
    return helper && helper->refList() && ref && helper->refList()->Contains(ref);
  }
  const engine::SkeletonDataAsset* Shown() {
    auto* graphic = go->GetComponent<engine::SkeletonGraphic>();
    return graphic ? graphic->skeletonDataAsset().get() : nullptr;
  }
  // Asks the loader directly; steps until the callback ran. What it got, or "no call".
  std::string LoadDirect(const std::string& name) {
    std::string got = "no call";
    ui::UIResMgr::Instance()->LoadSpine(
        name,
        [&got](std::shared_ptr<engine::SkeletonDataAsset> data) {
          got = data ? data->name() : "none";
        },
        go);
    StepFramesUntil([&] { return got != "no call"; }, 20);
    return got;
  }

  engine::SkeletonDataAsset* hero = nullptr;
  engine::SkeletonDataAsset* villain = nullptr;
  engine::GameObject* go = nullptr;
  UISpine* spine = nullptr;
};

TEST_F(UISpineLoadTest, NamesLoadTheSkeletonOrLogAndAnswerNone) {
  struct Case {
    const char* name;
    const char* got;  // what the callback received
    int failedLogs;   // "load ui spine failed." + name
  };
  const Case cases[] = {
      {"hero", "hero", 0},
      {"", "no call", 0},
      {"missing", "none", 1},
      {"broken", "none", 1},  // a text where a skeleton is expected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    const int loadsBefore = m_loader->asyncLoads;
    EXPECT_EQ(LoadDirect(c.name), c.got);
    EXPECT_EQ(log.Count(std::string("load ui spine failed.") + c.name), c.failedLogs);
    if (std::string(c.name).empty()) EXPECT_EQ(m_loader->asyncLoads, loadsBefore);
  }
  EXPECT_TRUE(Holds(hero)) << "the loaded skeleton belongs to the owner";
}

TEST_F(UISpineLoadTest, TheWidgetShowsTheSkeletonAndPlaysWhatWasAskedBefore) {
  int ready = 0;
  spine->SetSpine("hero", [&] { ++ready; });
  spine->Play("idle", true, nullptr);
  StepFramesUntil([&] { return ready > 0; }, 20);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(Shown(), hero);
  EXPECT_TRUE(Holds(hero));
  engine::TrackEntry* entry =
      go->GetComponent<engine::SkeletonGraphic>()->AnimationState().GetCurrent(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->animation, "idle");

  // A failed load without a built-in fallback goes through the same completion: nothing shown,
  // the done callback runs.
  testing_support::LogCapture log;
  spine->SetSpine("broken", [&] { ++ready; });
  StepFrames(5);
  EXPECT_EQ(log.Count("load ui spine failed.broken"), 1);
  EXPECT_EQ(ready, 2);
  EXPECT_EQ(Shown(), nullptr);
}

TEST_F(UISpineLoadTest, AnotherSkeletonTakesTheOwnersReferenceFromTheOldOne) {
  spine->SetSpine("hero", nullptr);
  StepFramesUntil([&] { return Shown() == hero; }, 20);
  // The same skeleton again keeps its reference.
  spine->SetSpine("hero", nullptr);
  StepFrames(5);
  EXPECT_TRUE(Holds(hero));
  spine->SetSpine("villain", nullptr);
  StepFramesUntil([&] { return Shown() == villain; }, 20);
  EXPECT_TRUE(Holds(villain));
  EXPECT_FALSE(Holds(hero));
}

}  // namespace
}  // namespace widgets
