#include "widgets/numbers/ui_image_language.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "ui/ui_res_mgr.h"

namespace widgets {

void UIImage_Language::SetImageData(const std::string& spritname, const std::string& mainname) {
  m_sprite_name = spritname;
  m_mantexturename = mainname;
}

void UIImage_Language::UpdateImag() {
  if (m_mantexturename.empty()) return;
  if (const auto cut = m_mantexturename.find('_'); cut != std::string::npos) {
    std::string name = m_mantexturename.substr(0, cut) + "_" +
                       app::LocalizationAssistant::Instance()->CurrentLanguageName().value_or("");
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    m_mantexturename = name;
  }
  engine::Handle<UIImage_Language> self(this);
  ui::UIResMgr::Instance()->LoadSprite(
      m_mantexturename, m_sprite_name,
      [self](engine::Sprite* sprite) {
        if (!self || !self->m_imag) return;
        self->m_imag->sprite = sprite;
      },
      m_imag.get());
}

void UIImage_Language::Awake() {
  app::ClientEventHelper::RegisterEvent(
      kLanguageChangeEvent, app::EventDelegate::Bind<&UIImage_Language::OnLanguageChange>(this));
}

void UIImage_Language::Start() {
  m_imag = GetComponent<engine::Image>();
  UpdateImag();
}

void UIImage_Language::OnDestroy() {
  app::ClientEventHelper::UnRegisterEvent(
      kLanguageChangeEvent, app::EventDelegate::Bind<&UIImage_Language::OnLanguageChange>(this));
}

void UIImage_Language::OnLanguageChange(app::ClientEvent&) { UpdateImag(); }

void UIImage_Language::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("m_sprite_name"); it != d.end() && it->is_string())
    m_sprite_name = it->get<std::string>();
  if (auto it = d.find("m_mantexturename"); it != d.end() && it->is_string())
    m_mantexturename = it->get<std::string>();
}

void UIImage_Language::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIImage_Language&>(source);
  m_sprite_name = s.m_sprite_name;
  m_mantexturename = s.m_mantexturename;
}

}  // namespace widgets
