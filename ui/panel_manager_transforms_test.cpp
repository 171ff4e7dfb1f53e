#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"

namespace ui {
namespace {

using engine::Vector2;
using engine::Vector3;
using testing_ui::WidgetTest;

class TransformOperationsTest : public WidgetTest {
 protected:
  TransformOperationsTest() {
    Run(R"(
      obj = reg("Transform", "btn"); rect = reg("RectTransform", "btn")
      other = reg("Transform", "tog"); txt = reg("Text", "txt")
      grid = reg("GridLayoutGroup", "grid"); scroll = reg("ScrollRect", "scroll")
      item = reg("ControlLuaBehaviour", "item")
      ibtn = PM.GetPanelComponent(pid, item, "RectTransform", "ibtn")
      function all(...) local t = {...}; for i = 1, #t do t[i] = tostring(t[i]) end
                        return table.concat(t, ",") end
    )");
  }
  engine::RectTransform* rectOf(const std::string& path) {
    return Get<engine::RectTransform>(path);
  }
};

TEST_F(TransformOperationsTest, ObjOperationsOnTheAnchoredPosition) {
  Run(R"(
    PM.SetObjPosition(pid, obj, 10, 20)
    PM.SetObjRelativePosition(pid, obj, 1, 2)
    PM.SetObjPositionByTemplate(pid, obj, other, 5, 5)
    PM.SetObjOffset_X(panel, obj, -3)
    PM.SetObjSize(pid, obj, 40, 30)
    PM.SetObjName(pid, other, "renamed")
  )");
  EXPECT_EQ(rectOf("btn")->anchoredPosition, (Vector2{-3, 22}));
  EXPECT_EQ(rectOf("btn")->sizeDelta, (Vector2{40, 30}));
  EXPECT_EQ(rectOf("renamed")->anchoredPosition, (Vector2{16, 27}));
  EXPECT_EQ(Eval("all(PM.GetObjPositionX(pid, obj), PM.GetObjPositionY(pid, obj))"), "-3,22");
  // Entries of another kind, or missing, change nothing and read 0.
  Run("PM.SetObjPosition(pid, txt, 99, 99); PM.SetObjPosition(-1, obj, 99, 99)");
  EXPECT_EQ(rectOf("btn")->anchoredPosition, (Vector2{-3, 22}));
  EXPECT_EQ(Eval("PM.GetObjPositionX(pid, txt)"), "0");
  Run("PM.SetObjFirstSibling(pid, obj)");
  EXPECT_EQ(At("btn")->transform()->GetSiblingIndex(), 0);
  Run("PM.SetObjLastSibling(pid, obj)");
  EXPECT_EQ(At("btn")->transform()->GetSiblingIndex(), panel->transform()->childCount() - 1);
  Run("PM.SetSiblingIndex(pid, obj, 1)");
  EXPECT_EQ(At("btn")->transform()->GetSiblingIndex(), 1);
}

TEST_F(TransformOperationsTest, RotationsAddUpOrReplace) {
  engine::Transform* t = At("btn")->transform();
  Run("PM.SetObjRotation(pid, obj, 0, 0, 45); PM.SetObjRotation(pid, obj, 0, 0, 45)");
  EXPECT_NEAR(engine::Quaternion::Angle(engine::Quaternion::identity(), t->localRotation()), 90,
              0.01);
  Run("PM.SetObjRotationAbsolute(pid, obj, 0, 0, 45); PM.SetObjRotationAbsolute(pid, obj, 0, 0, "
      "45)");
  EXPECT_NEAR(engine::Quaternion::Angle(engine::Quaternion::identity(), t->localRotation()), 45,
              0.01);
  Run("PM.SetLocalRotation(pid, rect, 0, 0, 30)");
  EXPECT_NEAR(engine::Quaternion::Angle(engine::Quaternion::identity(), t->localRotation()), 30,
              0.01);
}

TEST_F(TransformOperationsTest, RectOperationsAndTheirOutputs) {
  struct Case {
    const char* set;
    const char* get;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"PM.SetLocalScale(pid, rect, 2, 3, 4)", "PM.GetLocalPosition(pid, rect)", "0,0,0"},
      {"PM.SetLocalPosition(pid, rect, 1, 2, 3)", "PM.GetLocalPosition(pid, rect)", "1,2,3"},
      {"PM.SetSizeDelta(pid, rect, 50, 60)", "PM.GetSizeDelta(pid, rect)", "50,60"},
      {"PM.SetAnchoredPosition(pid, rect, 7, 8)", "PM.GetAnchoredPosition(pid, rect)", "7,8"},
      // Pivot in the middle: the corners sit half the size around the position.
      {"PM.SetAnchoredPosition(pid, rect, 0, 0)", "PM.GetOffsetMin(pid, rect)", "-25,-30"},
      {"PM.SetOffsetMax(pid, rect, 35, 40)", "PM.GetOffsetMax(pid, rect)", "35,40"},
      {"PM.SetOffsetMin(pid, rect, -5, 0)", "PM.GetSizeDelta(pid, rect)", "40,40"},
      {"PM.SetSizeDelta(pid, item, ibtn, 11, 12)", "PM.GetSizeDelta(pid, item, ibtn)", "11,12"},
      // Wrong addresses: outputs 0.
      {"PM.SetSizeDelta(pid, txt, 1, 1)", "PM.GetSizeDelta(pid, txt)", "0,0"},
      {"PM.SetSizeDelta(-1, rect, 1, 1)", "PM.GetSizeDelta(pid + 50, rect)", "0,0"},
      {"PM.SetSizeDelta(nil, rect, 1, 1)", "PM.GetOffsetMin(pid, item, 999, rect)", "0,0"},
  };
  for (const Case& c : cases) {
    Run(c.set);
    EXPECT_EQ(Eval(std::string("all(") + c.get + ")"), c.expect) << c.set << " / " << c.get;
  }
  EXPECT_EQ(At("btn")->transform()->localScale(), (Vector3{2, 3, 4}));
  EXPECT_EQ(rectOf("btn")->sizeDelta, (Vector2{40, 40}));
}

// A rectangle is a transform: the transform operations reach an object registered by its
// rectangle, and the rectangle operations one registered by its transform.
TEST_F(TransformOperationsTest, RectanglesAndTransformsAreOneEntryKind) {
  struct Case {
    const char* run;
    const char* get;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"PM.SetObjPosition(pid, rect, 4, 5)", "PM.GetObjPositionX(pid, rect)", "4"},
      {"PM.SetObjSize(pid, rect, 12, 13)", "PM.GetSizeDelta(pid, rect)", "12,13"},
      {"PM.SetObjLastSibling(pid, rect)", "", ""},
      {"PM.SetSizeDelta(pid, obj, 21, 22)", "PM.GetSizeDelta(pid, obj)", "21,22"},
      {"PM.SetAnchoredPosition(pid, obj, 7, 8)", "PM.GetObjPositionY(pid, obj)", "8"},
      {"PM.SetObjPosition(pid, ibtn, 3, 3)", "PM.GetObjPositionX(pid, ibtn)", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    Run(c.run);
    if (*c.expect) EXPECT_EQ(Eval(std::string("all(") + c.get + ")"), c.expect);
  }
  EXPECT_EQ(At("btn")->transform()->GetSiblingIndex(), panel->transform()->childCount() - 1);
  engine::Transform* t = At("btn")->transform();
  Run("PM.SetObjRotationAbsolute(pid, rect, 0, 0, 45)");
  EXPECT_NEAR(engine::Quaternion::Angle(engine::Quaternion::identity(), t->localRotation()), 45,
              0.01);
  Run("PM.SetObjName(pid, rect, 'renamed')");
  EXPECT_EQ(t->gameObject()->name(), "renamed");
}

TEST_F(TransformOperationsTest, UIOperationsOnObjects) {
  Run(R"(
    PM.SetUIPos_Size(pid, txt, 5, 6, 70, 80)
    PM.SetUIScale(pid, txt, 2, 2, 1)
    PM.SetSibling_Index(pid, txt, 0)
  )");
  EXPECT_EQ(rectOf("txt")->anchoredPosition, (Vector2{5, 6}));
  EXPECT_EQ(Eval("all(PM.GetUIPosition(pid, txt))"), "5,6");
  EXPECT_EQ(Eval("all(PM.GetUISize(pid, txt))"), "70,80");  // inside a full-screen panel
  EXPECT_EQ(At("txt")->transform()->localScale(), (Vector3{2, 2, 1}));
  EXPECT_EQ(At("txt")->transform()->GetSiblingIndex(), 0);
  Run("PM.SetUIPosition(pid, txt, 300, 400, false)");
  Vector3 world = At("txt")->transform()->position();
  EXPECT_EQ((Vector2{world.x, world.y}), (Vector2{300, 400}));
  EXPECT_EQ(Eval("all(PM.GetUI3DPosition(pid, txt))"), "300,400," + std::to_string(int(world.z)));
  EXPECT_EQ(Eval("all(PM.GetUIPositionInScreen(pid, txt))"), "300,400");
  Vector3 canvas = panels->Parent()->position();
  EXPECT_EQ(Eval("all(PM.GetUIPositionInCanvas(pid, txt))"),
            std::to_string(int(300 - canvas.x)) + "," + std::to_string(int(400 - canvas.y)));
  Run("PM.SetUIRootScale(pid, 3, 3, 3)");
  EXPECT_EQ(panel->transform()->localScale(), (Vector3{3, 3, 3}));
  // Missing objects: outputs 0.
  EXPECT_EQ(Eval("all(PM.GetUISize(pid, 999))"), "0,0");
  EXPECT_EQ(Eval("all(PM.GetUI3DPosition(-1, txt))"), "0,0,0");
  EXPECT_EQ(Eval("all(PM.GetUIPosition(nil))"), "0,0");
}

TEST_F(TransformOperationsTest, AnchorPresets) {
  struct Case {
    int atype;
    Vector2 min, max, pivot;
  };
  const Vector2 keepMin{0.2f, 0.3f}, keepMax{0.4f, 0.5f}, keepPivot{0.1f, 0.9f};
  const std::vector<Case> cases = {
      {0, {0, 0}, {1, 1}, {0.5f, 0.5f}}, {1, {0, 0}, {0, 1}, {0, 0.5f}},
      {2, {1, 0}, {1, 1}, {1, 0.5f}},    {3, {0, 1}, {1, 1}, {0.5f, 1}},
      {4, {0, 0}, {1, 0}, {0.5f, 0}},    {7, keepMin, keepMax, keepPivot},
      {-1, keepMin, keepMax, keepPivot},
  };
  for (const Case& c : cases) {
    engine::RectTransform* r = rectOf("txt");
    r->anchorMin = keepMin;
    r->anchorMax = keepMax;
    r->pivot = keepPivot;
    r->anchoredPosition = {9, 9};
    Run("PM.SetUIAnchorType(pid, txt, " + std::to_string(c.atype) + ")");
    EXPECT_EQ(r->anchorMin, c.min) << c.atype;
    EXPECT_EQ(r->anchorMax, c.max) << c.atype;
    EXPECT_EQ(r->pivot, c.pivot) << c.atype;
    EXPECT_EQ(r->anchoredPosition, (Vector2{0, 0})) << c.atype;
  }
}

TEST_F(TransformOperationsTest, ScaleWithTheGameViewCamera) {
  struct Case {
    float cameraScale;
    float expect;
  };
  for (const Case& c : std::vector<Case>{{1.6f, 1.3f}, {0.8f, 1}, {1, 1}, {3, 2}}) {
    PanelManager::getCameraScale.Fill([c] { return c.cameraScale; });
    Run("PM.SetUIScaleWithGameView(pid, txt, 1, 1, 1)");
    Vector3 s = At("txt")->transform()->localScale();
    EXPECT_NEAR(s.x, c.expect, 1e-5) << c.cameraScale;
    EXPECT_NEAR(s.z, c.expect, 1e-5) << c.cameraScale;
  }
  PanelManager::getCameraScale.Reset();
  Run("PM.SetUIScaleWithGameView(pid, txt, 5, 5, 5)");
  EXPECT_EQ(log().Count("PanelManager.SetUIScaleWithGameView getCameraScale is null"), 1);
  EXPECT_NEAR(At("txt")->transform()->localScale().x, 2, 1e-5);
}

TEST_F(TransformOperationsTest, PointerPositions) {
  engine::UIInput::mousePosition = {640, 360, 0};
  Vector3 canvas = panels->Parent()->position();
  EXPECT_EQ(Eval("all(PM.GetMousePos())"), "640,360,0");
  EXPECT_EQ(Eval("all(PM.GetUIMousePos())"),
            std::to_string(int(640 - canvas.x)) + "," + std::to_string(int(360 - canvas.y)));
  engine::Object::DestroyImmediate(panels->Parent()->gameObject());
  EXPECT_EQ(Eval("all(PM.GetUIMousePos())"), "-10000,-10000");
  engine::UIInput::mousePosition = {};
}

TEST_F(TransformOperationsTest, GridSpacingCanvasAlphaAndScrollViews) {
  Run("PM.SetGridLayoutGroupSpacing(pid, grid, 4, 6)");
  EXPECT_EQ(Eval("all(PM.GetGridLayoutGroupSpacing(pid, grid))"), "4,6");
  EXPECT_EQ(Eval("all(PM.GetGridLayoutGroupSpacing(pid, txt))"), "0,0");
  Run("gobj = reg('Transform', 'fader'); PM.SetCanvasAlpha(pid, gobj, 0.25)");
  EXPECT_FLOAT_EQ(Get<engine::CanvasGroup>("fader")->alpha, 0.25f);
  Run("PM.SetCanvasAlpha(pid, obj, 0.5)");  // no canvas group there: nothing
  auto* view = Get<engine::ScrollRect>("scroll");
  Run(R"(
    moves = {}
    PM.AddScrollRectChange(pid, scroll, function(x, y) moves[#moves + 1] = "a" .. x .. "/" .. y end)
    PM.AddScrollRectChange(pid, scroll, function(x, y) moves[#moves + 1] = "b" .. x .. "/" .. y end)
  )");
  view->set_normalizedPosition({0.5f, 0.25f});
  EXPECT_EQ(Eval("table.concat(moves, ' ')"), "a0.5/0.25 b0.5/0.25");
  Run("PM.RemoveScrollValueChanged(pid, scroll); moves = {}");
  view->set_normalizedPosition({1, 1});
  EXPECT_EQ(Eval("#moves"), "0");
  view->velocity = {100, 0};
  Run("PM.StopMovement(pid, scroll); PM.SetScrollRectVertical(pid, scroll, false)");
  Run("PM.SetScrollRectHorizontal(pid, scroll, false)");
  EXPECT_EQ(view->velocity, (Vector2{0, 0}));
  EXPECT_FALSE(view->vertical);
  EXPECT_FALSE(view->horizontal);
}

}  // namespace
}  // namespace ui
