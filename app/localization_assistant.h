// LocalizationAssistant: the client's current language, the table of languages it offers (names
// and numbers, in insertion order) and the phrases of the current language by text id, read from
// the configuration document "{0}_Language". Switching the language drops the old language's
// sheet data, reloads the phrases and announces the change on the client event bus.
//
// Main thread only (a component singleton). The configuration store is reached through the
// ILocalizationConfigStore of the seam `configStore` (the start-up fills it with the configuration
// manager's side); while it is empty there is no phrase document and no sheet data to drop.
// Returned texts are copies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/enum_name_value.h"
#include "engine/seam.h"
#include "foundation/component_singleton.h"

namespace app {

class Type;

// The phrase document's rows as the localization reads them (PBLocalTextList / PBLocalText).
struct LocalText {
  std::int32_t text_id = 0;
  std::string text;
  std::string path;  // not used here
};
struct LocalTextList {
  std::string language_type;
  std::vector<LocalText> texts;
};

// What the localization needs of the configuration store; the configuration manager implements
// it (GameConfigManager::RestSheetDataByBlockName and GetXmlByName<PBLocalTextList>) and the
// start-up fills LocalizationAssistant::configStore with it.
class ILocalizationConfigStore {
 public:
  virtual ~ILocalizationConfigStore() = default;
  // Drops the sheet block of that name (nothing for an empty name).
  virtual void RestSheetDataByBlockName(const std::string& block_name) = 0;
  // The named document's root row as a phrase list; none when it is absent or of another type.
  virtual std::optional<LocalTextList> GetLocalTextList(const std::string& xmlName) = 0;
};

class LocalizationAssistant : public foundation::ComponentSingleton<LocalizationAssistant> {
 public:
  // The current language's number when none is set.
  static constexpr int ERROR_LANAUAGE = -9999;
  // The event pushed after a switch; the start-up sets it to 5001.
  static inline std::optional<int> GameEventID_Language_Change;

  // The configuration store's side of the localization (null: none); it outlives its filling.
  static inline engine::Seam<ILocalizationConfigStore*> configStore{
      "LocalizationAssistant.configStore"};

  // Stores the number; nothing is loaded or announced.
  void set_CurrentLanguage(int language) { m_curLanguage = language; }
  // The current number; -9999 with an error line when none is set.
  int CurrentLanguageID() const;
  // The table's name of the current number; none (and the table's "GetName faild " error) when
  // the table lacks it.
  std::optional<std::string> CurrentLanguageName() const;

  // The language table, or null when there is none.
  const EnumNameValue* languageEnum() const { return m_languageEnum ? &*m_languageEnum : nullptr; }
  // Replaces the table by the names and values of an enumeration type.
  void SetLanguageEnum(const Type& t);
  // Sets the number of `name` (in place when present, else appended), creating the table first.
  void AddLanguage(std::string_view name, int v);
  // The table's numbers or names in table order; none when there is no table.
  std::optional<std::vector<int>> GetAllLanguageValues() const;
  std::optional<std::vector<std::string>> GetAllLanguageNames() const;
  // Whether the table holds the number (false without a table).
  bool IsHave(int language) const;

  // The table from the enumeration type, the current number, then its phrases loaded and the
  // change announced.
  void LocalizationAssistantInit(const Type& enumType, int language);
  // Switches to `language`: nothing when it is already current; else drops the old language's
  // sheet block, sets the number, reloads the phrases and pushes GameEventID_Language_Change.
  void LearnLanguage(int language);

  // The phrase of a text id: the empty text for a negative id; the phrase when the document had
  // one; otherwise none for an id below the number of phrases, the empty text above it.
  std::optional<std::string> GetStrById(int p_id) const;
  std::size_t PhraseCount() const { return m_phrases.size(); }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  // Sets the number, reloads the phrases and pushes GameEventID_Language_Change.
  void Apply(int language);
  void ReloadPhrases();

  std::optional<EnumNameValue> m_languageEnum;
  std::unordered_map<int, std::string> m_phrases;
  std::optional<int> m_curLanguage;
};

}  // namespace app
