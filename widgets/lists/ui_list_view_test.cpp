#include "widgets/lists/ui_list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class ListViewTest : public testing_support::EngineTest {
 protected:
  ListViewTest() {
    root = engine::GameObject::Create("root");
    content = engine::GameObject::Create("content", root->transform());
    engine::GameObject* item = engine::GameObject::Create("item", root->transform());
    list = root->AddComponent<UIListView>();
    list->m_Content = engine::Handle<engine::GameObject>(content);
    list->m_ItemPerfab = engine::Handle<engine::GameObject>(item);
    list->Awake();
    // Dots: a template with its two state children, beside its clones.
    engine::GameObject* dots = engine::GameObject::Create("dots", root->transform());
    engine::GameObject* dot = engine::GameObject::Create("dot", dots->transform());
    engine::GameObject::Create("Img_On", dot->transform());
    engine::GameObject::Create("Img_Off", dot->transform());
    pager = root->AddComponent<UIPageDotMgr>();
    pager->m_DotPerfab = engine::Handle<engine::GameObject>(dot);
    pager->Awake();
  }
  std::string Shown(int count) {
    std::string out;
    list->InitListViewContent(count, [&](int i, const std::string& name) {
      out += (out.empty() ? "" : ",") + std::to_string(i) + ":" + name;
    });
    return out;
  }
  // Each dot as "name+" (selected) or "name-".
  std::string Dots() {
    std::string out;
    for (auto& d : pager->m_Dots) {
      bool on = d->transform()->Find("Img_On")->gameObject()->activeSelf();
      bool off = d->transform()->Find("Img_Off")->gameObject()->activeSelf();
      EXPECT_NE(on, off);
      out += d->name() + (on ? "+" : "-");
    }
    return out;
  }

  engine::GameObject* root = nullptr;
  engine::GameObject* content = nullptr;
  UIListView* list = nullptr;
  UIPageDotMgr* pager = nullptr;
};

TEST_F(ListViewTest, ItemsAreMadeOnceHiddenWhenTheListShrinksAndReusedByName) {
  EXPECT_FALSE(list->m_ItemPerfab->activeSelf());
  EXPECT_EQ(Shown(5), "0:000,1:001,2:002,3:003,4:004");
  std::vector<engine::GameObject*> made;
  for (auto& h : list->m_usingItems) made.push_back(h.get());
  EXPECT_EQ(Shown(2), "0:000,1:001");
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(made[i]->activeSelf()) << i;
  EXPECT_EQ(Shown(4), "0:000,1:001,2:002,3:003");
  EXPECT_EQ(list->m_usingItems[2].get(), made[2]);
  EXPECT_EQ(list->m_usingItems[3].get(), made[3]);
  EXPECT_TRUE(made[3]->activeSelf());
  EXPECT_EQ(content->transform()->childCount(), 5);
  EXPECT_EQ(Shown(-1), "");  // a negative count does nothing
  EXPECT_EQ(list->m_usingItems.size(), 4u);
  list->InitListViewContent(3, nullptr);  // no callback
  EXPECT_EQ(list->m_usingItems.size(), 3u);
  // At most 999 items, 000..998.
  list->InitListViewContent(1500, nullptr);
  EXPECT_EQ(list->m_usingItems.size(), 999u);
  EXPECT_EQ(list->m_usingItems.back()->name(), "998");
  EXPECT_EQ(list->m_dictItems.size(), 999u);
}

TEST_F(ListViewTest, DotsKeepTheSelectionInTheMiddleWhileThePagesMove) {
  struct Case {
    int pages;
    std::vector<int> dots;  // dot of each page
  };
  const Case cases[] = {
      {10, {0, 1, 2, 2, 2, 2, 2, 2, 3, 4}},
      {5, {0, 1, 2, 3, 4}},
      {6, {0, 1, 2, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    pager->InitListViewContent(c.pages);
    for (int i = 0; i < c.pages; ++i)
      EXPECT_EQ(pager->GetRealIndex(i), c.dots[i]) << c.pages << "/" << i;
    EXPECT_EQ(pager->GetRealIndex(-3), -1);
  }
  pager->InitListViewContent(10);
  Step();
  EXPECT_EQ(Dots(), "00+01-02-03-04-");
  pager->SetSelect(4);
  EXPECT_EQ(Dots(), "00-01-02+03-04-");
  pager->SetSelect(5);  // the middle dot stays; the selection is stored
  EXPECT_EQ(Dots(), "00-01-02+03-04-");
  EXPECT_EQ(pager->currentSelect(), 5);
  pager->SetSelect(9);
  EXPECT_EQ(Dots(), "00-01-02-03-04+");
  // Each frame the dots shrink by 0.125 a step from the selected one, not below 0.4.
  pager->m_MaxLimit = 5;
  Step();
  std::vector<float> scales;
  for (auto& d : pager->m_Dots) scales.push_back(d->transform()->localScale().x);
  EXPECT_EQ(scales, (std::vector<float>{0.5f, 0.625f, 0.75f, 0.875f, 1}));
  pager->m_MaxLimit = 9;
  pager->SetSelect(0);
  Step();
  EXPECT_FLOAT_EQ(pager->m_Dots[4]->transform()->localScale().x, 0.5f);
}

TEST_F(ListViewTest, FewPagesMakeFewDotsAndNoScalingAndNoPagesNoDots) {
  pager->InitListViewContent(3);
  EXPECT_EQ(Dots(), "00+01-02-");
  pager->m_Dots[2]->transform()->set_localScale({2, 2, 2});
  Step();  // 3 pages < 5 - 1: no scaling
  EXPECT_EQ(pager->m_Dots[2]->transform()->localScale().x, 2);
  pager->InitListViewContent(4);
  Step();
  EXPECT_EQ(pager->m_Dots[3]->transform()->localScale().x, 0.625f);
  EXPECT_EQ(root->transform()->Find("dots")->childCount(), 5);  // the template and 4 new dots
  pager->InitListViewContent(0);
  EXPECT_TRUE(pager->m_Dots.empty());
  pager->SetSelect(2);
  EXPECT_EQ(pager->currentSelect(), 0);
  pager->InitListViewContent(-1);  // nothing
  EXPECT_EQ(pager->itemCount(), 0);
}

}  // namespace
}  // namespace widgets
