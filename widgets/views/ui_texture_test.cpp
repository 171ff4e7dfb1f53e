#include "widgets/views/ui_texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class UITextureTest : public testing_support::EngineTest {
 protected:
  UITextureTest() {
    go = engine::GameObject::Create("tex");
    raw = go->AddComponent<engine::RawImage>();
    tex = go->AddComponent<UITexture>();
  }
  engine::GameObject* go = nullptr;
  engine::RawImage* raw = nullptr;
  UITexture* tex = nullptr;
};

TEST_F(UITextureTest, TexturesComeThroughTheInstalledLoader) {
  int called = 0;
  tex->SetTexture("none", [&] { ++called; });  // no loader: nothing
  EXPECT_EQ(called, 0);
  engine::Texture2D picture(2, 2, "picture");
  std::string asked;
  UITexture::loadTextureRes.Fill([&](const std::string& name,
                                     std::function<void(engine::Texture2D*)> cb,
                                     engine::RawImage* target) {
    asked = name;
    EXPECT_EQ(target, raw);
    cb(name == "missing" ? nullptr : &picture);
  });
  tex->SetTexture("missing", [&] { ++called; });
  EXPECT_EQ(called, 0);
  EXPECT_EQ(raw->texture.get(), nullptr);
  tex->SetTexture("picture", [&] { ++called; });
  EXPECT_EQ(asked, "picture");
  EXPECT_EQ(called, 1);
  EXPECT_EQ(raw->texture.get(), &picture);
}

TEST_F(UITextureTest, GreyAndPropertiesUseAMaterialCopyOfItsOwn) {
  tex->Lerp(0);
  ASSERT_NE(raw->material.get(), nullptr);
  EXPECT_NE(raw->material.get(), engine::Graphic::defaultMaterial());
  EXPECT_EQ(raw->material->GetFloat("_Lerp"), 0);
  EXPECT_FALSE(engine::Graphic::defaultMaterial()->HasProperty("_Lerp")) << "shared one untouched";
  tex->Lerp(1);
  EXPECT_EQ(raw->material->GetFloat("_Lerp"), 1);
  tex->SetGreyColor(1, 0, 0, 1);
  EXPECT_EQ(raw->material->GetColor("_Color"), (engine::Material::Vector4{1, 0, 0, 1}));
  // A float the material does not have is not set.
  tex->SetMaterialAttributeByAttributeName("_Nope", 5);
  EXPECT_FALSE(raw->material->HasProperty("_Nope"));
  tex->SetMaterialAttributeByAttributeName("_Lerp", 0.5f);
  EXPECT_FLOAT_EQ(raw->material->GetFloat("_Lerp"), 0.5f);
}

}  // namespace
}  // namespace widgets
