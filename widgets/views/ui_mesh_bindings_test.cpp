// The scripts' UI mesh helpers over a panel: the id and behaviour forms, the ignored empty names,
// the opaque alpha of the id forms, and the scene object lookup with its warning.
#include "widgets/views/ui_mesh_bindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/binder.h"
#include "engine/mesh_renderer.h"
#include "ui/widget_fixture_test.h"
#include "widgets/ui_widget_components.h"
#include "widgets/views/ui_mesh.h"
#include "widgets/views/ui_mesh_helper.h"

namespace widgets {
namespace {

using engine::Material;

// The helpers over a panel with a mesh "mesh" and a plain widget "tog".
class UIMeshHelperTest : public ui::testing_ui::WidgetTest {
 protected:
  UIMeshHelperTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          engine::GameObject* go = t.Child(root, "mesh");
          go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(
              engine::Graphic::defaultMaterial());
          go->AddComponent<UIMesh>();
        }) {
    UIMesh::LoaderMatTex = [this](const std::string& name, engine::GameObject*,
                                  std::function<void(engine::Texture*)>) { loads.push_back(name); };
    bridge::Binder b(*m_state);
    b.BeginModule("");
    RegisterUIMeshHelper(b);
    RegisterUISceneObjectHelper(b);
    b.EndModule();
    Run(R"(mesh = reg("UIMesh", "mesh"); tog = reg("Toggle", "tog"))");
  }
  ~UIMeshHelperTest() override { UIMesh::LoaderMatTex = nullptr; }
  Material* Mat() { return Get<UIMesh>("mesh")->material(); }

  std::vector<std::string> loads;
};

TEST_F(UIMeshHelperTest, FormsForwardEmptyNamesAreIgnoredAndIdFormsPassOpaqueAlpha) {
  Mat()->SetColor("_Tint", {0, 0, 0, 0.2f});
  Run(R"(
    UIMeshHelper.SetMatFloat(pid, mesh, "_A", 2)
    UIMeshHelper.SetMatFloat(pid, mesh, "", 3)
    UIMeshHelper.SetMatColor(pid, mesh, "_Tint", 1, 0.5, 0.25)
    UIMeshHelper.SetMatColor(panel, mesh, "_Core", 1, 1, 1, 0.5)
    UIMeshHelper.SetMatTexture(pid, mesh, "_MainTex", "")
    UIMeshHelper.SetMatTexture(pid, mesh, "", "x")
    UIMeshHelper.SetMatTexture(pid, mesh, "_MainTex", "logo")
    UIMeshHelper.SetMatFloat(9999, mesh, "_B", 1)
  )");
  EXPECT_EQ(Mat()->GetFloat("_A"), 2);
  EXPECT_FALSE(Mat()->HasProperty("_B")) << "no panel: nothing";
  EXPECT_EQ(Mat()->GetColor("_Tint"), (Material::Vector4{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(Mat()->GetColor("_Core"), (Material::Vector4{1, 1, 1, 0.5f}));
  EXPECT_EQ(loads, std::vector<std::string>{"logo"}) << "only the named texture loads";
  EXPECT_EQ(Eval("tostring(UIMeshHelper.New())"), "UIMeshHelper");
}

TEST_F(UIMeshHelperTest, GetSceneObjectAnswersTheWidgetsObjectOrNone) {
  EXPECT_EQ(Eval("UISceneObjectHelper.GetSceneObject(pid, tog).name"), "tog");
  EXPECT_EQ(Eval("tostring(UISceneObjectHelper.GetSceneObject(9999, tog))"), "nil");
  EXPECT_EQ(log().Count(UISceneObjectHelper::kMissingWarning), 0) << "no panel: no warning";
  EXPECT_EQ(Eval("tostring(UISceneObjectHelper.GetSceneObject(pid, 777))"), "nil");
  EXPECT_EQ(log().Count(UISceneObjectHelper::kMissingWarning), 1);
}

}  // namespace
}  // namespace widgets
