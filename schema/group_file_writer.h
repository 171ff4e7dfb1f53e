// Writes configuration group files in the layout SheetDatabase and XmlDatabase read: header,
// index, type-name table, then the records. For the tests and the build's sample configuration.
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace schema {

struct GroupRow {
  std::uint32_t id = 0;  // for an id-keyed sheet
  std::string key;       // for a string-keyed sheet, or a document's name
  std::uint16_t typeIndex = 0;
  std::string payload;  // the row's encoding
};

struct GroupSheet {
  std::string name;
  bool keyed = false;
  std::vector<GroupRow> rows;  // written sorted by id (unsigned) or key (bytes), stable
};

// A table group file.
std::vector<std::uint8_t> WriteTableGroup(const std::string& groupKey,
                                          const std::vector<GroupSheet>& sheets,
                                          const std::vector<std::string>& typeNames);
// A document group file: each row's key is the document's name, in the order given.
std::vector<std::uint8_t> WriteDocumentGroup(const std::string& groupKey,
                                             const std::vector<GroupRow>& items,
                                             const std::vector<std::string>& typeNames);

}  // namespace schema
