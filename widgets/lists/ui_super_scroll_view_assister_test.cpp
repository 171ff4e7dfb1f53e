#include "widgets/lists/ui_super_scroll_view_assister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::testing_ui::BuildScrollView;
using engine::testing_ui::Rect;

// A recycling list of 100-high items in a 400 x 500 view, with the adapter; `told` collects the
// item callback's "index=name", `selected` the snap callback's indices.
class AssisterTest : public testing_support::EngineTest {
 protected:
  AssisterTest() {
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    view = BuildScrollView(root, "list");
    view->horizontal = false;
    view->inertia = false;
    auto* prefab =
        Rect(view->content()->gameObject(), "ItemPrefab", {0, 1}, {0, 1}, {0, 1}, {400, 100});
    engine::GameObject::Create("face", prefab->transform())->AddComponent<engine::CanvasGroup>();
    prefab->gameObject()->SetActive(false);
    list = view->gameObject()->AddComponent<LoopListView>();
    list->mItemPrefabDataList.push_back(
        {engine::Handle<engine::GameObject>(prefab->gameObject()), 0});
    assister = view->gameObject()->AddComponent<UISuperScrollViewAssister>();
  }
  UISuperScrollViewAssister::OnCallBallInit Note() {
    return
        [this](int i, const std::string& name) { told.push_back(std::to_string(i) + "=" + name); };
  }
  engine::ScrollRect* view = nullptr;
  LoopListView* list = nullptr;
  UISuperScrollViewAssister* assister = nullptr;
  std::vector<std::string> told;
  std::vector<int> selected;
};

TEST_F(AssisterTest, ItemsAreNamedOnceAndReportedForEachIndexTheyShow) {
  assister->InitListViewContent(50, Note());
  EXPECT_FALSE(list->initialised());  // at the end of the frame
  Step();
  EXPECT_TRUE(assister->m_Init);
  EXPECT_EQ(list->initParam().mDistanceForNew0, 200);
  Step();  // the list asks for what it shows: 500 + 200 below
  EXPECT_EQ(told, (std::vector<std::string>{"0=ItemPrefab_00", "1=ItemPrefab_01", "2=ItemPrefab_02",
                                            "3=ItemPrefab_03", "4=ItemPrefab_04", "5=ItemPrefab_05",
                                            "6=ItemPrefab_06", "7=ItemPrefab_07"}));
  // Scrolled on: the items that went past the recycle distance come back under their names.
  told.clear();
  view->content()->anchoredPosition.y = 1000;
  Step();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), "8=ItemPrefab_00");
  // A second init keeps the list, changes the count, returns to the start and rebinds.
  told.clear();
  assister->InitListViewContent(3, Note());
  StepFrames(2);
  EXPECT_EQ(view->content()->anchoredPosition.y, 0);
  EXPECT_EQ(list->ItemTotalCount(), 3);
  EXPECT_EQ(told.size(), 3u);
  EXPECT_EQ(told.front().substr(0, 2), "0=");
}

TEST_F(AssisterTest, EmptyListsInactiveObjectsAndTheSnapCallback) {
  view->gameObject()->SetActive(false);
  assister->InitListViewContent(10, Note());  // lost
  view->gameObject()->SetActive(true);
  StepFrames(2);
  EXPECT_FALSE(list->initialised());
  assister->InitListViewContent(0, Note());
  assister->OnSelectItem([this](int i) { selected.push_back(i); });
  StepFrames(3);
  EXPECT_TRUE(told.empty());      // no items for 0
  EXPECT_TRUE(selected.empty());  // the snap index 0 is outside the count
  assister->InitListViewContent(20, Note());
  StepFrames(2);
  view->content()->anchoredPosition.y = 300;  // centre at 550: item 5
  Step();
  EXPECT_EQ(selected.back(), 5);
  // The list accepts one initialisation: OnChangeValue afterwards is refused by it.
  assister->OnChangeValue(7, Note());
  EXPECT_EQ(assister->m_ItemCount, 7);
  EXPECT_EQ(list->ItemTotalCount(), 20);
  EXPECT_EQ(log().Count("LoopListView.InitListView method can be called only once."), 1);
}

TEST_F(AssisterTest, TheGalleryFadesItemsByTheirDistanceFromTheSnapCentre) {
  auto* gallery = view->gameObject()->AddComponent<UISuperScrollViewGallery>();
  gallery->mLoopListView = engine::Handle<LoopListView>(list);
  assister->InitListViewContent(50, Note());
  StepFrames(3);
  // The snap centre at 250: item 2's centre is on it, item 7's 500 away.
  struct Case {
    int shown;
    float k;
  };
  for (const Case& c : {Case{2, 1}, Case{7, 1 - 500 / 1080.0f}}) {
    LoopListViewItem* item = list->GetShownItemByIndex(c.shown);
    ASSERT_NE(item, nullptr);
    engine::Transform* face = item->transform()->GetChild(0);
    EXPECT_FLOAT_EQ(face->GetComponent<engine::CanvasGroup>()->alpha, c.k) << c.shown;
    EXPECT_FLOAT_EQ(face->localScale().x, c.k) << c.shown;
  }
  gallery->distance = 500;  // 540 and 648 past a 1080 fall-off: the floor of 0.4
  Step();
  EXPECT_FLOAT_EQ(list->GetShownItemByIndex(7)->transform()->GetChild(0)->localScale().x, 0.4f);
}

}  // namespace
}  // namespace widgets
