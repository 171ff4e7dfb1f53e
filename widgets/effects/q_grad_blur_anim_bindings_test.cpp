// The blur fade from scripts: its variables, its fades over the stepped clock, and a destroyed
// component refused.
#include "widgets/effects/q_grad_blur_anim_bindings.h"

#include <gtest/gtest.h>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/effects/material_effects.h"

namespace widgets {
namespace {

class QGradBlurAnimBindingsTest : public testing_support::EngineTest {
 protected:
  QGradBlurAnimBindingsTest() : m_shared(engine::Shaders::Find("UI/Default")) {
    bridge::Binder b(m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    RegisterQGradBlurAnim(b);
    b.EndModule();
    m_state.Start();
    engine::GameObject* go = engine::GameObject::Create("backdrop");
    go->AddComponent<engine::Image>()->material = &m_shared;
    m_blur = go->AddComponent<QGradBlurAnim>();
    bridge::Push(m_state.L(), m_blur);
    lua_setglobal(m_state.L(), "blur");
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  engine::Material m_shared;
  bridge::LuaState m_state;
  QGradBlurAnim* m_blur = nullptr;
};

TEST_F(QGradBlurAnimBindingsTest, ScriptsSetTheFadeAndRunIt) {
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), R"(
    blur.m_ColorFrom = {0.1, 0.2, 0.3, 0.4}
    blur.m_SizeFrom = 1
    blur.m_SizeTo = 5
    blur.m_Duration = 0.25
    blur:OnEnable()
  )"));
  engine::Material* m = m_blur->material.get();
  EXPECT_EQ(m->GetColor("_Color"), (engine::Material::Vector4{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(m->GetFloat("_Size"), 1);
  EXPECT_EQ(Eval("blur.m_ColorFrom[3]"), "0.30000001192093");
  EXPECT_EQ(Eval("blur.m_ColorTo"), "nil") << "not exposed";
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), "blur:FadeIn()"));
  StepFrames(20);
  EXPECT_FLOAT_EQ(m->GetFloat("_Size"), 5);
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), "blur:FadeOut()"));
  StepFrames(20);
  EXPECT_FLOAT_EQ(m->GetFloat("_Size"), 1);
  EXPECT_EQ(Eval("blur == blur"), "true");
  EXPECT_EQ(Eval("tostring(blur)"), "backdrop (QGradBlurAnim)");

  engine::Object::DestroyImmediate(m_blur->gameObject());
  EXPECT_NE(testing_support::LuaError(m_state, "blur:FadeIn()"), "");
}

}  // namespace
}  // namespace widgets
