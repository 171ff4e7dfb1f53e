// GameConfigManager: the configuration store. It opens the group files of the current language
// ("xml_group.dat", "xmlsheet_group.dat", "xmlsheet_{0}.dat"), registers them with XmlDatabase and
// SheetDatabase, keeps their streams open and answers: a named document, a row of the integer-keyed
// default sheet, a row of the message-code sheet, and a row (or all rows) of a language sheet under
// a string key. Host code gets decoded rows, cached per look-up and key; scripts get the raw bytes
// with the row's type name. It unloads groups (all of them at release), drops one language sheet
// when the language changes, and reads rows from configuration XML text.
//
// Main thread only (the indexes share stream positions and scratch lists; the caches are
// unsynchronised). A component singleton owned by the engine; the rows it hands out are shared
// with its caches and stay valid as long as the caller holds them.
#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/result.h"
#include "engine/stream.h"
#include "foundation/component_singleton.h"
#include "schema/group_file.h"

namespace schema {

// What kind of group a loaded group key names.
enum class GameConfigType : int { Xml = 0, Sheet = 1 };

struct GameConfigTypeStreamData {
  GameConfigType type = GameConfigType::Xml;
  std::shared_ptr<engine::Stream> stream;
};

class GameConfigManager : public foundation::ComponentSingleton<GameConfigManager> {
 public:
  static constexpr std::string_view TplSheetNameInt = "sheet_name_default_key_int";
  static constexpr std::string_view TplSheetNameString = "sheet_name_{0}_key_string";
  static constexpr std::string_view MsgCodeSheetNameString = "sheet_name_message_code";
  static constexpr std::string_view DatSheetNameString = "xmlsheet_{0}.dat";

  using Streams = std::map<std::string, std::shared_ptr<engine::Stream>, std::less<>>;

  // "xmlsheet_{0}.dat" and "sheet_name_{0}_key_string" of a language.
  static std::string LanguageFileName(std::string_view language);
  static std::string LanguageSheetName(std::string_view language);
  // Path of a configuration file by the configuration loader type (ResourcesSetting::
  // TempLoaderType): the local package path, the package
  // configuration folder and the name (type 1); the data path, "/..", the configuration folder and
  // the name (type 0); the empty text (opening fails) for any other type.
  static std::string GetConfPath(const std::string& name);

  // Full load from files: a non-empty list replaces the manager's list; the language's table file
  // is appended to the table list; the indexes are reset (the caches are kept); every document
  // file, then every table file is opened and registered. A file that cannot be opened ends the
  // load with its failure (the groups loaded before it stay); a damaged file or one whose group is
  // already loaded is skipped with an error line.
  engine::Status InitFromFile(const std::vector<std::string>& xmlList,
                              const std::vector<std::string>& xmlSheetList,
                              std::string_view p_language);
  // Full load from open streams (name -> stream): as above, without opening files or adding the
  // language's file; a stream the index refuses ends the load with a failure.
  engine::Status InitFromStream(const Streams& xmlList, const Streams& xmlSheetList,
                                std::string_view p_language);
  // Removes every loaded group from its index and closes its stream.
  void UnloadAll();
  // The same for one group; nothing when the key is not loaded.
  void UnloadGroup(std::string_view groupKey);
  // Drops the sheet `block_name` from the first loaded table group whose key contains the first
  // table file's name; nothing for an empty name or when there is no such group.
  void RestSheetDataByBlockName(std::string_view block_name);

  // Raw reads for the scripts: the payload and, in the type argument, the row's stored full type
  // name (empty when there is no such row); no row class is looked up, so a row of a type the
  // host does not know is handed out as well.
  std::optional<std::string> GetXMLBytes(std::string_view xmlName, std::string* xmlType);
  std::optional<std::string> GetISheetBytes(std::uint32_t sheetId, std::string* sheetType);
  std::optional<std::string> GetSSheetBytes(std::int32_t sheetId, std::string* sheetType);
  // Does not load the language's file.
  std::optional<std::string> GetSheetBytesLanguage(std::string_view language,
                                                   std::string_view sheetKey,
                                                   std::string* sheetType);
  std::optional<std::string> GetSheetBytes(std::string_view sheetName, std::uint32_t id,
                                           std::string* sheetType);
  std::optional<std::string> GetSheetBytes(std::string_view sheetName, std::int32_t id,
                                           std::string* sheetType);

  // Typed, cached reads (T a row class). A miss reads through the index and caches a non-null
  // row; the cached row is handed out when it is a T, else null (and it stays cached).
  template <class T>
  std::shared_ptr<const T> GetXmlByName(std::string_view xmlName) {
    return As<T>(XmlMessage(xmlName, RowClass::Of<T>()));
  }
  template <class T>
  std::shared_ptr<const T> GetISheetById(std::uint32_t id) {
    return As<T>(ISheetMessage(id, RowClass::Of<T>()));
  }
  template <class T>
  std::shared_ptr<const T> GetISheetById(std::int32_t id) {
    return GetISheetById<T>(static_cast<std::uint32_t>(id));
  }
  template <class T>
  std::shared_ptr<const T> GetMessageCodeById(std::int32_t code) {
    return As<T>(MessageCodeMessage(code, RowClass::Of<T>()));
  }
  // The row under a string key in the language's sheet; a language other than the current one
  // becomes current (the string-key cache is emptied and its file loaded when it never was).
  template <class T>
  std::shared_ptr<const T> GetSSheetById(std::string_view id, std::string_view language) {
    return As<T>(SSheetMessage(id, language, RowClass::Of<T>()));
  }
  // Every row under a string key in the language's sheet (no language switch); null when the key
  // holds a single row cached by GetSSheetById, or a list of another class.
  template <class T>
  std::shared_ptr<const std::vector<std::shared_ptr<const T>>> GetKSheetById(
      std::string_view id, std::string_view language) {
    auto list = KSheetList(id, language, RowClass::Of<T>());
    if (!list) return nullptr;
    auto typed = std::make_shared<std::vector<std::shared_ptr<const T>>>();
    typed->reserve(list->size());
    for (const auto& row : *list) typed->push_back(std::static_pointer_cast<const T>(row));
    return typed;
  }
  // A T read from configuration XML text; no cache. Null when the text is no XML of T.
  template <class T>
  static std::shared_ptr<const T> GetXmlByStringText(std::string_view text) {
    return As<T>(XmlTextMessage(text, T::descriptor()));
  }

  // The cached reads for a row class known by its descriptor (the scripts' and tests' form) or, for
  // the typed reads, by name (no descriptor built).
  using Row = std::shared_ptr<const google::protobuf::Message>;
  using RowList = std::shared_ptr<const std::vector<Row>>;
  Row XmlMessage(std::string_view xmlName, const RowClass& type);
  Row ISheetMessage(std::uint32_t id, const RowClass& type);
  Row MessageCodeMessage(std::int32_t code, const RowClass& type);
  Row SSheetMessage(std::string_view id, std::string_view language, const RowClass& type);
  RowList KSheetList(std::string_view id, std::string_view language, const RowClass& type);
  static Row XmlTextMessage(std::string_view text, const google::protobuf::Descriptor* type);

  const std::vector<std::string>& xmlList() const { return m_xmlList; }
  const std::vector<std::string>& xmlSheetList() const { return m_xmlSheetList; }
  const std::string& language() const { return m_language; }
  const std::vector<std::string>& languageKeys() const { return m_languageKeys; }
  // The loaded group keys with their kind, in load order.
  std::vector<std::pair<std::string, GameConfigType>> LoadedGroups() const;

 protected:
  void OnInit() override {}
  void OnRelease() override { UnloadAll(); }

 private:
  // A string-key cache entry: one row, or the list of rows of one class.
  struct KeyEntry {
    Row row;
    RowList list;
    RowClass listType = nullptr;
  };

  template <class T>
  static std::shared_ptr<const T> As(const Row& row) {
    if (!row || !RowClass::Of<T>().Holds(*row)) return nullptr;
    return std::static_pointer_cast<const T>(row);
  }
  static Row Typed(const Row& row, const RowClass& type);
  void ResetLoad();
  // Logs the documents and sheets loaded; returns `status`.
  engine::Status LogLoaded(engine::Status status) const;
  // Opens and registers one table file (entered in m_languageKeys first).
  engine::Status LoadSheetFile(const std::string& name);
  // Records a registered group; a key already loaded logs "fail to add same path >>".
  void Record(const std::string& groupKey, GameConfigType type,
              std::shared_ptr<engine::Stream> stream);

  std::vector<std::string> m_xmlList{"xml_group.dat"};
  std::vector<std::string> m_xmlSheetList{"xmlsheet_group.dat"};
  std::string m_language;
  std::vector<std::string> m_languageKeys;
  std::map<std::string, GameConfigTypeStreamData, std::less<>> m_groups;
  std::vector<std::string> m_groupOrder;
  std::unordered_map<std::string, Row> m_xmlCache;
  std::unordered_map<std::uint32_t, Row> m_sheetCache;
  std::unordered_map<std::string, KeyEntry> m_keyCache;
  std::unordered_map<std::int32_t, Row> m_msgCodeCache;
};

}  // namespace schema
