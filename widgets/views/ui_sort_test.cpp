// The effects' quality switch and the sorting components: parts shown by their level masks,
// UISort as an overriding canvas or on the active renderers below it, and base layers that move a
// subtree's orders together.
#include "widgets/views/ui_sort.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/particle_info.h"
#include "engine/game_object.h"
#include "engine/particle_system.h"
#include "engine/transform.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::GameObject;

class SortTest : public testing_support::EngineTest {
 protected:
  static GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
  }
};

TEST_F(SortTest, PartsShowAtTheLevelsTheirMasksName) {
  struct Case {
    int level;
    std::vector<bool> shown;  // masks 1, 2, 6, 7
  };
  const std::vector<Case> cases = {
      {0, {true, false, false, true}},   {1, {false, true, true, true}},
      {2, {false, false, true, true}},   {33, {false, true, true, true}},  // 33 is 1 mod 32
      {3, {false, false, false, false}},
  };
  GameObject* root = Child(nullptr, "fx");
  auto* fx = root->AddComponent<assets::FxSetting>();
  std::vector<GameObject*> parts;
  for (int mask : {1, 2, 6, 7}) {
    parts.push_back(Child(root, "part"));
    fx->mFxConfList.push_back({parts.back(), mask});
  }
  fx->mFxConfList.push_back({nullptr, 7});  // a missing part is skipped
  for (const Case& c : cases)
    for (size_t i = 0; i < parts.size(); ++i) {
      fx->ApplyFx(c.level);
      EXPECT_EQ(parts[i]->activeSelf(), c.shown[i]) << "level " << c.level << " part " << i;
    }
  fx->ApplyFx2Low(2);
  StepFrames(1);
  EXPECT_FALSE(fx->mFxConfList[0].go) << "mask 1 is gone at level 2";
  EXPECT_TRUE(fx->mFxConfList[2].go && fx->mFxConfList[2].go->activeSelf());
  EXPECT_EQ(root->transform()->childCount(), 2);
}

TEST_F(SortTest, UISortMakesAnOverridingCanvasOrSortsTheActiveRenderersBelow) {
  GameObject* ui = Child(nullptr, "ui");
  ui->SetActive(false);
  auto* sort = ui->AddComponent<UISort>();
  sort->layerName = "Top";
  sort->order = 7;
  sort->isRaycast = true;
  ui->SetActive(true);
  auto* canvas = ui->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_EQ(canvas->sortingOrder, 7);
  EXPECT_EQ(canvas->sortingLayerName, "Top");
  EXPECT_NE(ui->GetComponent<engine::GraphicRaycaster>(), nullptr);

  GameObject* fx = Child(nullptr, "fx");
  auto* own = fx->AddComponent<engine::ParticleSystemRenderer>();
  auto* below = Child(Child(fx, "a"), "b")->AddComponent<engine::ParticleSystemRenderer>();
  GameObject* off = Child(fx, "off");
  auto* hidden = off->AddComponent<engine::ParticleSystemRenderer>();
  off->SetActive(false);
  fx->SetActive(false);
  auto* sort2 = fx->AddComponent<UISort>();
  sort2->isUI = false;
  sort2->layerName = "Effects";
  sort2->order = 3;
  fx->SetActive(true);
  for (engine::Renderer* r :
       {static_cast<engine::Renderer*>(own), static_cast<engine::Renderer*>(below)}) {
    EXPECT_EQ(r->sortingLayerName(), "Effects");
    EXPECT_EQ(r->sortingOrder(), 3);
  }
  EXPECT_EQ(hidden->sortingLayerName(), "Default");
  EXPECT_EQ(hidden->sortingOrder(), 0);
  EXPECT_EQ(fx->GetComponent<engine::Canvas>(), nullptr);
  EXPECT_EQ(fx->GetComponent<engine::GraphicRaycaster>(), nullptr);
}

TEST_F(SortTest, BaseLayersMoveEveryOrderOfTheSubtreeByTheSameAmount) {
  GameObject* root = Child(nullptr, "root");
  auto* mgr = root->AddComponent<BaseLayerManager>();
  mgr->m_CurrentLayer = 100;
  auto* c1 = Child(root, "c1")->AddComponent<engine::Canvas>();
  c1->sortingOrder = 100;
  GameObject* mid = Child(root, "mid");  // nothing sortable: skipped, its children visited
  auto* r = Child(mid, "r")->AddComponent<engine::ParticleSystemRenderer>();
  r->set_sortingOrder(105);
  GameObject* both = Child(mid, "both");
  auto* c2 = both->AddComponent<engine::Canvas>();
  c2->sortingOrder = 999;
  auto* s = both->AddComponent<UISort>();
  s->order = 120;
  mgr->To_Apply();
  ASSERT_EQ(mgr->m_BaseLayers.size(), 3u);
  EXPECT_EQ(both->GetComponents<BaseLayer>().size(), 1u);
  EXPECT_EQ(both->GetComponent<BaseLayer>()->m_BaseLayer, 20) << "the UISort's order wins";

  mgr->m_CurrentLayer = 200;
  mgr->To_SetLayer();
  EXPECT_EQ(c1->sortingOrder, 200);
  EXPECT_EQ(r->sortingOrder(), 205);
  EXPECT_EQ(s->order, 220);
  EXPECT_EQ(c2->sortingOrder, 220);

  // Measured once: applying again keeps the offsets.
  mgr->To_Apply();
  EXPECT_EQ(mgr->m_BaseLayers.size(), 3u);
  EXPECT_EQ(both->GetComponent<BaseLayer>()->m_BaseLayer, 20);
}

}  // namespace
}  // namespace widgets
