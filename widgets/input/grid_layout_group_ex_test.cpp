#include "widgets/input/grid_layout_group_ex.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::Vector2;

class GridLayoutGroupExTest : public testing_support::EngineTest {
 protected:
  GridLayoutGroupExTest() {
    engine::GameObject* go = engine::GameObject::Create("grid");
    go->AddComponent<engine::RectTransform>()->sizeDelta = {200, 200};
    for (const char* name : {"A", "B", "C"}) {
      engine::GameObject* child = engine::GameObject::Create(name);
      child->transform()->SetParent(go->transform(), false);
      child->AddComponent<engine::RectTransform>();
      m_children.push_back(child->GetComponent<engine::RectTransform>());
    }
    m_grid = go->AddComponent<GridLayoutGroupEx>();
    m_grid->cellSize = {100, 100};
  }
  std::vector<Vector2> Positions() const {
    std::vector<Vector2> out;
    for (engine::RectTransform* r : m_children) out.push_back(r->anchoredPosition);
    return out;
  }
  GridLayoutGroupEx* m_grid;
  std::vector<engine::RectTransform*> m_children;
};

TEST_F(GridLayoutGroupExTest, ReverseOrderGivesTheStandardCellsToTheChildrenFromTheLast) {
  struct Case {
    bool reverse;
    engine::GridLayoutGroup::Corner corner;
    std::vector<Vector2> expected;  // A, B, C
  };
  using C = engine::GridLayoutGroup::Corner;
  const Case cases[] = {
      {false, C::UpperLeft, {{50, -50}, {150, -50}, {50, -150}}},
      {true, C::UpperLeft, {{50, -150}, {150, -50}, {50, -50}}},
      {true, C::LowerRight, {{150, -50}, {50, -150}, {150, -150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reverse << " " << static_cast<int>(c.corner));
    m_grid->set_reverseorder(c.reverse);
    m_grid->startCorner = c.corner;
    m_grid->SetLayout();
    EXPECT_EQ(Positions(), c.expected);
  }
}

TEST_F(GridLayoutGroupExTest, TemplateDataAndCopiesKeepTheSettings) {
  m_grid->ReadTemplateData(nlohmann::json::parse(
      R"({"m_ReverseOrder": true, "m_CellSize": [40, 30], "m_Spacing": [2, 3],
          "m_StartCorner": 1, "m_StartAxis": 1, "m_Constraint": 1, "m_ConstraintCount": 4})"));
  EXPECT_TRUE(m_grid->reverseorder());
  EXPECT_EQ(m_grid->cellSize, (Vector2{40, 30}));
  EXPECT_EQ(m_grid->gridSpacing, (Vector2{2, 3}));
  EXPECT_EQ(m_grid->startCorner, engine::GridLayoutGroup::Corner::UpperRight);
  EXPECT_EQ(m_grid->startAxis, engine::GridLayoutGroup::Axis::Vertical);
  EXPECT_EQ(m_grid->constraint, engine::GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(m_grid->constraintCount, 4);
  engine::GameObject* copy = engine::Object::Instantiate(m_grid->gameObject());
  auto* copied = copy->GetComponent<GridLayoutGroupEx>();
  EXPECT_TRUE(copied->reverseOrder());
  EXPECT_EQ(copied->constraintCount, 4);
}

}  // namespace
}  // namespace widgets
