// The particle widget over the UI resource loader's effect loads, against the asset manager on
// the in-memory package loader.
#include "widgets/views/ui_particle.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_ref_helper.h"
#include "engine/particle_system.h"
#include "engine/transform.h"
#include "testing/log_capture.h"
#include "ui/panel_fixture_test.h"
#include "ui/ui_res_mgr.h"

namespace widgets {
namespace {

// An effect template "spark" under the UI particle folder, a text "broken" where an effect is
// expected, and a widget "fx" whose loader is the UI resource loader.
class UIParticleLoadTest : public ui::testing_ui::UITest {
 protected:
  UIParticleLoadTest() {
    spark = m_loader->AddTemplate("Assets/Arts/ui/particle/spark", "ui/particle/spark");
    spark->AddComponent<engine::RectTransform>();
    spark->AddComponent<engine::ParticleSystem>();
    m_loader->AddText("Assets/Arts/ui/particle/broken", "ui/particle/broken");
    UIParticle::getParticleManagerFakeNum.Fill([] { return 50; });
    UIParticle::loadParticleRes.Fill(
        [](const std::string& name, UIParticle::ParticleLoaded done, engine::GameObject* owner) {
          ui::UIResMgr::Instance()->LoadPartical(name, std::move(done), owner);
        });
    go = engine::GameObject::Create("fx");
    fx = go->AddComponent<UIParticle>();
  }
  engine::GameObject* spark = nullptr;
  engine::GameObject* go = nullptr;
  UIParticle* fx = nullptr;
};

TEST_F(UIParticleLoadTest, NamesLoadTheEffectOrLogAndAnswerNone) {
  struct Case {
    const char* name;
    const char* got;  // what the callback received
    int failedLogs;   // "load ui particle failed." + name
  };
  const Case cases[] = {
      {"spark", "template", 0},
      {"", "no call", 0},
      {"missing", "none", 1},
      {"broken", "none", 1},  // a text where an effect is expected
  };
  engine::GameObject* owner = engine::GameObject::Create("owner");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    const int loadsBefore = m_loader->asyncLoads;
    std::string got = "no call";
    ui::UIResMgr::Instance()->LoadPartical(
        c.name,
        [&](engine::GameObject* effect) {
          got = effect == spark ? "template" : effect ? "other" : "none";
        },
        owner);
    StepFramesUntil([&] { return got != "no call"; }, 20);
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(log.Count(std::string("load ui particle failed.") + c.name), c.failedLogs);
    if (std::string(c.name).empty()) EXPECT_EQ(m_loader->asyncLoads, loadsBefore);
  }
  // The owner given holds the effect's reference.
  auto* helper = owner->GetComponent<assets::AssetRefHelper>();
  assets::AssetRefPtr ref = m_loader->assetRefManager.GetRef(spark);
  ASSERT_TRUE(helper && helper->refList() && ref);
  EXPECT_TRUE(helper->refList()->Contains(ref));
}

TEST_F(UIParticleLoadTest, TheWidgetAttachesACopyAndAFailedLoadAttachesNothing) {
  int stops = 0;
  fx->SetParticle("spark", [&] { ++stops; });
  StepFramesUntil([&] { return fx->effect() != nullptr; }, 20);
  engine::GameObject* attached = fx->effect();
  ASSERT_NE(attached, nullptr);
  EXPECT_NE(attached, spark) << "a copy, not the template";
  EXPECT_EQ(attached->transform()->parent(), go->transform());
  EXPECT_TRUE(attached->activeSelf());
  ASSERT_NE(fx->particleSystem(), nullptr);
  EXPECT_NE(attached->GetComponent<UIParticleCallback>(), nullptr);

  testing_support::LogCapture log;
  fx->SetParticle("broken", nullptr);
  StepFrames(5);
  EXPECT_EQ(log.Count("load ui particle failed.broken"), 1);
  EXPECT_EQ(log.Count("p_particle is null!!!"), 1);
  EXPECT_EQ(fx->effect(), attached) << "the shown effect stays";
  EXPECT_EQ(stops, 0);
}

}  // namespace
}  // namespace widgets
