// XmlDatabase: the index of the document groups ("xml_group.dat"): named configuration documents,
// each one record read from the group's stream only when asked for.
//
// A damaged file (truncated, offsets or counts past its end, names too long) registers nothing
// and logs one error; an item that cannot be read (offset or length past the end) answers
// nothing and logs one error; the raw read hands out an item of any stored type name. Other groups
// stay usable.
//
// Main thread only. A plain singleton living for the whole process; it holds the groups' streams
// but never closes them: RemoveFromDatabase hands a group's stream back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

class XmlDatabase {
 public:
  struct DataInfo {
    std::shared_ptr<engine::Stream> stream;
    std::shared_ptr<GroupTypeFinder> typeFinder;
    std::int32_t offset = 0;
    int readCount = 0;
  };

  static XmlDatabase& Instance();

  // Reads a document group from the start of the stream and registers it; the group key, or
  // nullopt when that key is already registered or the file is damaged (nothing registered then).
  std::optional<std::string> AddToDatabase(std::shared_ptr<engine::Stream> stream,
                                           std::vector<std::string>* addedXmls = nullptr);
  void Reset();
  // The group's stream, or null when the group is unknown or has no registered item.
  std::shared_ptr<engine::Stream> RemoveFromDatabase(
      std::string_view groupKey, std::vector<std::string>* removedXmls = nullptr,
      std::vector<std::string>* neverUsedXmls = nullptr);
  // The item's payload with its type name in `xmlType`; counts one read. nullopt and an empty
  // type for an empty or unknown name or an unreadable record.
  std::optional<std::string> GetXMLBytes(std::string_view xmlName, std::string* xmlType);
  // The document as a T (a row class), counting one read: decoded as T when its stored type is T
  // or does not resolve; null for an empty or unknown name, a document of another class, or a
  // record that cannot be read or does not decode (one error logged).
  template <class T>
  std::shared_ptr<T> Get(std::string_view xmlName) {
    return std::static_pointer_cast<T>(GetMessage(xmlName, RowClass::Of<T>()));
  }
  std::shared_ptr<google::protobuf::Message> GetMessage(std::string_view xmlName,
                                                        const RowClass& wanted);
  bool GetGroupXmls(std::string_view groupKey, std::vector<std::string>* xmls) const;
  void GetAllXmls(std::vector<std::string>* xmls) const;

 private:
  std::map<std::string, DataInfo, std::less<>> m_items;
  std::map<std::string, std::vector<std::string>, std::less<>> m_groups;
};

}  // namespace schema
