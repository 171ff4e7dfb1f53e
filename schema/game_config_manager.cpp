/*
 * Loads group files of XML documents and table sheets into the two shared databases and serves
 * their contents as raw bytes or as typed rows. Both Init methods reset the previous load,
 * register each stream with its database and record it under the group key that the database
 * returns, so that unloading can close it. Byte getters go straight to the databases, while most
 * row getters go through caches that outlive a load. SSheetMessage can also switch the language
 * and load that language's file on demand.
 */
#include "schema/game_config_manager.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <utility>

#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/log.h"
#include "schema/group_file.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "schema/xml_row.h"

namespace schema {
namespace {

// Replaces the first {0} with the language, so a{0}b with "en" gives aenb. A pattern without the
// mark comes back unchanged.
std::string WithLanguage(std::string_view pattern, std::string_view language) {
  std::string out(pattern);
  const std::size_t at = out.find("{0}");
  if (at != std::string::npos) out.replace(at, 3, language);
  return out;
}

// The separator is added only once something has been written, so skipped empty names leave no
// stray commas: "a", "" and "b" give "a, b".
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

// Names the file to open, whereas LanguageSheetName names the sheet to look up once that file is
// registered. They come from separate patterns and are not interchangeable.
std::string GameConfigManager::LanguageFileName(std::string_view language) {
  return WithLanguage(DatSheetNameString, language);
}

std::string GameConfigManager::LanguageSheetName(std::string_view language) {
  return WithLanguage(TplSheetNameString, language);
}

std::string GameConfigManager::GetConfPath(const std::string& name) {
  using app::ELoaderType;
  using app::ResourcesSetting;
  // The configuration loader type, not the assets' one.
  switch (ResourcesSetting::TempLoaderType) {
    case ELoaderType::LoaderType_AssetBundle:
      return app::ResourcesPath::localBundlePath() + ResourcesSetting::BundleConfFolder + "/" +
             name;
    case ELoaderType::LoaderType_Local:
      // The configuration folder is a sibling of the data folder, hence the step up.
      return engine::Application::dataPath() + "/../" + ResourcesSetting::ConfFolder + "/" + name;
    // Other loader types give an empty path, which the callers pass on to FileStream as it is.
    default:
      return {};
  }
}

void GameConfigManager::ResetLoad() {
  // A second full load closes what the first opened (the caches stay, as across any load).
  UnloadAll();
  // The clearing has to follow UnloadAll, which walks these records to find the streams to close.
  m_groups.clear();
  m_groupOrder.clear();
  XmlDatabase::Instance().Reset();
  SheetDatabase::Instance().Reset();
}

// Keeps m_groups and m_groupOrder in step, with each key once in both. A repeated key is logged
// and the first entry stays; UnloadGroup relies on this when it erases a single position from the
// order.
void GameConfigManager::Record(const std::string& groupKey, GameConfigType type,
                               std::shared_ptr<engine::Stream> stream) {
  if (m_groups.count(groupKey) > 0) {
    engine::Debug::LogError("fail to add same path >>" + groupKey);
    return;
  }
  m_groups.emplace(groupKey, GameConfigTypeStreamData{type, std::move(stream)});
  m_groupOrder.push_back(groupKey);
}

engine::Status GameConfigManager::LoadSheetFile(const std::string& name) {
  // Noted before the file is opened, so a name that fails counts as tried and SSheetMessage does
  // not open it again until the next Init clears the list.
  m_languageKeys.push_back(name);
  auto stream = std::make_shared<engine::FileStream>(GetConfPath(name));
  // Only a file that cannot be opened is reported to the caller. One the database refuses is
  // logged and closed below, and gives the same result as a loaded file.
  if (stream->IsClosed()) return stream->status();
  std::optional<std::string> key = SheetDatabase::Instance().AddToDatabase(stream);
  if (!key) {
    engine::Debug::LogError("GameConfigManager: table group file '" + name + "' not loaded");
    stream->Close();
    return {};
  }
  Record(*key, GameConfigType::Sheet, std::move(stream));
  return {};
}

engine::Status GameConfigManager::InitFromFile(const std::vector<std::string>& xmlList,
                                               const std::vector<std::string>& xmlSheetList,
                                               std::string_view p_language) {
  // An empty list keeps the names from the previous call.
  if (!xmlList.empty()) m_xmlList = xmlList;
  if (!xmlSheetList.empty()) m_xmlSheetList = xmlSheetList;
  m_languageKeys.clear();
  m_language = std::string(p_language);
  // The language file goes to the end, so the front of the list, which RestSheetDataByBlockName
  // uses, remains the caller's own first sheet file when there is one.
  m_xmlSheetList.push_back(LanguageFileName(m_language));
  ResetLoad();

  for (const std::string& name : m_xmlList) {
    auto stream = std::make_shared<engine::FileStream>(GetConfPath(name));
    // A file that cannot be opened ends the whole load, and the groups registered before it stay
    // loaded. A file the database refuses is merely skipped.
    if (stream->IsClosed()) return LogLoaded(stream->status());
    std::optional<std::string> key = XmlDatabase::Instance().AddToDatabase(stream);
    if (!key) {
      engine::Debug::LogError("GameConfigManager: document group file '" + name + "' not loaded");
      stream->Close();
      continue;
    }
    Record(*key, GameConfigType::Xml, std::move(stream));
  }
  for (const std::string& name : m_xmlSheetList) {
    if (engine::Status status = LoadSheetFile(name); !status.ok()) return LogLoaded(status);
  }
  return LogLoaded({});
}

// Hands the status back untouched, so InitFromFile can wrap its returns in it and the log shows
// what was registered even when the load stopped early.
engine::Status GameConfigManager::LogLoaded(engine::Status status) const {
  std::vector<std::string> xmls;
  std::vector<std::string> sheets;
  XmlDatabase::Instance().GetAllXmls(&xmls);
  SheetDatabase::Instance().GetAllSheets(&sheets);
  engine::Debug::Log("GameConfigManager: language '" + m_language +
                     "', documents: " + Joined(xmls) + "; sheets: " + Joined(sheets));
  return status;
}

// The lists become the names of the given streams, and no language file is added. The manager
// shares the streams with the caller and closes them on unload, so a caller must not count on
// reading them afterwards.
engine::Status GameConfigManager::InitFromStream(const Streams& xmlList,
                                                 const Streams& xmlSheetList,
                                                 std::string_view p_language) {
  m_xmlList.clear();
  m_xmlSheetList.clear();
  for (const auto& [name, stream] : xmlList) m_xmlList.push_back(name);
  for (const auto& [name, stream] : xmlSheetList) m_xmlSheetList.push_back(name);
  m_languageKeys.clear();
  m_language = std::string(p_language);
  // This closes the streams recorded by the previous load, so one of those passed in again would
  // already be closed when it is registered below.
  ResetLoad();

  for (const auto& [name, stream] : xmlList) {
    std::optional<std::string> key = XmlDatabase::Instance().AddToDatabase(stream);
    // Unlike in InitFromFile, a refused stream ends the load with a failure; groups registered
    // before it stay.
    if (!key) {
      return engine::Failure(GroupFileCode::kRefused,
                             "document group stream '" + name + "' not registered");
    }
    Record(*key, GameConfigType::Xml, stream);
  }
  for (const auto& [name, stream] : xmlSheetList) {
    std::optional<std::string> key = SheetDatabase::Instance().AddToDatabase(stream);
    if (!key) {
      return engine::Failure(GroupFileCode::kRefused,
                             "table group stream '" + name + "' not registered");
    }
    Record(*key, GameConfigType::Sheet, stream);
  }
  return {};
}

// Drops one group from its database and from the records; an unknown key does nothing. The row
// caches are not touched, so rows already cached can still be served.
void GameConfigManager::UnloadGroup(std::string_view groupKey) {
  auto it = m_groups.find(groupKey);
  if (it == m_groups.end()) return;
  std::shared_ptr<engine::Stream> stream =
      it->second.type == GameConfigType::Sheet
          ? SheetDatabase::Instance().RemoveFromDatabase(groupKey)
          : XmlDatabase::Instance().RemoveFromDatabase(groupKey);
  if (stream) stream->Close();
  // The recorded stream is closed too: the index hands none back when every sheet was dropped.
  if (it->second.stream) it->second.stream->Close();
  // The order entry goes first because it->first is gone once the map entry is erased. The search
  // finds its key because Record adds to both containers.
  m_groupOrder.erase(std::find(m_groupOrder.begin(), m_groupOrder.end(), it->first));
  m_groups.erase(it);
}

void GameConfigManager::UnloadAll() {
  // A copy is needed, since UnloadGroup erases from m_groupOrder and would invalidate a loop
  // running over it.
  const std::vector<std::string> keys = m_groupOrder;
  for (const std::string& key : keys) UnloadGroup(key);
}

// Removes one block from the first loaded group whose key contains the first sheet file's name,
// then stops. The match is by substring, so the name a.dat finds the key x/a.dat. An empty block
// name removes nothing, and rows already cached stay.
void GameConfigManager::RestSheetDataByBlockName(std::string_view block_name) {
  if (m_xmlSheetList.empty()) return;
  const std::string& first = m_xmlSheetList.front();
  for (const std::string& key : m_groupOrder) {
    if (key.find(first) == std::string::npos) continue;
    if (!block_name.empty() && !key.empty()) {
      SheetDatabase::Instance().RemoveBlockFormDatabase(key, block_name);
    }
    return;
  }
}

// Follows m_groupOrder to report groups in the order they were loaded. The at() call relies on
// Record and UnloadGroup changing both containers together.
std::vector<std::pair<std::string, GameConfigType>> GameConfigManager::LoadedGroups() const {
  std::vector<std::pair<std::string, GameConfigType>> out;
  for (const std::string& key : m_groupOrder) out.emplace_back(key, m_groups.at(key).type);
  return out;
}

std::optional<std::string> GameConfigManager::GetXMLBytes(std::string_view xmlName,
                                                          std::string* xmlType) {
  return XmlDatabase::Instance().GetXMLBytes(xmlName, xmlType);
}

// The byte getters neither read nor fill the row caches, so they see the databases as they are
// now, even where a cached row is older.
std::optional<std::string> GameConfigManager::GetISheetBytes(std::uint32_t sheetId,
                                                             std::string* sheetType) {
  return SheetDatabase::Instance().GetSheetBytes(TplSheetNameInt, sheetId, sheetType);
}

std::optional<std::string> GameConfigManager::GetSSheetBytes(std::int32_t sheetId,
                                                             std::string* sheetType) {
  return SheetDatabase::Instance().GetSheetBytes(MsgCodeSheetNameString, sheetId, sheetType);
}

// The language here only picks the sheet name. It neither changes m_language nor loads a file, so
// that language's group must already be registered.
std::optional<std::string> GameConfigManager::GetSheetBytesLanguage(std::string_view language,
                                                                    std::string_view sheetKey,
                                                                    std::string* sheetType) {
  return SheetDatabase::Instance().GetSheetBytes(LanguageSheetName(language), sheetKey, sheetType);
}

std::optional<std::string> GameConfigManager::GetSheetBytes(std::string_view sheetName,
                                                            std::uint32_t id,
                                                            std::string* sheetType) {
  return SheetDatabase::Instance().GetSheetBytes(sheetName, id, sheetType);
}

std::optional<std::string> GameConfigManager::GetSheetBytes(std::string_view sheetName,
                                                            std::int32_t id,
                                                            std::string* sheetType) {
  return SheetDatabase::Instance().GetSheetBytes(sheetName, id, sheetType);
}

// The caches are keyed by name or id, not by class, so the first request decides the class of the
// stored row. A later request for a class that the row does not hold gets null instead of a row of
// the wrong type.
GameConfigManager::Row GameConfigManager::Typed(const Row& row, const RowClass& type) {
  return row && type.Holds(*row) ? row : nullptr;
}

GameConfigManager::Row GameConfigManager::XmlMessage(std::string_view xmlName,
                                                     const RowClass& type) {
  std::string key(xmlName);
  auto it = m_xmlCache.find(key);
  if (it == m_xmlCache.end()) {
    Row row = XmlDatabase::Instance().GetMessage(xmlName, type);
    // A miss is not cached, so a document that is registered later can still be found.
    if (!row) return nullptr;
    it = m_xmlCache.emplace(std::move(key), std::move(row)).first;
  }
  return Typed(it->second, type);
}

// The id alone is enough as the cache key because the sheet is fixed.
GameConfigManager::Row GameConfigManager::ISheetMessage(std::uint32_t id, const RowClass& type) {
  auto it = m_sheetCache.find(id);
  if (it == m_sheetCache.end()) {
    Row row = SheetDatabase::Instance().GetSheetMessage(TplSheetNameInt, id, type);
    if (!row) return nullptr;
    it = m_sheetCache.emplace(id, std::move(row)).first;
  }
  return Typed(it->second, type);
}

GameConfigManager::Row GameConfigManager::MessageCodeMessage(std::int32_t code,
                                                             const RowClass& type) {
  auto it = m_msgCodeCache.find(code);
  if (it == m_msgCodeCache.end()) {
    // The cache keeps the signed code, but the lookup takes it as unsigned: -52201 becomes
    // 4294915095.
    Row row = SheetDatabase::Instance().GetSheetMessage(MsgCodeSheetNameString,
                                                        static_cast<std::uint32_t>(code), type);
    if (!row) return nullptr;
    it = m_msgCodeCache.emplace(code, std::move(row)).first;
  }
  return Typed(it->second, type);
}

// Gets a text row and makes its language the current one. A key is cached as a row or as a list,
// whichever was asked for first, and an entry made by KSheetList has no row to give here.
GameConfigManager::Row GameConfigManager::SSheetMessage(std::string_view id,
                                                        std::string_view language,
                                                        const RowClass& type) {
  std::string key(id);
  if (language != m_language) {
    // The keys do not include the language, so rows of the previous one must go before the switch.
    m_keyCache.clear();
    m_language = std::string(language);
    const std::string file = LanguageFileName(m_language);
    if (std::find(m_languageKeys.begin(), m_languageKeys.end(), file) == m_languageKeys.end()) {
      // A failed load is logged and the lookup still runs, returning null if the sheet has no such
      // row.
      if (engine::Status status = LoadSheetFile(file); !status.ok()) {
        engine::Debug::LogError("GameConfigManager: " + status.message());
      }
    }
  } else if (auto it = m_keyCache.find(key); it != m_keyCache.end()) {
    return Typed(it->second.row, type);
  }
  Row row = SheetDatabase::Instance().GetSheetMessage(LanguageSheetName(m_language), id, type);
  if (!row) return nullptr;
  // The key cannot be present here: either the cache was just cleared or the search above missed.
  KeyEntry& entry = m_keyCache[key];
  entry = KeyEntry{row, nullptr, nullptr};
  return Typed(row, type);
}

GameConfigManager::RowList GameConfigManager::KSheetList(std::string_view id,
                                                         std::string_view language,
                                                         const RowClass& type) {
  std::string key(id);
  auto it = m_keyCache.find(key);
  if (it == m_keyCache.end()) {
    auto rows = SheetDatabase::Instance().GetSheetMessages(LanguageSheetName(language), id, type);
    // Unlike a missing row, an empty result is cached, as an empty list.
    auto list = std::make_shared<std::vector<Row>>(rows.begin(), rows.end());
    it = m_keyCache.emplace(std::move(key), KeyEntry{nullptr, std::move(list), type}).first;
  }
  // The list is checked against the class it was built for, not row by row, which settles the
  // matter for an empty list too. An entry made by SSheetMessage has no list and gives null.
  if (!it->second.list || !(it->second.listType == type)) return nullptr;
  return it->second.list;
}

// Builds a new row from the text on each call and caches nothing. A null result means that the
// class has no prototype or that the text could not be read.
GameConfigManager::Row GameConfigManager::XmlTextMessage(std::string_view text,
                                                         const google::protobuf::Descriptor* type) {
  const google::protobuf::Message* prototype = RowPrototype(type);
  if (prototype == nullptr) return nullptr;
  // New() passes ownership to the caller, so the shared pointer also frees a half-filled row when
  // reading fails.
  std::shared_ptr<google::protobuf::Message> row(prototype->New());
  if (engine::Status status = ReadXmlRow(text, row.get()); !status.ok()) {
    engine::Debug::LogError("GameConfigManager: " + type->full_name() +
                            " from XML text: " + status.message());
    return nullptr;
  }
  return row;
}

}  // namespace schema
