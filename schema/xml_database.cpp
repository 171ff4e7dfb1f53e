/*
 * Registers document groups in two maps that work together: one leads from an item's name to its
 * stream, type finder, offset and read count, the other from a group's key to its item names in
 * file order. AddToDatabase fills both from the group's header; GetXMLBytes and GetMessage then
 * look an item up, count the read and fetch the record at its offset. RemoveFromDatabase walks the
 * group's names to take its items out again, so the two maps have to change together.
 */
#include "schema/xml_database.h"

#include <google/protobuf/message.h>

#include <utility>

#include "engine/log.h"
#include "engine/seam.h"

namespace schema {

XmlDatabase& XmlDatabase::Instance() {
  static XmlDatabase instance;
  return instance;
}

std::optional<std::string> XmlDatabase::AddToDatabase(std::shared_ptr<engine::Stream> stream,
                                                      std::vector<std::string>* addedXmls) {
  if (!stream) {
    engine::Debug::LogError("Xml group file: no stream");
    return std::nullopt;
  }
  GroupIndexReader reader(*stream);
  std::string groupKey = reader.ReadName();
  // A key already present ends the call without a log line; a failed read of the key goes on to
  // the damage check below, which logs it.
  if (reader.ok() && m_groups.count(groupKey) > 0) return std::nullopt;

  const std::uint16_t count = reader.ReadUShort();
  std::vector<std::pair<std::string, std::int32_t>> entries;
  if (reader.Fits(count, 6)) entries.reserve(count);
  for (std::uint16_t i = 0; i < count && reader.ok(); ++i) {
    // Read in a statement of its own: C++ leaves the evaluation order of function arguments open,
    // and the name has to be read before the offset.
    std::string name = reader.ReadName();
    entries.emplace_back(std::move(name), reader.ReadInt());
  }
  std::vector<std::string> typeNames = ReadTypeNames(reader);
  if (!reader.ok()) {
    engine::Debug::LogError("Xml group file '" + groupKey +
                            "' refused: " + reader.status().message());
    return std::nullopt;
  }

  auto finder = std::make_shared<GroupTypeFinder>(groupKey, std::move(typeNames));
  // An item whose name is taken leaves an empty string in its place: for A, B, C with B already
  // registered, the list becomes A, "", C. RemoveFromDatabase skips that gap, so it does not drop
  // the B of another group.
  std::vector<std::string> names(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& [name, offset] = entries[i];
    if (m_items.count(name) > 0) {
      engine::Debug::LogError("Xml '" + name + "' is already existed !");
      continue;
    }
    m_items.emplace(name, DataInfo{stream, finder, offset, 0});
    names[i] = name;
    if (addedXmls) addedXmls->push_back(name);
  }
  m_groups.emplace(groupKey, std::move(names));
  return groupKey;
}

void XmlDatabase::Reset() {
  m_items.clear();
  m_groups.clear();
}

std::shared_ptr<engine::Stream> XmlDatabase::RemoveFromDatabase(
    std::string_view groupKey, std::vector<std::string>* removedXmls,
    std::vector<std::string>* neverUsedXmls) {
  auto group = m_groups.find(groupKey);
  if (group == m_groups.end()) return nullptr;
  std::shared_ptr<engine::Stream> stream;
  for (const std::string& name : group->second) {
    if (name.empty()) continue;
    auto it = m_items.find(name);
    if (it == m_items.end()) continue;
    // The first item found settles which stream is returned; an item with a different stream is
    // logged but still removed.
    if (!stream) {
      stream = it->second.stream;
    } else if (it->second.stream != stream) {
      engine::Debug::LogError("Multi group files contains the same group key '" + group->first +
                              "' !");
    }
    if (removedXmls) removedXmls->push_back(name);
    if (neverUsedXmls && it->second.readCount == 0) neverUsedXmls->push_back(name);
    m_items.erase(it);
  }
  // Erased last, because the loop and its log line read the names and the key stored in this
  // entry.
  m_groups.erase(group);
  return stream;
}

std::optional<std::string> XmlDatabase::GetXMLBytes(std::string_view xmlName,
                                                    std::string* xmlType) {
  if (xmlType) xmlType->clear();
  if (xmlName.empty()) return std::nullopt;
  auto it = m_items.find(xmlName);
  if (it == m_items.end()) return std::nullopt;
  DataInfo& info = it->second;
  // Counted before the read, so an item whose record cannot be read is still not reported in
  // neverUsedXmls.
  ++info.readCount;
  auto record = ReadGroupRecord(*info.stream, *info.typeFinder, info.offset);
  if (!record) {
    engine::Debug::LogError("Xml '" + it->first + "': " + record.message());
    return std::nullopt;
  }
  if (xmlType) *xmlType = std::move(record->typeName);
  return std::move(record->payload);
}

std::shared_ptr<google::protobuf::Message> XmlDatabase::GetMessage(std::string_view xmlName,
                                                                   const RowClass& wanted) {
  if (xmlName.empty()) return nullptr;
  auto it = m_items.find(xmlName);
  if (it == m_items.end()) return nullptr;
  DataInfo& info = it->second;
  ++info.readCount;
  if (!info.stream) return nullptr;
  // Get casts the result statically to its T, so a row returned from here has to be of the wanted
  // class.
  auto row = DecodeGroupRecord(*info.stream, *info.typeFinder, info.offset, wanted);
  if (!row) {
    engine::Debug::LogError("Xml '" + it->first + "': " + row.message());
    return nullptr;
  }
  return std::move(*row);
}

bool XmlDatabase::GetGroupXmls(std::string_view groupKey, std::vector<std::string>* xmls) const {
  auto group = m_groups.find(groupKey);
  if (group == m_groups.end()) return false;
  // Appends to what the caller's list already holds, with the empty strings of refused items
  // included.
  if (xmls) xmls->insert(xmls->end(), group->second.begin(), group->second.end());
  return true;
}

void XmlDatabase::GetAllXmls(std::vector<std::string>* xmls) const {
  if (!xmls) return;
  for (const auto& [name, info] : m_items) xmls->push_back(name);
}

}  // namespace schema

namespace schema {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"schema.XmlDatabase", engine::ResetLayer::Schema,
                                         [] { XmlDatabase::Instance().Reset(); }};

}  // namespace
}  // namespace schema
