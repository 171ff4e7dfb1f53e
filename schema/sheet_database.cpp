#include "schema/sheet_database.h"

#include <algorithm>
#include <utility>

#include <google/protobuf/message.h>

#include "engine/log.h"
#include "engine/seam.h"

namespace schema {

namespace {

// Binary search then widening over the run of equal values; the run's offsets in file order.
template <class T, class V>
void FindRun(const std::vector<T>& values, const std::vector<std::int32_t>& offsets,
             const V& wanted, std::vector<std::int32_t>* out) {
  std::size_t low = 0;
  std::size_t high = values.size();
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (values[middle] == wanted) {
      std::size_t first = middle;
      while (first > 0 && values[first - 1] == wanted) --first;
      std::size_t last = middle;
      while (last + 1 < values.size() && values[last + 1] == wanted) ++last;
      out->insert(out->end(), offsets.begin() + static_cast<std::ptrdiff_t>(first),
                  offsets.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      return;
    }
    if (wanted < values[middle]) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
}

}  // namespace

SheetDatabase& SheetDatabase::Instance() {
  static SheetDatabase instance;
  return instance;
}

std::optional<std::string> SheetDatabase::AddToDatabase(std::shared_ptr<engine::Stream> stream,
                                                        std::vector<std::string>* addedSheets) {
  if (!stream) {
    engine::Debug::LogError("Sheet group file: no stream");
    return std::nullopt;
  }
  GroupIndexReader reader(*stream);
  std::string groupKey = reader.ReadName();
  if (reader.ok() && m_groups.count(groupKey) > 0) return std::nullopt;

  // Read the whole index before registering anything, so a damaged file leaves no trace.
  struct Sheet {
    std::string name;
    bool keyed = false;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> keys;
    std::vector<std::int32_t> offsets;
  };
  const std::uint16_t sheetCount = reader.ReadUShort();
  std::vector<std::int32_t> sheetOffsets;
  if (reader.Fits(sheetCount, 4)) {
    sheetOffsets.reserve(sheetCount);
    for (std::uint16_t i = 0; i < sheetCount; ++i) sheetOffsets.push_back(reader.ReadInt());
  }
  std::vector<Sheet> sheets;
  if (reader.ok()) sheets.reserve(sheetOffsets.size());
  for (std::int32_t offset : sheetOffsets) {
    if (!reader.ok()) break;
    reader.SeekTo(offset);
    Sheet sheet;
    sheet.name = reader.ReadName();
    const std::uint32_t word = reader.ReadUInt();
    sheet.keyed = (word & 0x80000000u) != 0;
    const std::uint32_t count = word & 0x7FFFFFFFu;
    if (!reader.Fits(count, sheet.keyed ? 5 : 8)) break;
    sheet.offsets.reserve(count);
    if (sheet.keyed) {
      sheet.keys.reserve(count);
      for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
        sheet.keys.push_back(reader.ReadBytes(reader.ReadByte()));
        sheet.offsets.push_back(reader.ReadInt());
      }
    } else {
      sheet.ids.reserve(count);
      for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
        sheet.ids.push_back(reader.ReadUInt());
        sheet.offsets.push_back(reader.ReadInt());
      }
    }
    sheets.push_back(std::move(sheet));
  }
  std::vector<std::string> typeNames = ReadTypeNames(reader);
  if (!reader.ok()) {
    engine::Debug::LogError("Sheet group file '" + groupKey +
                            "' refused: " + reader.status().message());
    return std::nullopt;
  }

  auto finder = std::make_shared<GroupTypeFinder>(groupKey, std::move(typeNames));
  std::vector<std::string> names(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Sheet& sheet = sheets[i];
    if (m_idSheets.count(sheet.name) > 0 || m_keySheets.count(sheet.name) > 0) {
      engine::Debug::LogError("Sheet '" + sheet.name + "' is already existed !");
      continue;
    }
    if (sheet.keyed) {
      m_keySheets.emplace(sheet.name, KeySheetData{stream, finder, std::move(sheet.keys),
                                                   std::move(sheet.offsets)});
    } else {
      m_idSheets.emplace(
          sheet.name, IdSheetData{stream, finder, std::move(sheet.ids), std::move(sheet.offsets)});
    }
    names[i] = sheet.name;
    if (addedSheets) addedSheets->push_back(sheet.name);
  }
  m_groups.emplace(groupKey, std::move(names));
  return groupKey;
}

void SheetDatabase::Reset() {
  m_groups.clear();
  m_idSheets.clear();
  m_keySheets.clear();
  m_scratch.clear();
}

std::shared_ptr<engine::Stream> SheetDatabase::RemoveFromDatabase(std::string_view groupKey) {
  auto group = m_groups.find(groupKey);
  if (group == m_groups.end()) return nullptr;
  std::shared_ptr<engine::Stream> stream;
  auto take = [&](std::shared_ptr<engine::Stream> s) {
    if (!stream) {
      stream = std::move(s);
    } else if (s != stream) {
      engine::Debug::LogError("Multi group files contains the same group key '" + group->first +
                              "' !");
    }
  };
  for (const std::string& name : group->second) {
    if (name.empty()) continue;
    if (auto it = m_idSheets.find(name); it != m_idSheets.end()) {
      take(it->second.stream);
      m_idSheets.erase(it);
    } else if (auto kt = m_keySheets.find(name); kt != m_keySheets.end()) {
      take(kt->second.stream);
      m_keySheets.erase(kt);
    }
  }
  m_groups.erase(group);
  return stream;
}

void SheetDatabase::RemoveBlockFormDatabase(std::string_view groupKey,
                                            std::string_view block_name) {
  auto group = m_groups.find(groupKey);
  if (group == m_groups.end()) return;
  if (std::find(group->second.begin(), group->second.end(), block_name) == group->second.end()) {
    return;
  }
  if (auto it = m_idSheets.find(block_name); it != m_idSheets.end()) m_idSheets.erase(it);
  if (auto it = m_keySheets.find(block_name); it != m_keySheets.end()) m_keySheets.erase(it);
}

std::vector<std::int32_t> SheetDatabase::FindRows(std::string_view sheetName,
                                                  std::uint32_t id) const {
  std::vector<std::int32_t> out;
  if (auto it = m_idSheets.find(sheetName); it != m_idSheets.end()) {
    FindRun(it->second.ids, it->second.offsets, id, &out);
  }
  return out;
}

std::vector<std::int32_t> SheetDatabase::FindRows(std::string_view sheetName,
                                                  std::string_view key) const {
  std::vector<std::int32_t> out;
  if (auto it = m_keySheets.find(sheetName); it != m_keySheets.end()) {
    FindRun(it->second.keys, it->second.offsets, key, &out);
  }
  return out;
}

std::optional<std::string> SheetDatabase::ReadRow(const std::shared_ptr<engine::Stream>& stream,
                                                  GroupTypeFinder& types,
                                                  std::string_view sheetName,
                                                  std::string* sheetType) {
  if (m_scratch.empty()) return std::nullopt;
  auto record = ReadGroupRecord(*stream, types, m_scratch.front());
  if (!record) {
    engine::Debug::LogError("Sheet '" + std::string(sheetName) + "': " + record.message());
    return std::nullopt;
  }
  if (sheetType) *sheetType = std::move(record->typeName);
  return std::move(record->payload);
}

std::optional<std::string> SheetDatabase::GetSheetBytes(std::string_view sheetName, std::int32_t id,
                                                        std::string* sheetType) {
  return GetSheetBytes(sheetName, static_cast<std::uint32_t>(id), sheetType);
}

std::optional<std::string> SheetDatabase::GetSheetBytes(std::string_view sheetName,
                                                        std::uint32_t id, std::string* sheetType) {
  if (sheetType) sheetType->clear();
  m_scratch.clear();
  auto it = m_idSheets.find(sheetName);
  if (it == m_idSheets.end()) return std::nullopt;
  FindRun(it->second.ids, it->second.offsets, id, &m_scratch);
  return ReadRow(it->second.stream, *it->second.typeFinder, sheetName, sheetType);
}

std::optional<std::string> SheetDatabase::GetSheetBytes(std::string_view sheetName,
                                                        std::string_view key,
                                                        std::string* sheetType) {
  if (sheetType) sheetType->clear();
  m_scratch.clear();
  auto it = m_keySheets.find(sheetName);
  if (it == m_keySheets.end()) return std::nullopt;
  FindRun(it->second.keys, it->second.offsets, key, &m_scratch);
  return ReadRow(it->second.stream, *it->second.typeFinder, sheetName, sheetType);
}

std::vector<std::shared_ptr<google::protobuf::Message>> SheetDatabase::DecodeRows(
    const std::shared_ptr<engine::Stream>& stream, GroupTypeFinder& types,
    std::string_view sheetName, const RowClass& wanted, bool all) {
  std::vector<std::shared_ptr<google::protobuf::Message>> rows;
  for (const std::int32_t offset : m_scratch) {
    auto row = DecodeGroupRecord(*stream, types, offset, wanted);
    if (!row) {
      engine::Debug::LogError("Sheet '" + std::string(sheetName) + "': " + row.message());
      continue;
    }
    if (!*row) continue;
    rows.push_back(std::move(*row));
    if (!all) break;
  }
  return rows;
}

std::shared_ptr<google::protobuf::Message> SheetDatabase::GetSheetMessage(
    std::string_view sheetName, std::uint32_t id, const RowClass& wanted) {
  m_scratch.clear();
  auto it = m_idSheets.find(sheetName);
  if (it == m_idSheets.end()) return nullptr;
  FindRun(it->second.ids, it->second.offsets, id, &m_scratch);
  auto rows = DecodeRows(it->second.stream, *it->second.typeFinder, sheetName, wanted, false);
  return rows.empty() ? nullptr : std::move(rows.front());
}

std::shared_ptr<google::protobuf::Message> SheetDatabase::GetSheetMessage(
    std::string_view sheetName, std::string_view key, const RowClass& wanted) {
  m_scratch.clear();
  auto it = m_keySheets.find(sheetName);
  if (it == m_keySheets.end()) return nullptr;
  FindRun(it->second.keys, it->second.offsets, key, &m_scratch);
  auto rows = DecodeRows(it->second.stream, *it->second.typeFinder, sheetName, wanted, false);
  return rows.empty() ? nullptr : std::move(rows.front());
}

std::vector<std::shared_ptr<google::protobuf::Message>> SheetDatabase::GetSheetMessages(
    std::string_view sheetName, std::uint32_t id, const RowClass& wanted) {
  m_scratch.clear();
  auto it = m_idSheets.find(sheetName);
  if (it == m_idSheets.end()) return {};
  FindRun(it->second.ids, it->second.offsets, id, &m_scratch);
  return DecodeRows(it->second.stream, *it->second.typeFinder, sheetName, wanted, true);
}

std::vector<std::shared_ptr<google::protobuf::Message>> SheetDatabase::GetSheetMessages(
    std::string_view sheetName, std::string_view key, const RowClass& wanted) {
  m_scratch.clear();
  auto it = m_keySheets.find(sheetName);
  if (it == m_keySheets.end()) return {};
  FindRun(it->second.keys, it->second.offsets, key, &m_scratch);
  return DecodeRows(it->second.stream, *it->second.typeFinder, sheetName, wanted, true);
}

void SheetDatabase::GetAllSheets(std::vector<std::string>* sheets) const {
  if (!sheets) return;
  for (const auto& [name, data] : m_idSheets) sheets->push_back(name);
  for (const auto& [name, data] : m_keySheets) sheets->push_back(name);
}

std::span<const std::uint32_t> SheetDatabase::GetSheetItemIds(std::string_view sheetName) const {
  auto it = m_idSheets.find(sheetName);
  if (it == m_idSheets.end()) return {};
  return it->second.ids;
}

std::span<const std::string> SheetDatabase::GetSheetItemKeys(std::string_view sheetName) const {
  auto it = m_keySheets.find(sheetName);
  if (it == m_keySheets.end()) return {};
  return it->second.keys;
}

}  // namespace schema

namespace schema {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"schema.SheetDatabase", engine::ResetLayer::Schema,
                                         [] { SheetDatabase::Instance().Reset(); }};

}  // namespace
}  // namespace schema
