// The render-object budget: a panel holding every mesh, material and camera effect, opened,
// used (its camera renders, its blur fades, frames run) and closed a thousand times, leaves no
// material, render texture or mesh behind.
#include <gtest/gtest.h>

#include <memory>

#include "app/spy_manager.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/renderer.h"
#include "testing/live_render_objects.h"
#include "ui/panel_fixture_test.h"
#include "widgets/effects/image_mirror.h"
#include "widgets/effects/material_effects.h"
#include "widgets/effects/post_effects.h"
#include "widgets/ui_widget_components.h"
#include "widgets/views/ui_mesh.h"

namespace widgets {
namespace {

using engine::GameObject;

class EffectsBudgetTest : public ui::testing_ui::UITest {
 protected:
  EffectsBudgetTest() : m_shared(engine::Shaders::Find("UI/Default")), m_target(64, 64, 0) {
    RegisterUIWidgetComponents();
    PostEffectHooks::screenEffect.Fill([] { return true; });
    app::SpyManager::GetInstance()->spyDic.emplace();
    UIMesh::LoaderMatTex = [this](const std::string&, GameObject*,
                                  std::function<void(engine::Texture*)> done) { done(&m_texture); };
    BuildTemplate(AddPanel("p_FxPanel"));
  }
  ~EffectsBudgetTest() override {
    UIMesh::LoaderMatTex = nullptr;
    app::SpyManager::GetInstance()->spyDic.reset();
  }

  GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->AddComponent<engine::RectTransform>()->sizeDelta = {40, 20};
    return go;
  }
  engine::Renderer* Mesh(GameObject* go) {
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(&m_shared);
    return r;
  }

  void BuildTemplate(GameObject* root) {
    GameObject* mesh = Child(root, "mesh");
    Mesh(mesh);
    mesh->AddComponent<engine::Animator>();
    mesh->AddComponent<UIMesh>();
    GameObject* clip = Child(root, "clip");
    clip->AddComponent<UIMeshClip>();
    Mesh(Child(clip, "inner"));
    Child(root, "mirror")->AddComponent<engine::Image>();
    root->transform()->Find("mirror")->gameObject()->AddComponent<ImageMirror>();
    Child(root, "circle")->AddComponent<CircleImage>();
    GameObject* grad = Child(root, "gradient");
    grad->AddComponent<engine::Text>()->text = "12:00";
    grad->AddComponent<TimeGradient>();
    GameObject* maskObj = Child(root, "mask");
    auto* mask = maskObj->AddComponent<engine::Mask>();
    GameObject* rectClip = Child(maskObj, "rectclip");
    Mesh(rectClip);
    rectClip->AddComponent<UIRectClip>()->mask = mask;
    GameObject* rt = Child(root, "rtclip");
    auto* raw = rt->AddComponent<engine::RawImage>();
    raw->AdoptMaterial(std::make_unique<engine::Material>(m_shared));
    auto* rtc = rt->AddComponent<RTMaterialClip>();
    rtc->m_image = raw;
    rtc->m_rectTrans = rt->GetComponent<engine::RectTransform>();
    GameObject* fx = Child(maskObj, "particles");
    fx->AddComponent<UIParticleAdapterResolution>();
    GameObject* spark = Child(fx, "spark");
    spark->AddComponent<engine::ParticleSystem>();
    spark->AddComponent<engine::ParticleSystemRenderer>()->set_sharedMaterial(&m_shared);
    spark->AddComponent<CloneNewMaterial>();
    GameObject* blur = Child(root, "blur");
    blur->AddComponent<engine::Image>()->material = &m_shared;
    Mesh(blur);
    auto* q = blur->AddComponent<QGradBlurAnim>();
    q->m_Duration = 0.05f;
    q->m_SizeTo = 3;
    GameObject* logo = Child(root, "logo");
    logo->AddComponent<engine::Image>()->material = &m_shared;
    logo->AddComponent<QFlashLogoAnimation>();
    GameObject* backdrop = Child(root, "backdrop");
    auto* backdropImage = backdrop->AddComponent<engine::RawImage>();
    GameObject* cam = Child(root, "cam");
    cam->AddComponent<engine::Camera>()->targetTexture = &m_target;
    cam->AddComponent<BloomMobile>();
    cam->AddComponent<DepthOfFieldMobile>();
    cam->AddComponent<FXAAEffect>();
    cam->AddComponent<GaussianBlur>()->rImg = backdropImage;
  }

  // One visit: open, use, close.
  void Visit() {
    const int pid = Open("p_FxPanel");
    ui::LuaBehaviour* panel = ui::PanelManager::GetLuaBehaviourByID(pid);
    ASSERT_NE(panel, nullptr);
    engine::Transform* root = panel->transform();
    root->Find("mesh")->gameObject()->GetComponent<UIMesh>()->SetMatTexture("_MainTex", "logo");
    root->Find("blur")->gameObject()->GetComponent<QGradBlurAnim>()->FadeIn();
    auto* cam = root->Find("cam")->gameObject()->GetComponent<engine::Camera>();
    cam->Render();
    cam->Render();
    engine::VertexHelper vh;
    root->Find("mirror")->gameObject()->GetComponent<engine::Image>()->BuildMesh(vh);
    StepFrames(3);
    panels->DestroyPanel("p_FxPanel");
    StepFrames(2);
  }

  engine::Material m_shared;
  engine::RenderTexture m_target;
  engine::Texture2D m_texture{2, 2};
};

TEST_F(EffectsBudgetTest, AThousandVisitsLeaveNoRenderObjectBehind) {
  Visit();  // the first visit makes what lives for the process (pooled lists, loaders)
  const auto before = testing_support::LiveRenderObjects::Now();
  for (int i = 0; i < 1000; ++i) Visit();
  StepFrames(2);
  EXPECT_EQ(testing_support::LiveRenderObjects::Now(), before);
}

TEST_F(EffectsBudgetTest, AnOpenPanelHoldsItsCopiesAndTextures) {
  const auto before = testing_support::LiveRenderObjects::Now();
  const int pid = Open("p_FxPanel");
  ASSERT_GE(pid, 0);
  const auto open = testing_support::LiveRenderObjects::Now();
  // The counter sees what the panel holds: its own material copies and the depth of field's
  // three work textures.
  EXPECT_GT(open.materials, before.materials);
  EXPECT_EQ(open.temporaries, before.temporaries + 3);
  panels->DestroyPanel("p_FxPanel");
  StepFrames(2);
  EXPECT_EQ(testing_support::LiveRenderObjects::Now(), before);
}

}  // namespace
}  // namespace widgets
