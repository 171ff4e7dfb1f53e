// The texture view's material copies and loads, and the particle view's guard, copies and stop
// callbacks, over the stepped clock; nothing of either runs or stays once it is destroyed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/particle_system.h"
#include "engine/skeleton.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"
#include "widgets/views/ui_particle.h"
#include "widgets/views/ui_spine.h"
#include "widgets/views/ui_texture.h"

namespace widgets {
namespace {

// A texture view on a raw image showing "UI/Default"; its loader keeps the last request to answer
// it later.
class UITextureViewTest : public testing_support::EngineTest {
 protected:
  UITextureViewTest() {
    go = engine::GameObject::Create("tex");
    raw = go->AddComponent<engine::RawImage>();
    view = go->AddComponent<UITexture>();
    UITexture::loadTextureRes.Fill([this](const std::string& name,
                                          std::function<void(engine::Texture2D*)> done,
                                          engine::RawImage* img) {
      asked.push_back(name);
      target = img;
      answer = std::move(done);
    });
    first = std::make_unique<engine::Texture2D>(2, 2);
    second = std::make_unique<engine::Texture2D>(2, 2);
  }
  engine::GameObject* go = nullptr;
  engine::RawImage* raw = nullptr;
  UITexture* view = nullptr;
  std::vector<std::string> asked;
  engine::RawImage* target = nullptr;
  std::function<void(engine::Texture2D*)> answer;
  std::unique_ptr<engine::Texture2D> first, second;
};

TEST_F(UITextureViewTest, LoadsShowTheTextureAndCallBackOnlyWhenOneCame) {
  int done = 0;
  view->SetTexture("a", [&] { ++done; });
  ASSERT_EQ(asked, std::vector<std::string>{"a"});
  EXPECT_EQ(target, raw);
  answer(first.get());
  EXPECT_EQ(raw->texture.get(), first.get());
  EXPECT_EQ(done, 1);
  view->SetTexture("broken", [&] { ++done; });
  answer(nullptr);  // the loader's failure
  EXPECT_EQ(raw->texture.get(), first.get()) << "the previous texture stays";
  EXPECT_EQ(done, 1);

  // A render texture is shown directly, by either operation.
  view->ShowTexture(second.get());
  EXPECT_EQ(raw->texture.get(), second.get());
  view->SetMaterialTexture(first.get());
  EXPECT_EQ(raw->texture.get(), first.get());

  // An answer after the view is gone changes nothing and calls nothing.
  view->SetTexture("late", [&] { ++done; });
  engine::Object::DestroyImmediate(view);
  EXPECT_EQ(raw->texture.get(), nullptr) << "the view clears its image when it goes";
  answer(second.get());
  EXPECT_EQ(raw->texture.get(), nullptr);
  EXPECT_EQ(done, 1);
}

TEST_F(UITextureViewTest, EachLerpIsAFreshCopyAndTheOldOneIsFreed) {
  std::vector<engine::Handle<engine::Material>> copies;
  for (float v : {0.0f, 1.0f, 0.25f}) {
    view->Lerp(v);
    EXPECT_EQ(raw->material->GetFloat("_Lerp"), v);
    copies.emplace_back(raw->material.get());
  }
  EXPECT_FALSE(copies[0]) << "the copy replaced is freed";
  EXPECT_FALSE(copies[1]);
  ASSERT_TRUE(copies[2]);
  for (int i = 0; i < 1000; ++i) {
    view->Lerp(static_cast<float>(i % 2));
    copies.emplace_back(raw->material.get());
  }
  view->SetTextureMaterial("unused");
  EXPECT_EQ(raw->material->GetFloat("_Lerp"), 1) << "a copy of the current one";
  int live = 0;
  for (const auto& copy : copies) live += copy ? 1 : 0;
  EXPECT_EQ(live, 0) << "only the copy shown lives";

  view->SetGreyColor(0.5f, 0.25f, 1, 1);
  EXPECT_EQ(raw->material->GetColor("_Color")[1], 0.25f);
  view->SetMaterialAttributeByAttributeName("_Color", 3);  // declared by the shader
  EXPECT_TRUE(raw->material->HasProperty("_Color"));
  view->SetMaterialAttributeByAttributeName("_Nope", 3);
  EXPECT_FALSE(raw->material->HasProperty("_Nope"));
  engine::Handle<engine::Material> last(raw->material.get());
  engine::Object::DestroyImmediate(go);
  StepFrames(2);
  EXPECT_FALSE(last);
}

TEST_F(UITextureViewTest, TheSoftwareDrawingShowsTheGreyBlend) {
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) first->SetPixel(x, y, {200, 100, 50, 255});
  view->ShowTexture(first.get());
  // Grey of (200, 100, 50): 0.299 x 200 + 0.587 x 100 + 0.114 x 50 = 124.2.
  struct Case {
    float lerp;
    engine::Color32 pixel;
  };
  for (const Case& c : {Case{1, {200, 100, 50, 255}}, Case{0, {124, 124, 124, 255}},
                        Case{0.5f, {162, 112, 87, 255}}}) {
    view->Lerp(c.lerp);
    std::unique_ptr<engine::Texture2D> pic = engine::UIRenderer::Render(4, 4);
    EXPECT_EQ(pic->GetPixel(1, 1), c.pixel) << c.lerp;
  }
}

// The views of a panel made and destroyed a thousand times leave no material behind.
TEST_F(UITextureViewTest, AThousandViewsComeAndGoWithoutLeavingMaterials) {
  std::vector<engine::Handle<engine::Material>> made;
  for (int i = 0; i < 1000; ++i) {
    engine::GameObject* panel = engine::GameObject::Create("panel");
    engine::GameObject* skin = engine::GameObject::Create("skeleton", panel->transform());
    skin->AddComponent<engine::SkeletonGraphic>();
    auto* spine = skin->AddComponent<UISpine>();
    engine::GameObject* pic = engine::GameObject::Create("texture", panel->transform());
    auto* image = pic->AddComponent<engine::RawImage>();
    auto* tex = pic->AddComponent<UITexture>();
    spine->SetGray(true);
    spine->SetGray(false);
    made.emplace_back(spine->grayMaterial());
    tex->Lerp(0);
    made.emplace_back(image->material.get());
    tex->Lerp(1);
    tex->SetTextureMaterial("");
    made.emplace_back(image->material.get());
    engine::Object::Destroy(panel);
    Step();
  }
  StepFrames(2);
  int live = 0;
  for (const auto& m : made) live += m ? 1 : 0;
  EXPECT_EQ(live, 0);
}

// A particle view whose loader answers at once with an effect template holding a particle system
// that stops with a callback.
class UIParticleViewTest : public testing_support::EngineTest {
 protected:
  UIParticleViewTest() {
    effect = engine::GameObject::Create("spark");
    effect->AddComponent<engine::RectTransform>();
    auto* ps = effect->AddComponent<engine::ParticleSystem>();
    ps->set_duration(0.5f);
    ps->burstCount = 2;
    ps->startLifetime = 0.25f;
    ps->stopAction = engine::ParticleSystemStopAction::Callback;
    effect->SetActive(false);
    UIParticle::loadParticleRes.Fill([this](const std::string& name,
                                            UIParticle::ParticleLoaded done,
                                            engine::GameObject* owner) {
      asked.push_back(name);
      owners.push_back(owner);
      done(name == "missing" ? nullptr : effect);
    });
    go = engine::GameObject::Create("fx");
    go->AddComponent<engine::RectTransform>();
    view = go->AddComponent<UIParticle>();
  }
  engine::GameObject* effect = nullptr;
  engine::GameObject* go = nullptr;
  UIParticle* view = nullptr;
  std::vector<std::string> asked;
  std::vector<engine::GameObject*> owners;
};

TEST_F(UIParticleViewTest, TheGuardDecidesWhetherAnythingLoads) {
  struct Case {
    bool filled;
    int value;
    size_t loads;
    int warnings;
  };
  const std::vector<Case> cases = {{true, 0, 0, 0}, {false, 0, 1, 1}, {true, 50, 1, 0}};
  for (const Case& c : cases) {
    asked.clear();
    if (c.filled)
      UIParticle::getParticleManagerFakeNum.Fill([v = c.value] { return v; });
    else
      UIParticle::getParticleManagerFakeNum.Reset();
    testing_support::LogCapture log;
    int stops = 0;
    view->SetParticle("spark", [&] { ++stops; });
    EXPECT_EQ(asked.size(), c.loads) << c.filled << c.value;
    EXPECT_EQ(log.Count("UIParticle.SetParticle getParticleManagerFakeNum is null"), c.warnings);
  }
  EXPECT_EQ(owners, std::vector<engine::GameObject*>(owners.size(), nullptr)) << "no owner";
}

TEST_F(UIParticleViewTest, EveryLoadAddsACopyOnlyTheNewestIsAddressedAndStopsCallBack) {
  UIParticle::getParticleManagerFakeNum.Fill([] { return 50; });
  int stops = 0;
  view->SetParticle("spark", nullptr);
  engine::GameObject* one = view->effect();
  view->SetParticle("spark", [&] { ++stops; });
  engine::GameObject* two = view->effect();
  ASSERT_TRUE(one && two);
  EXPECT_NE(one, two);
  EXPECT_EQ(go->transform()->childCount(), 2);
  EXPECT_TRUE(two->activeSelf());
  EXPECT_EQ(one->GetComponent<UIParticleCallback>(), nullptr) << "no callback asked";
  view->SetScale({2, 2, 2});
  view->SetPosition({5, 0, 0});
  EXPECT_EQ(two->transform()->localScale().x, 2);
  EXPECT_EQ(one->transform()->localScale().x, 1);
  view->Play();
  EXPECT_TRUE(two->GetComponent<engine::ParticleSystem>()->isPlaying());
  EXPECT_FALSE(one->GetComponent<engine::ParticleSystem>()->isPlaying());
  StepFrames(40);
  EXPECT_EQ(stops, 1);
  view->Play();
  StepFrames(40);
  EXPECT_EQ(stops, 2) << "each time it stops";

  testing_support::LogCapture log;
  view->SetParticle("missing", nullptr);
  EXPECT_EQ(log.Count("p_particle is null!!!"), 1);
  EXPECT_EQ(view->effect(), two);
}

}  // namespace
}  // namespace widgets
