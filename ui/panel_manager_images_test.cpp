#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/graphics.h"
#include "engine/package_format.h"
#include "engine/sprite_atlas.h"
#include "engine/ui/ui_components.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"
#include "ui/atlas_manager.h"
#include "ui/load_web_image_mgr.h"
#include "ui/ui_icon.h"
#include "ui/widget_fixture_test.h"

namespace ui {
namespace {

using testing_ui::WidgetTest;

std::unique_ptr<engine::Texture2D> Solid(const std::string& name, engine::Color32 c, int w = 4,
                                         int h = 4) {
  auto t = std::make_unique<engine::Texture2D>(w, h, name);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
  return t;
}

// A panel with an image over a texture of a common atlas, a raw image with an atlas icon and one
// with a web icon; icon textures and atlas sprites in the package.
class ImageOperationsTest : public WidgetTest {
 protected:
  ImageOperationsTest()
      : WidgetTest([](WidgetTest&, engine::GameObject* root) {
          Widget<engine::Image>(root, "img");
          engine::GameObject* icon = Child(root, "icon");
          icon->AddComponent<engine::RawImage>();
          icon->AddComponent<UIIcon>();
          engine::GameObject* twin = Child(root, "twin");
          twin->AddComponent<engine::RawImage>();
          twin->AddComponent<UIIcon>();
          engine::GameObject* web = Child(root, "web");
          web->AddComponent<engine::RawImage>();
          web->AddComponent<UIIcon>()->mGroup = UIIcon::kWebTextureGroup;
          Widget<engine::RawImage>(root, "raw");
        }) {
    AtlasManager::ResetForTesting();
    RenderTextureAtlas::ResetForTesting();
    auto config = std::make_shared<AtlasManager::AtlasGroupConfig>();
    auto group = std::make_shared<AtlasManager::AtlasGroup>();
    group->key = "common";
    group->level.push_back(
        std::make_shared<AtlasManager::AtlasLevel>(AtlasManager::AtlasLevel{0, 100, 100, 32, 32}));
    config->atlas_groups.push_back(group);
    AtlasManager::Instance()->SetConfig(config);

    // The image shows "old" of the atlas texture "ui-main-x-y-bundle".
    m_atlasTex = Solid("ui-main-x-y-bundle", {255, 255, 255, 255}, 64, 64);
    m_old = engine::Sprite::Create(m_atlasTex.get(), {0, 0, 8, 8}, 0.5f, 0.5f, "old");
    Get<engine::Image>("img")->sprite = m_old.get();
    // The sprite atlases "bundle" (a, b) and "other" (b) in the package.
    m_otherTex = Solid("ui-main-x-y-other", {255, 255, 255, 255}, 64, 64);
    m_otherOld = engine::Sprite::Create(m_otherTex.get(), {0, 0, 8, 8}, 0.5f, 0.5f, "old");
    auto bundle = std::make_unique<engine::SpriteAtlas>("bundle", "bundle");
    for (const char* name : {"a", "b"})
      bundle->AddSprite(engine::Sprite::Create(m_atlasTex.get(), {0, 0, 16, 24}, 0.5f, 0.5f, name));
    m_loader->AddPlain("Assets/Arts/ui/atlas/bundle", "ui/atlas", std::move(bundle));
    auto other = std::make_unique<engine::SpriteAtlas>("other", "other");
    other->AddSprite(engine::Sprite::Create(m_otherTex.get(), {0, 0, 4, 4}, 0.5f, 0.5f, "b"));
    m_loader->AddPlain("Assets/Arts/ui/atlas/other", "ui/other", std::move(other));
    m_loader->AddPlain("Assets/Arts/ui/icon/gold", "ui/icon", Solid("gold", {255, 200, 0, 255}));
    m_loader->AddPlain("Assets/Arts/ui/icon/gem", "ui/icon", Solid("gem", {0, 200, 255, 255}));
    Run(R"(
      img = reg("Image", "img"); icon = reg("UIIcon", "icon"); web = reg("UIIcon", "web")
      twin = reg("UIIcon", "twin")
      raw = reg("RawImage", "raw"); txt = reg("Text", "txt")
    )");
  }
  ~ImageOperationsTest() override {
    engine::Shaders::SetPresentForTesting("Custom/grayShader", true);
  }
  engine::Image* image() { return Get<engine::Image>("img"); }
  UIIcon* icon() { return Get<UIIcon>("icon"); }

  std::unique_ptr<engine::Texture2D> m_atlasTex;
  std::unique_ptr<engine::Sprite> m_old;
  std::unique_ptr<engine::Texture2D> m_otherTex;
  std::unique_ptr<engine::Sprite> m_otherOld;
};

TEST_F(ImageOperationsTest, ALateSpriteNeverReplacesANewerOne) {
  m_loader->autoComplete = false;
  Run("PM.SetImageValue(pid, img, 'a')");
  EXPECT_FALSE(image()->enabled()) << "hidden until its sprite comes";
  // Meanwhile the image shows a sprite of the other atlas and asks for "b" of it.
  image()->sprite = m_otherOld.get();
  Run("PM.SetImageValue(pid, img, 'b')");
  // "b" arrives first, then the older "a".
  ASSERT_TRUE(StepFramesUntil([&] { return m_loader->PendingCount() == 2; }, 10));
  m_loader->CompletePending("Assets/Arts/ui/atlas/other");
  m_loader->CompletePending("Assets/Arts/ui/atlas/bundle");
  StepFrames(2);
  ASSERT_NE(image()->sprite.get(), nullptr);
  EXPECT_EQ(image()->sprite->name(), "b");
  EXPECT_EQ(image()->sprite->texture(), m_otherTex.get());
  EXPECT_TRUE(image()->enabled());
}

// The sprite comes from the atlas the image's texture names (its fifth '-' part); a missing
// atlas or sprite keeps what the image showed and says which.
TEST_F(ImageOperationsTest, SpritesAreTakenFromTheAtlasOfTheImagesTexture) {
  struct Case {
    const char* texture;
    const char* sprite;
    const char* shown;  // the sprite the image ends with
    const char* failure;
  };
  const Case cases[] = {
      {"ui-main-x-y-bundle", "a", "a", nullptr},
      {"ui-main-x-y-bundle", "zzz", "old", "load sprite failed.bundle,zzz"},
      {"ui-main-x-y-none", "a", "old", "load sprite failed.none,a"},
      {"ui-main-x-bundle", "a", "old", "load sprite failed.,a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.texture) + " " + c.sprite);
    log().Clear();
    m_atlasTex->set_name(c.texture);
    image()->sprite = m_old.get();
    Run(std::string("PM.SetImageValue(pid, img, '") + c.sprite + "')");
    StepFrames(3);
    ASSERT_NE(image()->sprite.get(), nullptr);
    EXPECT_EQ(image()->sprite->name(), c.shown);
    EXPECT_TRUE(image()->enabled());
    if (c.failure) EXPECT_EQ(log().Count(engine::LogType::Warning, c.failure), 1);
  }
}

TEST_F(ImageOperationsTest, ResizeAndNativeSizeAndAtlasName) {
  Run("PM.SetImageValueAndResize(pid, img, 'a')");
  ASSERT_TRUE(StepFramesUntil([&] { return image()->sprite->name() == "a"; }, 10));
  auto* rect = image()->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rect->sizeDelta.x, 16);
  EXPECT_EQ(rect->sizeDelta.y, 24);
  rect->sizeDelta = {1, 1};
  Run("PM.SetNativeSize(pid, img)");
  EXPECT_EQ(rect->sizeDelta.y, 24);

  struct Case {
    const char* texture;
    const char* atlas;
  };
  for (const Case& c : std::vector<Case>{{"ui-main-x", "main"},
                                         {"plain", "plain"},
                                         {"a-b", "b"},
                                         {"ui-main-x-y-bundle", "main"}}) {
    m_atlasTex->set_name(c.texture);
    EXPECT_EQ(Eval("PM.GetImageAtlas(pid, img)"), c.atlas) << c.texture;
  }
  EXPECT_EQ(Eval("PM.GetImageAtlas(pid, 999)"), "");
  EXPECT_EQ(Eval("PM.GetImageAtlas(pid, txt)"), "");
}

TEST_F(ImageOperationsTest, ColoursByComponentsAndByHexInEveryForm) {
  struct Case {
    const char* call;
    engine::Color32 color;
  };
  const std::vector<Case> cases = {
      {"PM.SetImageColor(panel, img, 0, 1, 0, 0.5)", {0, 255, 0, 128}},
      {"PM.SetImageColor(pid, img, 0, 0, 1)", {0, 0, 255, 255}},
      {"PM.SetImageColor(pid, img, 0xFF000080)", {255, 0, 0, 128}},
      {"PM.SetImageColor(pid, img, 0x00FF00FF)", {0, 255, 0, 255}},
      {"PM.SetImageAlpha(pid, img, 0.5)", {255, 255, 255, 128}},
      // Wrong addresses and wrong widgets change nothing.
      {"PM.SetImageColor(-1, img, 0xFF000080)", {255, 255, 255, 128}},
      {"PM.SetImageColor(pid, txt, 1, 0, 0, 1)", {255, 255, 255, 128}},
      {"PM.SetImageColor(pid, 999, 0, 0, 0)", {255, 255, 255, 128}},
  };
  for (const Case& c : cases) {
    Run(c.call);
    EXPECT_EQ(image()->color, c.color) << c.call;
  }
  Run("PM.SetImageFillAmount(pid, img, 0.25); PM.SetImageRaycastTarget(pid, img, false)");
  Run("PM.SetImageAlphaHitTestMinimumThreshold(pid, img, 0.5); PM.SetImageEnable(pid, img, false)");
  EXPECT_FLOAT_EQ(image()->fillAmount, 0.25f);
  EXPECT_FALSE(image()->raycastTarget);
  EXPECT_FLOAT_EQ(image()->alphaHitTestMinimumThreshold, 0.5f);
  EXPECT_FALSE(image()->enabled());
}

TEST_F(ImageOperationsTest, GreyAndMaterials) {
  Run("PM.SetImageGray(pid, img, true)");
  ASSERT_NE(image()->material.get(), nullptr);
  EXPECT_EQ(image()->material->shaderName(), "Custom/grayShader");
  Run("PM.SetImageGray(pid, img, false)");
  EXPECT_EQ(image()->materialForRendering(), engine::Graphic::defaultMaterial());

  engine::Shaders::SetPresentForTesting("Custom/grayShader", false);
  Run("PM.SetImageGray(pid, img, true)");
  EXPECT_EQ(image()->material.get(), nullptr) << "no shader: nothing changes";

  Run("PM.SetMaterial(pid, img, 'ignored'); PM.SetMaterialAttributeValueByName(pid, img, '_X', 2)");
  ASSERT_NE(image()->material.get(), nullptr);
  EXPECT_NE(image()->material.get(), engine::Graphic::defaultMaterial());
  EXPECT_EQ(image()->material->GetFloat("_X"), 2);
  EXPECT_EQ(engine::Graphic::defaultMaterial()->GetFloat("_X"), 0) << "the shared one untouched";
}

TEST_F(ImageOperationsTest, AtlasIconsAreDrawnIntoTheAtlasAndShownThroughItsCell) {
  Run("PM.SetIcon(pid, icon, 'gold')");
  RenderTextureAtlas* atlas = icon()->atlas();
  ASSERT_NE(atlas, nullptr);
  ASSERT_TRUE(StepFramesUntil([&] { return atlas->Find("gold")->isImageSet; }, 10));
  auto* raw = Get<engine::RawImage>("icon");
  EXPECT_EQ(raw->texture.get(), atlas->renderTexture());
  EXPECT_FLOAT_EQ(raw->uvRect.x, 1 / 100.0f);
  const engine::RenderTexture* rt = atlas->renderTexture();
  EXPECT_EQ(rt->GetPixel(5, rt->height() - 1 - 5), (engine::Color32{255, 200, 0, 255}));

  Run("PM.SetIcon(pid, icon, '')");  // an empty name does nothing
  EXPECT_EQ(icon()->mLastIcon, "gold");
  EXPECT_EQ(atlas->Find("gold")->mRefCount, 1);
  Run("PM.SetIcon(pid, icon, 'gem')");
  EXPECT_TRUE(atlas->IsUnused("gold"));
  EXPECT_TRUE(atlas->IsInUse("gem"));

  // Disabling and enabling releases and re-takes exactly one reference.
  icon()->set_enabled(false);
  EXPECT_TRUE(atlas->IsUnused("gem"));
  icon()->set_enabled(true);
  EXPECT_EQ(atlas->Find("gem")->mRefCount, 1);

  // Grey and back restores the material and leaves "_Lerp" at 1.
  engine::Material* shown = raw->material.get();
  Run("PM.SetGrey(pid, icon, true)");
  EXPECT_NE(raw->material.get(), shown);
  EXPECT_FLOAT_EQ(raw->material->GetFloat("_Lerp"), 0.3f);
  Run("PM.SetGrey(pid, icon, false)");
  EXPECT_EQ(raw->material.get(), shown);
  EXPECT_FLOAT_EQ(shown->GetFloat("_Lerp"), 1.0f);

  // Setting the same group keeps everything; another group moves the reference.
  icon()->set_Group("common");
  EXPECT_EQ(atlas->Find("gem")->mRefCount, 1);
  icon()->set_Group("nolevel");
  EXPECT_TRUE(atlas->IsUnused("gem"));
  EXPECT_EQ(icon()->mLastIcon, "gem");

  // Atlases released at quit leave the icons that used them harmless.
  icon()->set_Group("common");
  ASSERT_NE(icon()->atlas(), nullptr);
  AtlasManager::Instance()->ReleaseAllAtlas();
  EXPECT_EQ(icon()->atlas(), nullptr);
  icon()->set_enabled(false);
  icon()->set_enabled(true);
}

// Over a real package: the image shows a sprite of the packed atlas "common" and asks for
// another of its sprites; the image's object holds the atlas, which ClearImageRef gives back.
TEST_F(ImageOperationsTest, PackedAtlasSpritesReplaceEachOtherAndHoldTheirAtlas) {
  engine::Texture2D picture(4, 2);
  picture.SetPixel(3, 1, {0, 0, 255, 255});
  const std::vector<std::uint8_t> png = picture.EncodeToPNG();
  const std::string entry = "assets/arts/ui/atlas/common.spriteatlas";
  assets::AbTestRoot root("ui_packed_atlas");
  root.Add({"ui/common.bundle",
            {},
            {{entry, std::string(png.begin(), png.end()), engine::package::ObjectType::Texture2D},
             {entry,
              R"({"tag":"common","sprites":[{"name":"ok","x":0,"y":0,"width":2,"height":2},
                  {"name":"cancel","x":2,"y":0,"width":2,"height":2}]})",
              engine::package::ObjectType::SpriteAtlas}}});
  root.Write();
  root.WriteText("bundle_map.txt", "Assets/Arts/ui/atlas/common.spriteatlas:ui/common.bundle\n");
  auto packages = std::make_unique<assets::AbLoader>();
  ASSERT_TRUE(packages->Init(root.path(), 25));
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  mgr->AddBundleLoader(std::move(packages));

  engine::GameObject* owner = image()->gameObject();
  auto* atlas = dynamic_cast<engine::SpriteAtlas*>(
      mgr->LoadAsset<engine::SpriteAtlas>("Assets/Arts/ui/atlas/common", owner).asset());
  ASSERT_NE(atlas, nullptr);
  image()->sprite = atlas->GetSprite("ok");
  Run("PM.SetImageValue(pid, img, 'cancel')");
  ASSERT_TRUE(StepFramesUntil([&] { return image()->sprite->name() == "cancel"; }, 10));
  EXPECT_EQ(image()->sprite.get(), atlas->GetSprite("cancel"));
  EXPECT_EQ(image()->sprite->texture()->GetPixel(3, 1), (engine::Color32{0, 0, 255, 255}));
  EXPECT_TRUE(image()->enabled());
  assets::AssetRefPtr ref = mgr->GetAssetRef(atlas);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->refCount, 1) << "one reference for the image's object";

  Run("PM.ClearImageRef(pid, img)");
  EXPECT_EQ(ref->refCount, 0);
}

// Two icons share one cell; whatever one of them goes through, the cell keeps one reference for
// each icon that shows it, so a picture still on screen is never free to be evicted.
TEST_F(ImageOperationsTest, AnIconHoldsExactlyOneReferenceOfItsCell) {
  struct Case {
    const char* name;
    std::function<void(UIIcon*)> steps;
    int count;
  };
  const std::vector<Case> cases = {
      {"disabled and enabled",
       [](UIIcon* i) {
         i->set_enabled(false);
         i->set_enabled(true);
       },
       2},
      {"disabled twice over",
       [](UIIcon* i) {
         for (int n = 0; n < 2; ++n) {
           i->set_enabled(false);
           i->set_enabled(true);
         }
       },
       2},
      {"disabled", [](UIIcon* i) { i->set_enabled(false); }, 1},
      {"object hidden and shown",
       [](UIIcon* i) {
         i->gameObject()->SetActive(false);
         i->gameObject()->SetActive(true);
       },
       2},
      {"shown again", [](UIIcon* i) { i->SetIcon("gold"); }, 2},
      {"moved to another picture", [](UIIcon* i) { i->SetIcon("gem"); }, 1},
  };
  UIIcon* twin = Get<UIIcon>("twin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    icon()->set_enabled(true);
    Run("PM.SetIcon(pid, icon, 'gold'); PM.SetIcon(pid, twin, 'gold')");
    RenderTextureAtlas* atlas = icon()->atlas();
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->Find("gold")->mRefCount, 2);
    c.steps(icon());
    EXPECT_EQ(atlas->Find("gold")->mRefCount, c.count);
    // Both let go: the cell is free again.
    icon()->SetIcon("");
    twin->SetIcon("");
    EXPECT_TRUE(atlas->IsUnused("gold"));
  }
}

TEST_F(ImageOperationsTest, WebIconsLoadOnceAndTheLatestUrlWins) {
  testing_support::TempDir dir;
  engine::ApplicationFacts facts;
  facts.persistentDataPath = dir.str();
  engine::Application::Configure(facts);
  LoadWebImageMgr::ResetForTesting();
  std::atomic<int> gets{0};
  testing_support::LoopbackServer server;
  server.routes().Get("/(.*)", [&](const httplib::Request& req, httplib::Response& res) {
    ++gets;
    auto png = Solid("p", req.matches[1] == "red" ? engine::Color32{255, 0, 0, 255}
                                                  : engine::Color32{0, 0, 255, 255})
                   ->EncodeToPNG();
    res.set_content(std::string(png.begin(), png.end()), "image/png");
  });
  server.Start();
  auto* raw = Get<engine::RawImage>("web");
  UIIcon* web = Get<UIIcon>("web");
  web->RawImage();
  EXPECT_EQ(raw->color.a, 0) << "invisible until a picture comes";

  const std::string red = server.Url("/red"), blue = server.Url("/blue");
  Run("PM.SetWebTexture(pid, web, '" + red + "'); PM.SetWebTexture(pid, web, '" + red + "')");
  ASSERT_TRUE(StepUntil([&] { return raw->texture.get() != nullptr; }, 20));
  EXPECT_EQ(gets.load(), 1) << "the same URL loads once";
  EXPECT_EQ(raw->color.a, 255);
  EXPECT_EQ(LoadWebImageMgr::Instance()->CachedOf(red)->referenceCount, 1);

  // A newer URL wins; the old picture's reference is handed back.
  Run("PM.SetWebTexture(pid, web, '" + blue + "')");
  ASSERT_TRUE(StepUntil(
      [&] {
        return web->m_WebUrl == blue && raw->texture && LoadWebImageMgr::Instance()->CachedOf(blue);
      },
      20));
  auto* tex = dynamic_cast<engine::Texture2D*>(raw->texture.get());
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->GetPixel(0, 0), (engine::Color32{0, 0, 255, 255}));
  EXPECT_EQ(LoadWebImageMgr::Instance()->CachedOf(red)->Tex2d, nullptr);

  Run("PM.ClearWebTexture(pid, web)");
  EXPECT_EQ(raw->texture.get(), nullptr);
  EXPECT_EQ(raw->color.a, 0);
  LoadWebImageMgr::ResetForTesting();
  server.Stop();
}

TEST_F(ImageOperationsTest, RawImageValueNeedsABehaviour) {
  Run("PM.SetValue(nil, raw, 'tex')");
  EXPECT_EQ(log().Count(engine::LogType::Error, "t_lua is null : tex"), 1);
}

}  // namespace
}  // namespace ui
