// SheetDatabase: the index of the table groups ("xmlsheet_group.dat", "xmlsheet_{0}.dat"). A
// group's header and index are read when it is added; a row's bytes are read from the group's
// stream only when asked for. Rows are found by sheet name and an id (unsigned 32-bit order) or a
// string key (byte order, the order the group file writer sorts by).
//
// A damaged file (truncated, offsets or counts past its end, names too long) registers nothing
// and logs one error; a row that cannot be read (offset or length past the end) answers nothing
// and logs one error; the raw reads hand out a row of any stored type name. Other groups stay
// usable.
//
// Main thread only (shared stream positions). A plain singleton living for the whole process; it
// holds the groups' streams but never closes them: RemoveFromDatabase hands a group's stream back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stream.h"
#include "schema/group_file.h"

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace schema {

class SheetDatabase {
 public:
  struct IdSheetData {
    std::shared_ptr<engine::Stream> stream;
    std::shared_ptr<GroupTypeFinder> typeFinder;
    std::vector<std::uint32_t> ids;
    std::vector<std::int32_t> offsets;
  };
  struct KeySheetData {
    std::shared_ptr<engine::Stream> stream;
    std::shared_ptr<GroupTypeFinder> typeFinder;
    std::vector<std::string> keys;
    std::vector<std::int32_t> offsets;
  };

  static SheetDatabase& Instance();

  // Reads a table group from the start of the stream and registers it; the group key, or nullopt
  // when that key is already registered or the file is damaged (nothing registered then).
  std::optional<std::string> AddToDatabase(std::shared_ptr<engine::Stream> stream,
                                           std::vector<std::string>* addedSheets = nullptr);
  void Reset();
  // The group's stream, or null when the group is unknown or holds no registered sheet.
  std::shared_ptr<engine::Stream> RemoveFromDatabase(std::string_view groupKey);
  void RemoveBlockFormDatabase(std::string_view groupKey, std::string_view block_name);

  // The payload of the first row under the id or key, with its type name in `sheetType` (empty
  // when the type index names no type); nullopt and an empty type when there is none.
  std::optional<std::string> GetSheetBytes(std::string_view sheetName, std::int32_t id,
                                           std::string* sheetType);
  std::optional<std::string> GetSheetBytes(std::string_view sheetName, std::uint32_t id,
                                           std::string* sheetType);
  std::optional<std::string> GetSheetBytes(std::string_view sheetName, std::string_view key,
                                           std::string* sheetType);
  // Every row offset under the id or key, in file order (the lookup behind GetSheetBytes).
  std::vector<std::int32_t> FindRows(std::string_view sheetName, std::uint32_t id) const;
  std::vector<std::int32_t> FindRows(std::string_view sheetName, std::string_view key) const;

  // Typed reads (T a row class): the first row under the id or key that is a T, or whose stored
  // type does not resolve (decoded as T); null when none qualifies. A row that cannot be read or
  // does not decode logs one error and is passed over.
  template <class T>
  std::shared_ptr<T> GetSheetItem(std::string_view sheetName, std::uint32_t id) {
    return std::static_pointer_cast<T>(GetSheetMessage(sheetName, id, RowClass::Of<T>()));
  }
  template <class T>
  std::shared_ptr<T> GetSheetItem(std::string_view sheetName, std::int32_t id) {
    return GetSheetItem<T>(sheetName, static_cast<std::uint32_t>(id));
  }
  template <class T>
  std::shared_ptr<T> GetSheetItem(std::string_view sheetName, std::string_view key) {
    return std::static_pointer_cast<T>(GetSheetMessage(sheetName, key, RowClass::Of<T>()));
  }
  // Every qualifying row under the id or key, in file order, as a new list (empty for none).
  template <class T>
  std::vector<std::shared_ptr<T>> GetSheetItems(std::string_view sheetName, std::int32_t id) {
    return Cast<T>(GetSheetMessages(sheetName, static_cast<std::uint32_t>(id), RowClass::Of<T>()));
  }
  template <class T>
  std::vector<std::shared_ptr<T>> GetSheetItems(std::string_view sheetName, std::string_view key) {
    return Cast<T>(GetSheetMessages(sheetName, key, RowClass::Of<T>()));
  }
  // The typed reads for a row class known by its descriptor; the rows are of that class.
  std::shared_ptr<google::protobuf::Message> GetSheetMessage(std::string_view sheetName,
                                                             std::uint32_t id,
                                                             const RowClass& wanted);
  std::shared_ptr<google::protobuf::Message> GetSheetMessage(std::string_view sheetName,
                                                             std::string_view key,
                                                             const RowClass& wanted);
  std::vector<std::shared_ptr<google::protobuf::Message>> GetSheetMessages(
      std::string_view sheetName, std::uint32_t id, const RowClass& wanted);
  std::vector<std::shared_ptr<google::protobuf::Message>> GetSheetMessages(
      std::string_view sheetName, std::string_view key, const RowClass& wanted);

  void GetAllSheets(std::vector<std::string>* sheets) const;
  // The sheet's ids / keys in file order (empty for no such sheet); valid until the sheet goes.
  std::span<const std::uint32_t> GetSheetItemIds(std::string_view sheetName) const;
  std::span<const std::string> GetSheetItemKeys(std::string_view sheetName) const;

 private:
  template <class T>
  static std::vector<std::shared_ptr<T>> Cast(
      std::vector<std::shared_ptr<google::protobuf::Message>> rows) {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(rows.size());
    for (auto& row : rows) out.push_back(std::static_pointer_cast<T>(std::move(row)));
    return out;
  }
  // Decodes the rows of m_scratch in order, stopping after the first qualifying one unless `all`.
  std::vector<std::shared_ptr<google::protobuf::Message>> DecodeRows(
      const std::shared_ptr<engine::Stream>& stream, GroupTypeFinder& types,
      std::string_view sheetName, const RowClass& wanted, bool all);
  std::optional<std::string> ReadRow(const std::shared_ptr<engine::Stream>& stream,
                                     GroupTypeFinder& types, std::string_view sheetName,
                                     std::string* sheetType);

  std::map<std::string, std::vector<std::string>, std::less<>> m_groups;
  std::map<std::string, IdSheetData, std::less<>> m_idSheets;
  std::map<std::string, KeySheetData, std::less<>> m_keySheets;
  std::vector<std::int32_t> m_scratch;
};

}  // namespace schema
