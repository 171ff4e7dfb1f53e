// The localized image: the atlas named after the current language, loaded at start and again
// on each language change (event 5001), and a name without '_' used in every language.
#include "widgets/numbers/ui_image_language.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "engine/game_object.h"
#include "engine/sprite_atlas.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "ui/panel_fixture_test.h"

namespace widgets {
namespace {

// Atlases "shop_english", "shop_french" and "shop" (one sprite "buy" each).
class UIImageLanguageTest : public ui::testing_ui::UITest {
 protected:
  UIImageLanguageTest() {
    engine::SpriteAtlasManager::ResetForTesting();
    foundation::ComponentSingleton<app::LocalizationAssistant>::ResetForTesting();
    auto* lang = app::LocalizationAssistant::Instance();
    lang->AddLanguage("English", 1);
    lang->AddLanguage("French", 2);
    lang->set_CurrentLanguage(1);
    for (const char* name : {"shop_english", "shop_french", "shop"}) {
      auto atlas = std::make_unique<engine::SpriteAtlas>(name, name);
      atlas->AddSprite(engine::Sprite::Create(&m_texture, {0, 0, 2, 2}, 0.5F, 0.5F, "buy"));
      m_atlases[name] = m_loader->AddPlain(std::string("Assets/Arts/ui/atlas/") + name, "ui/atlas",
                                           std::move(atlas));
    }
  }
  ~UIImageLanguageTest() override {
    engine::SpriteAtlasManager::ResetForTesting();
    foundation::ComponentSingleton<app::LocalizationAssistant>::ResetForTesting();
  }
  // A localized image over the atlas name `main` (the loader reads its fifth '-' part).
  UIImage_Language* Make(const std::string& main) {
    engine::GameObject* go = engine::GameObject::Create("flag");
    m_image = go->AddComponent<engine::Image>();
    auto* l = go->AddComponent<UIImage_Language>();
    l->SetImageData("buy", main);
    StepFrames(3);
    return l;
  }
  std::string AtlasShown() const {
    const engine::Sprite* s = m_image->sprite.get();
    if (!s) return "<none>";
    for (const auto& [name, atlas] : m_atlases)
      if (atlas->GetSprite("buy") == s) return name;
    return "<other>";
  }
  void SwitchTo(int language) {
    app::LocalizationAssistant::Instance()->set_CurrentLanguage(language);
    app::ClientEventManager::Instance()->PushEvent(UIImage_Language::kLanguageChangeEvent, true, 0);
    StepFrames(3);
  }

  engine::Texture2D m_texture{4, 2};
  std::map<std::string, engine::SpriteAtlas*> m_atlases;
  engine::Image* m_image = nullptr;
};

TEST_F(UIImageLanguageTest, TheAtlasFollowsTheLanguage) {
  UIImage_Language* l = Make("a-b-c-d-Shop_en");
  EXPECT_EQ(l->m_mantexturename, "a-b-c-d-shop_english");
  EXPECT_EQ(AtlasShown(), "shop_english");
  SwitchTo(2);
  EXPECT_EQ(l->m_mantexturename, "a-b-c-d-shop_french");
  EXPECT_EQ(AtlasShown(), "shop_french");
  // Gone: no handler is left behind on the bus.
  engine::Object::Destroy(l->gameObject());
  StepFrames(1);
  EXPECT_EQ(
      app::ClientEventManager::Instance()->HandlerCount(UIImage_Language::kLanguageChangeEvent), 0);
}

TEST_F(UIImageLanguageTest, ANameWithoutUnderscoreIsTheSameInEveryLanguage) {
  UIImage_Language* l = Make("a-b-c-d-shop");
  EXPECT_EQ(AtlasShown(), "shop");
  SwitchTo(2);
  EXPECT_EQ(l->m_mantexturename, "a-b-c-d-shop");
  EXPECT_EQ(AtlasShown(), "shop");
}

}  // namespace
}  // namespace widgets
