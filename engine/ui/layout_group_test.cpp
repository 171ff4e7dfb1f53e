#include "engine/ui/layout_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

// A group object of the given size with children of the given sizes (pivots in the centre).
class LayoutGroupTest : public testing_support::EngineTest {
 protected:
  template <class G>
  G* Group(Vector2 size, const std::vector<Vector2>& childSizes) {
    GameObject* go = GameObject::Create("group");
    go->AddComponent<RectTransform>()->sizeDelta = size;
    for (std::size_t i = 0; i < childSizes.size(); ++i) {
      GameObject* child = GameObject::Create("c" + std::to_string(i));
      child->transform()->SetParent(go->transform(), false);
      auto* rect = child->AddComponent<RectTransform>();
      rect->sizeDelta = childSizes[i];
      m_children.push_back(rect);
    }
    return go->AddComponent<G>();
  }
  std::vector<Vector2> Positions() const {
    std::vector<Vector2> out;
    for (RectTransform* r : m_children) out.push_back(r->anchoredPosition);
    return out;
  }
  std::vector<RectTransform*> m_children;
};

TEST_F(LayoutGroupTest, GridPlacesCellsByCornerAxisConstraintAndAlignment) {
  struct Case {
    const char* name;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    GridLayoutGroup::Constraint constraint;
    int constraintCount;
    TextAnchor alignment;
    std::vector<Vector2> expected;
  };
  using C = GridLayoutGroup::Corner;
  using A = GridLayoutGroup::Axis;
  using K = GridLayoutGroup::Constraint;
  // 300 x 300, cells 100 x 50, spacing (10, 5), padding left 5 and top 7, five children: two
  // columns fit, so three rows are used.
  const Case cases[] = {
      {"flexible, upper left",
       C::UpperLeft,
       A::Horizontal,
       K::Flexible,
       0,
       TextAnchor::UpperLeft,
       {{55, -32}, {165, -32}, {55, -87}, {165, -87}, {55, -142}}},
      {"upper right corner, centred",
       C::UpperRight,
       A::Horizontal,
       K::Flexible,
       0,
       TextAnchor::MiddleCenter,
       {{207.5f, -98.5f}, {97.5f, -98.5f}, {207.5f, -153.5f}, {97.5f, -153.5f}, {207.5f, -208.5f}}},
      {"lower left corner",
       C::LowerLeft,
       A::Horizontal,
       K::Flexible,
       0,
       TextAnchor::UpperLeft,
       {{55, -142}, {165, -142}, {55, -87}, {165, -87}, {55, -32}}},
      {"three fixed columns, vertical axis",
       C::UpperLeft,
       A::Vertical,
       K::FixedColumnCount,
       3,
       TextAnchor::UpperLeft,
       {{55, -32}, {55, -87}, {165, -32}, {165, -87}, {275, -32}}},
      {"one fixed row",
       C::UpperLeft,
       A::Horizontal,
       K::FixedRowCount,
       1,
       TextAnchor::UpperLeft,
       {{55, -32}, {165, -32}, {275, -32}, {385, -32}, {495, -32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_children.clear();
    auto* grid = Group<GridLayoutGroup>({300, 300}, std::vector<Vector2>(5, Vector2{1, 1}));
    grid->cellSize = {100, 50};
    grid->gridSpacing = {10, 5};
    grid->padding = {5, 0, 7, 0};
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    grid->constraint = c.constraint;
    grid->constraintCount = c.constraintCount;
    grid->childAlignment = c.alignment;
    grid->SetLayout();
    EXPECT_EQ(Positions(), c.expected);
    for (RectTransform* r : m_children) {
      EXPECT_EQ(r->sizeDelta, (Vector2{100, 50}));
      EXPECT_EQ(r->anchorMin, (Vector2{0, 1}));
      EXPECT_EQ(r->anchorMax, (Vector2{0, 1}));
    }
  }
}

TEST_F(LayoutGroupTest, GridSizesFollowTheConstraintAndInactiveChildrenTakeNoCell) {
  auto* grid = Group<GridLayoutGroup>({300, 300}, std::vector<Vector2>(6, Vector2{1, 1}));
  grid->cellSize = {100, 50};
  grid->gridSpacing = {10, 5};
  grid->padding = {5, 0, 7, 0};
  m_children[5]->gameObject()->SetActive(false);
  // Flexible: one column at least, ceil(sqrt(5)) = 3 preferred; rows at the width (2 columns).
  EXPECT_FLOAT_EQ(grid->minSize(0), 5 + 110 * 1 - 10);
  EXPECT_FLOAT_EQ(grid->preferredSize(0), 5 + 110 * 3 - 10);
  EXPECT_FLOAT_EQ(grid->minSize(1), 7 + 55 * 3 - 5);
  grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
  grid->constraintCount = 2;  // ceil(5 / 2 - 0.001) = 3 columns
  EXPECT_FLOAT_EQ(grid->minSize(0), 5 + 110 * 3 - 10);
  EXPECT_FLOAT_EQ(grid->minSize(1), 7 + 55 * 2 - 5);
  grid->constraint = GridLayoutGroup::Constraint::Flexible;
  m_children[5]->anchoredPosition = {-1, -1};
  grid->SetLayout();
  EXPECT_EQ(m_children[4]->anchoredPosition, (Vector2{55, -142}));
  EXPECT_EQ(m_children[5]->anchoredPosition, (Vector2{-1, -1}));
  // The frame lays a new arrival out after the updates.
  m_children[5]->gameObject()->SetActive(true);
  Step();
  EXPECT_EQ(m_children[5]->anchoredPosition, (Vector2{165, -142}));
}

TEST_F(LayoutGroupTest, RowsAndColumnsAlignExpandAndControlTheirChildren) {
  struct Case {
    const char* name;
    bool vertical;
    bool expand;
    bool control;
    std::vector<Vector2> positions;
    std::vector<Vector2> sizes;
  };
  // Rows: 400 x 100, padding left 10 and top 5, spacing 10, children 50 x 20 and 80 x 30,
  // centred. Columns: 200 x 320, no padding.
  const Case cases[] = {
      {"row, own sizes", false, false, false, {{160, -52.5f}, {235, -52.5f}}, {{50, 20}, {80, 30}}},
      {"row, expanded",
       false,
       true,
       false,
       {{97.5f, -52.5f}, {297.5f, -52.5f}},
       {{50, 20}, {80, 30}}},
      {"column, controlled and expanded",
       true,
       true,
       true,
       {{100, -50}, {100, -160}, {100, -270}},
       {{200, 100}, {200, 100}, {200, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_children.clear();
    HorizontalOrVerticalLayoutGroup* group;
    if (c.vertical) {
      group = Group<VerticalLayoutGroup>({200, 320}, {{10, 10}, {10, 10}, {10, 10}});
    } else {
      group = Group<HorizontalLayoutGroup>({400, 100}, {{50, 20}, {80, 30}});
      group->padding = {10, 0, 5, 0};
      group->childAlignment = TextAnchor::MiddleCenter;
    }
    group->spacing = 10;
    group->childForceExpandWidth = group->childForceExpandHeight = c.expand;
    group->childControlWidth = group->childControlHeight = c.control;
    group->SetLayout();
    EXPECT_EQ(Positions(), c.positions);
    std::vector<Vector2> sizes;
    for (RectTransform* r : m_children) sizes.push_back(r->sizeDelta);
    EXPECT_EQ(sizes, c.sizes);
  }
}

}  // namespace
}  // namespace engine
