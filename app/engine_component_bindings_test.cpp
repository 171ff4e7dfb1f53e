#include "app/engine_component_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

class EngineComponentBindingsTest : public testing_support::EngineTest {
 protected:
  EngineComponentBindingsTest() {
    bridge::Binder b(m_state);
    b.BeginModule("");
    RegisterEngineObject(b);
    RegisterEngineGameObject(b);
    RegisterEngineComponent(b);
    RegisterEngineBehaviour(b);
    RegisterEngineVector2(b);
    RegisterEngineVector3(b);
    RegisterEngineBoxCollider(b);
    RegisterEngineRaycastHit(b);
    RegisterEnginePhysics(b);
    RegisterEngineUISelectable(b);
    RegisterEngineUIToggle(b);
    RegisterEngineUIScrollRect(b);
    RegisterEnginePointerEventData(b);
    b.EndModule();
    m_state.Start();
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  bridge::LuaState m_state;
};

TEST_F(EngineComponentBindingsTest, ScriptsCastRaysAgainstColliders) {
  for (float y : {0.0f, 4.0f}) {
    engine::GameObject* go = engine::GameObject::Create(y == 0 ? "floor" : "shelf");
    go->set_layer(y == 0 ? 9 : 10);
    go->transform()->set_position({0, y, 0});
    go->AddComponent<engine::BoxCollider>();
  }
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), R"(
    hits = Physics.RaycastAll(Vector3.New(0, 100, 0), Vector3.New(0, -1, 0), 200)
    floorOnly = Physics.RaycastAll(Vector3.New(0, 100, 0), Vector3.New(0, -1, 0), 200, 512)
  )"));
  EXPECT_EQ(Eval("#hits"), "2");
  EXPECT_EQ(Eval("hits[1].collider.gameObject.name .. ':' .. hits[1].point.y"), "shelf:4.5");
  EXPECT_EQ(Eval("hits[2].distance"), "99.5");
  EXPECT_EQ(Eval("#floorOnly .. ':' .. floorOnly[1].collider.gameObject.name"), "1:floor");
  // A collider's box is set from scripts.
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), R"(
    hits[1].collider.size = Vector3.New(1, 3, 1)
    higher = Physics.RaycastAll(Vector3.New(0, 100, 0), Vector3.New(0, -1, 0), 200)[1].point.y
  )"));
  EXPECT_EQ(Eval("higher"), "5.5");
}

TEST_F(EngineComponentBindingsTest, ScriptsReadAndSetWidgetState) {
  engine::GameObject* go = engine::GameObject::Create("options");
  auto* toggle = go->AddComponent<engine::Toggle>();
  auto* scroll = go->AddComponent<engine::ScrollRect>();
  bridge::Push(m_state.L(), toggle);
  lua_setglobal(m_state.L(), "toggle");
  bridge::Push(m_state.L(), scroll);
  lua_setglobal(m_state.L(), "scroll");
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), R"(
    toggle.isOn = true
    toggle.interactable = false
    scroll.normalizedPosition = Vector2.New(0.5, 0.25)
  )"));
  EXPECT_TRUE(toggle->isOn());
  EXPECT_FALSE(toggle->interactable);
  EXPECT_EQ(Eval("toggle:IsInteractable()"), "false");
  EXPECT_EQ(Eval("scroll.normalizedPosition.y"), "0.25");
}

TEST_F(EngineComponentBindingsTest, ScriptsDragAScrollView) {
  engine::GameObject* root = engine::GameObject::Create("Canvas");
  root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
  engine::ScrollRect* view = engine::testing_ui::BuildScrollView(root, "view");
  view->content()->sizeDelta.y = 2000;
  bridge::Push(m_state.L(), view);
  lua_setglobal(m_state.L(), "scroll");
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), R"(
    e = PointerEventData.New()
    scroll:OnBeginDrag(e)
    e.position = Vector2.New(0, 120)
    scroll:OnDrag(e)
    scroll:OnEndDrag(e)
  )"));
  EXPECT_EQ(view->content()->anchoredPosition.y, 120);
  EXPECT_FALSE(view->dragging());
}

}  // namespace
}  // namespace app
