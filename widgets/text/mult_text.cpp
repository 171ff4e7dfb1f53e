#include "widgets/text/mult_text.h"

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "schema/game_config_manager.h"
#include "schema/proto/config_rows.pb.h"

namespace widgets {
namespace {

app::EventDelegate Handler(MultText* t) {
  return app::EventDelegate::Bind<static_cast<void (MultText::*)(app::ClientEvent&)>(
      &MultText::OnLanguageChange)>(t);
}

}  // namespace

void MultText::Start() {
  app::ClientEventHelper::RegisterEvent(kLanguageChangedEvent, Handler(this));
  m_registered = true;
}

void MultText::OnDestroy() {
  if (m_registered) app::ClientEventHelper::UnRegisterEvent(kLanguageChangedEvent, Handler(this));
}

void MultText::OnLanguageChange() {
  if (!m_text) return;
  auto* languages = app::LocalizationAssistant::Instance();
  const std::string language =
      languages ? languages->CurrentLanguageName().value_or(std::string()) : std::string();
  auto* config = schema::GameConfigManager::Instance();
  auto row =
      config ? config->GetSSheetById<Velotra::Common::Config::ConfLang>(Key, language) : nullptr;
  m_text->text = row ? row->text() : std::string();
  m_text->SetVerticesDirty();
}

void MultText::SetKey(const std::string& key) {
  if (key == Key || key.empty()) return;
  Key = key;
  OnLanguageChange();
}

}  // namespace widgets
