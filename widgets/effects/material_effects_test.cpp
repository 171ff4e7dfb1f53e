// The material effects: the gradient's vertex colours, the clip rectangles handed to shaders,
// the particle material copy, the blur fade over the stepped clock and the logo shine's sweep.
#include "widgets/effects/material_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/tween.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::Material;
using V4 = Material::Vector4;

class MaterialEffectsTest : public testing_support::EngineTest {
 protected:
  MaterialEffectsTest() : shared(engine::Shaders::Find("UI/Default")) {}
  engine::GameObject* Rect(const char* name, engine::Vector2 size, engine::Vector3 at,
                           engine::Transform* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* r = go->AddComponent<engine::RectTransform>();
    r->sizeDelta = size;
    r->set_localPosition(at);
    return go;
  }
  Material shared;
};

TEST_F(MaterialEffectsTest, TimeGradientSpansTheWholeMeshBottomToTop) {
  engine::GameObject* go = Rect("text", {100, 40}, {});
  go->AddComponent<engine::Image>();
  auto* g = go->AddComponent<TimeGradient>();
  g->bottomColor = {0, 0, 0, 255};
  g->topColor = {255, 100, 10, 255};
  engine::VertexHelper vh;
  // Two "lines": quads at y -20..0 and 0..20 (bottom line first).
  vh.AddVert({0, -20, 0}, {9, 9, 9, 9}, {});
  vh.AddVert({0, 0, 0}, {9, 9, 9, 9}, {});
  vh.AddVert({0, 10, 0}, {9, 9, 9, 9}, {});
  vh.AddVert({0, 20, 0}, {9, 9, 9, 9}, {});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(1, 2, 3);
  g->ModifyMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 6);
  // y -20 → t 0, y 0 → 0.5, y 10 → 0.75, y 20 → 1; channels truncated.
  const engine::Color32 expected[] = {{0, 0, 0, 255},    {127, 50, 5, 255}, {191, 75, 7, 255},
                                      {127, 50, 5, 255}, {191, 75, 7, 255}, {255, 100, 10, 255}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vh.vertex(i).color, expected[i]) << i;
}

TEST_F(MaterialEffectsTest, RectClipWritesTheMasksWorldRectangleToThePropertyBlock) {
  engine::GameObject* maskObj = Rect("mask", {200, 100}, {50, 0, 0});
  maskObj->AddComponent<engine::Mask>();
  engine::GameObject* go = engine::GameObject::Create("mesh");
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->set_sharedMaterial(&shared);
  auto* clip = go->AddComponent<UIRectClip>();
  clip->mask = maskObj->GetComponent<engine::Mask>();
  Step();
  EXPECT_EQ(r->propertyBlock().GetVector("_ClipRect"), (V4{-50, -50, 150, 50}));
  maskObj->transform()->set_localPosition({0, 10, 0});
  Step();
  EXPECT_EQ(r->propertyBlock().GetVector("_ClipRect"), (V4{-100, -40, 100, 60})) << "each frame";
  EXPECT_FALSE(shared.HasProperty("_ClipRect")) << "the material is untouched";
}

TEST_F(MaterialEffectsTest, RTMaterialClipSetsItsAreaOnceAndItsKeywordWhileEnabled) {
  engine::GameObject* canvas = Rect("Canvas", {1280, 720}, {});
  canvas->transform()->set_localScale({0.5f, 0.5f, 1});
  engine::GameObject* area = Rect("area", {200, 100}, {40, 20, 0});
  engine::GameObject* go = Rect("rt", {10, 10}, {});
  go->SetActive(false);
  auto* raw = go->AddComponent<engine::RawImage>();
  Material* m = raw->AdoptMaterial(std::make_unique<Material>(shared));
  auto* clip = go->AddComponent<RTMaterialClip>();
  clip->m_rectTrans = area->GetComponent<engine::RectTransform>();
  clip->m_image = raw;
  go->SetActive(true);
  EXPECT_TRUE(m->IsKeywordEnabled("_NEEDCLIP"));
  EXPECT_FALSE(m->HasProperty("_Area")) << "the area waits for the next frame";
  Step();
  EXPECT_EQ(clip->halfWidth(), 50);
  EXPECT_EQ(clip->halfHeight(), 25);
  EXPECT_EQ(m->GetVector("_Area"), (V4{-10, -5, 90, 45}));
  area->transform()->set_localPosition({0, 0, 0});
  Step();
  EXPECT_EQ(m->GetVector("_Area"), (V4{-10, -5, 90, 45})) << "not followed until enabled again";
  clip->set_enabled(false);
  EXPECT_FALSE(m->IsKeywordEnabled("_NEEDCLIP"));
}

TEST_F(MaterialEffectsTest, RTMaterialClipWithoutACanvasDoesNotStart) {
  engine::GameObject* go = Rect("rt", {10, 10}, {});
  go->SetActive(false);
  auto* raw = go->AddComponent<engine::RawImage>();
  Material* m = raw->AdoptMaterial(std::make_unique<Material>(shared));
  auto* clip = go->AddComponent<RTMaterialClip>();
  clip->m_image = raw;
  go->SetActive(true);
  EXPECT_FALSE(clip->refreshing());
  EXPECT_FALSE(m->IsKeywordEnabled("_NEEDCLIP"));
  EXPECT_EQ(log().Count(engine::LogType::Error, "Canvas"), 1);
}

TEST_F(MaterialEffectsTest, ParticleMaskBoundsGoToTheSharedMaterialsAndCloneMakesAnOwnCopy) {
  engine::GameObject* maskObj = Rect("mask", {100, 60}, {10, 0, 0});
  maskObj->AddComponent<engine::Mask>();
  engine::GameObject* fx = engine::GameObject::Create("fx", maskObj->transform());
  fx->SetActive(false);
  fx->AddComponent<UIParticleAdapterResolution>();
  engine::GameObject* child = engine::GameObject::Create("spark", fx->transform());
  child->AddComponent<engine::ParticleSystem>();
  child->AddComponent<engine::ParticleSystemRenderer>()->set_sharedMaterial(&shared);
  engine::GameObject* bare = engine::GameObject::Create("bare", fx->transform());
  bare->AddComponent<engine::ParticleSystem>();
  bare->AddComponent<engine::ParticleSystemRenderer>();  // no material: skipped
  fx->SetActive(true);
  Step();
  EXPECT_EQ(shared.GetFloat("_MinX"), -40);
  EXPECT_EQ(shared.GetFloat("_MinY"), -30);
  EXPECT_EQ(shared.GetFloat("_MaxX"), 60);
  EXPECT_EQ(shared.GetFloat("_MaxY"), 30);

  const int live = Material::LiveCount();
  engine::GameObject* own = engine::GameObject::Create("own");
  own->SetActive(false);
  auto* r = own->AddComponent<engine::ParticleSystemRenderer>();
  r->set_sharedMaterial(&shared);
  own->AddComponent<CloneNewMaterial>();
  own->SetActive(true);
  EXPECT_NE(r->sharedMaterial(), &shared);
  EXPECT_EQ(r->sharedMaterial()->copiedFrom(), &shared);
  EXPECT_EQ(Material::LiveCount(), live + 1);
  engine::Object::Destroy(own);
  Step();
  Step();
  EXPECT_EQ(Material::LiveCount(), live) << "the copy goes with its renderer";
}

TEST_F(MaterialEffectsTest, BlurFadesInAndOutOverItsDurationOnItsOwnCopy) {
  engine::GameObject* go = Rect("blur", {10, 10}, {});
  go->SetActive(false);
  auto* img = go->AddComponent<engine::Image>();
  img->material = &shared;
  auto* blur = go->AddComponent<QGradBlurAnim>();
  blur->m_SizeFrom = 0;
  blur->m_SizeTo = 4;
  blur->m_Duration = 0.5f;
  go->SetActive(true);
  Material* m = blur->material.get();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, &shared);
  EXPECT_EQ(img->material.get(), m) << "the graphic shows the copy";
  EXPECT_EQ(m->GetColor("_Color"), (V4{0, 0, 0, 0})) << "enabled: from values";
  const V4 to{0.6431373f, 0.6431373f, 0.6431373f, 1};

  blur->FadeIn();
  StepFrames(15, 1.0 / 60);  // a quarter second
  const float k = engine::EaseValue(engine::Ease::OutQuad, 0.5f);
  EXPECT_NEAR(m->GetFloat("_Size"), 4 * k, 1e-4);
  EXPECT_NEAR(m->GetColor("_Color")[0], to[0] * k, 1e-4);
  StepFrames(20, 1.0 / 60);
  EXPECT_FLOAT_EQ(m->GetFloat("_Size"), 4);
  EXPECT_EQ(m->GetColor("_Color"), to);
  blur->FadeOut();
  StepFrames(35, 1.0 / 60);
  EXPECT_FLOAT_EQ(m->GetFloat("_Size"), 0);
  EXPECT_FLOAT_EQ(blur->tweenValue, 0);
}

TEST_F(MaterialEffectsTest, BlurFadeStartedOverARunningOneReplacesIt) {
  engine::GameObject* go = Rect("blur", {10, 10}, {});
  go->SetActive(false);
  go->AddComponent<engine::Image>()->material = &shared;
  auto* blur = go->AddComponent<QGradBlurAnim>();
  blur->m_SizeTo = 1;
  blur->m_Duration = 1;
  go->SetActive(true);
  blur->FadeIn();
  StepFrames(30, 1.0 / 60);
  blur->m_Duration = 0.2f;  // the fade-out ends before the fade-in would have
  blur->FadeOut();
  StepFrames(40, 1.0 / 60);
  EXPECT_FLOAT_EQ(blur->tweenValue, 0) << "the fade-in no longer pulls it back up";
  EXPECT_FLOAT_EQ(blur->material->GetFloat("_Size"), 0);
}

TEST_F(MaterialEffectsTest, LogoShineSweepsWaitsAndShowsItsObjects) {
  struct Case {
    bool newVariant;
    float start, speed;
  };
  for (const Case c : {Case{false, 0.625f, 1.25f}, Case{true, 1, 2}}) {
    engine::GameObject* go = engine::GameObject::Create("logo");
    go->SetActive(false);
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(&shared);
    engine::GameObject* star = engine::GameObject::Create("star");
    LogoShine* shine = c.newVariant
                           ? static_cast<LogoShine*>(go->AddComponent<QNewFlashLogoAnimation>())
                           : go->AddComponent<QFlashLogoAnimation>();
    shine->ShowObjArray = {star};
    shine->ShowObjDelayTime = 0.5f;
    // The frame that shows them already counts towards the time shown.
    shine->HideObjTime = 0.5f;
    go->SetActive(true);
    EXPECT_EQ(shine->material.get(), &shared) << "the material itself";
    EXPECT_FLOAT_EQ(shine->startOffsetX, c.start);
    EXPECT_FLOAT_EQ(shine->speed, c.speed);
    EXPECT_EQ(shared.GetTextureScale("_LightTex"), (engine::Vector2{1, 1}));
    EXPECT_FALSE(star->activeSelf());
    shine->set_enabled(false);  // driven by hand below
    for (int i = 0; i < 2; ++i) shine->Tick(0.25f);
    EXPECT_FLOAT_EQ(shared.GetTextureOffset("_LightTex").x, c.start - 0.5f * c.speed);
    EXPECT_TRUE(star->activeSelf()) << "shown half a second in";
    shine->Tick(0.25f);
    EXPECT_FALSE(star->activeSelf()) << "hidden on the second frame shown";
    EXPECT_EQ(shine->showObjCount, 2);
    shine->Tick(0.25f);  // one second: the sweep ends, the band jumps back
    EXPECT_FLOAT_EQ(shared.GetTextureOffset("_LightTex").x, c.start);
    EXPECT_FALSE(shine->startPlay);
    for (int i = 0; i < 7; ++i) shine->Tick(0.25f);
    EXPECT_FALSE(shine->startPlay) << "still waiting";
    shine->Tick(0.25f);
    EXPECT_TRUE(shine->startPlay) << "two seconds later the next sweep";
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(MaterialEffectsTest, LogoShineWithoutMaterialDisablesItself) {
  auto* shine = engine::GameObject::Create("logo")->AddComponent<QFlashLogoAnimation>();
  EXPECT_FALSE(shine->enabled());
}

}  // namespace
}  // namespace widgets
