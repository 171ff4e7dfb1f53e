#include "app/localization_assistant.h"

#include "app/client_event_manager.h"
#include "app/reflection_helper.h"
#include "engine/log.h"
#include "engine/seam.h"

namespace app {

int LocalizationAssistant::CurrentLanguageID() const {
  if (m_curLanguage) return *m_curLanguage;
  engine::Debug::LogError(
      "LocalizationAssistant.CurrentLanguage curLanguage not has value return " +
      std::to_string(ERROR_LANAUAGE) + ". Call LocalizationAssistantInit");
  return ERROR_LANAUAGE;
}

std::optional<std::string> LocalizationAssistant::CurrentLanguageName() const {
  const int language = CurrentLanguageID();
  if (!m_languageEnum) return std::nullopt;
  return m_languageEnum->GetName(language);
}

void LocalizationAssistant::SetLanguageEnum(const Type& t) { m_languageEnum.emplace(t); }

void LocalizationAssistant::AddLanguage(std::string_view name, int v) {
  if (!m_languageEnum) m_languageEnum.emplace();
  m_languageEnum->SetValue(name, v);
}

std::optional<std::vector<int>> LocalizationAssistant::GetAllLanguageValues() const {
  if (!m_languageEnum) return std::nullopt;
  return m_languageEnum->Values();
}

std::optional<std::vector<std::string>> LocalizationAssistant::GetAllLanguageNames() const {
  if (!m_languageEnum) return std::nullopt;
  return m_languageEnum->Names();
}

bool LocalizationAssistant::IsHave(int language) const {
  return m_languageEnum && m_languageEnum->HasValue(language);
}

void LocalizationAssistant::LocalizationAssistantInit(const Type& enumType, int language) {
  SetLanguageEnum(enumType);
  set_CurrentLanguage(language);
  // The language is current now, so a LearnLanguage() here would return at once and leave the
  // phrases unloaded: load and announce them directly.
  Apply(language);
}

void LocalizationAssistant::LearnLanguage(int language) {
  if (m_curLanguage && *m_curLanguage == language) return;
  if (m_curLanguage) {
    const std::optional<std::string> previous = CurrentLanguageName();
    if (*configStore) (*configStore)->RestSheetDataByBlockName(previous.value_or(""));
  }
  Apply(language);
}

void LocalizationAssistant::Apply(int language) {
  set_CurrentLanguage(language);
  ReloadPhrases();
  // After the bus is released (late in quit) there is nobody left to tell.
  if (ClientEventManager::IsReleased()) return;
  ClientEventManager::instance()->PushImmediateEvent(GameEventID_Language_Change, {});
}

void LocalizationAssistant::ReloadPhrases() {
  const std::string document = CurrentLanguageName().value_or("") + "_Language";
  std::optional<LocalTextList> list;
  if (*configStore) list = (*configStore)->GetLocalTextList(document);
  std::unordered_map<int, std::string> phrases;
  if (list) {
    for (LocalText& entry : list->texts) {
      // A repeated id is a broken document: the first phrase of the id is kept.
      if (!phrases.emplace(entry.text_id, std::move(entry.text)).second) {
        engine::Debug::LogWarning("LocalizationAssistant: text_id " +
                                  std::to_string(entry.text_id) + " repeated in " + document +
                                  ", the first is kept");
      }
    }
  }
  m_phrases = std::move(phrases);
}

std::optional<std::string> LocalizationAssistant::GetStrById(int p_id) const {
  if (p_id < 0) return std::string();
  if (const auto it = m_phrases.find(p_id); it != m_phrases.end()) return it->second;
  if (static_cast<std::size_t>(p_id) >= m_phrases.size()) return std::string();
  return std::nullopt;
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{
    "app.LocalizationAssistant event id", engine::ResetLayer::App,
    [] { LocalizationAssistant::GameEventID_Language_Change.reset(); }};

}  // namespace
}  // namespace app
