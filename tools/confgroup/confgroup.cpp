#include "tools/confgroup/confgroup.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "schema/group_file.h"
#include "schema/group_file_writer.h"
#include "schema/xml_row.h"

namespace confgroup {
namespace {

enum class ListCode : int {
  kOk = 0,
  kBadLine = 1,    // a line that is no item of a group list, or one out of place
  kBadRow = 2,     // a row that does not read as its class
  kUnreadable = 3  // a file that cannot be read or written
};

std::string_view CodeText(ListCode code) {
  switch (code) {
    case ListCode::kOk:
      return "ok";
    case ListCode::kBadLine:
      return "bad group list line";
    case ListCode::kBadRow:
      return "row does not read as its class";
    case ListCode::kUnreadable:
      return "file cannot be read";
  }
  return "unknown group list code";
}

// The next blank-separated word of `rest`, which loses it and the blanks after it.
std::string_view Word(std::string_view& rest) {
  const std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const std::size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  const std::size_t next = rest.find_first_not_of(" \t");
  rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  return word;
}

engine::Result<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return engine::Failure(ListCode::kUnreadable, "cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ListReader {
 public:
  explicit ListReader(const std::filesystem::path& folder) : m_folder(folder) {}

  engine::Status Line(std::string_view line) {
    if (IsComment(line)) return {};
    std::string_view rest = line;
    const std::string_view what = Word(rest);
    if (what.empty()) return {};
    if (what == "documents" || what == "tables") {
      if (m_kind != Kind::kNone) return Bad("a second group in one list");
      m_kind = what == "documents" ? Kind::kDocuments : Kind::kTables;
      m_groupKey = std::string(Word(rest));
      if (m_groupKey.empty() || m_groupKey.size() > schema::kMaxGroupName || !rest.empty())
        return Bad("a group needs one key of at most 1024 bytes");
      return {};
    }
    if (what == "sheet") {
      if (m_kind != Kind::kTables) return Bad("a sheet outside a table group");
      schema::GroupSheet sheet;
      sheet.name = std::string(Word(rest));
      const std::string_view keyed = Word(rest);
      if (sheet.name.empty() || sheet.name.size() > schema::kMaxGroupName ||
          (keyed != "id" && keyed != "key") || !rest.empty())
        return Bad("a sheet needs a name and \"id\" or \"key\"");
      sheet.keyed = keyed == "key";
      m_sheets.push_back(std::move(sheet));
      return {};
    }
    if (what == "doc" || what == "row") {
      const bool doc = what == "doc";
      if (doc ? m_kind != Kind::kDocuments : m_sheets.empty())
        return Bad(doc ? "a document outside a document group" : "a row outside a sheet");
      schema::GroupRow row;
      const std::string_view name = Word(rest);
      const std::string_view type = Word(rest);
      if (name.empty() || type.empty()) return Bad("an item needs a name or id and a row type");
      if (doc) {
        if (name.size() > schema::kMaxGroupName) return Bad("a document name over 1024 bytes");
        row.key = std::string(name);
      } else if (m_sheets.back().keyed) {
        if (name.size() > 255) return Bad("a key over 255 bytes");
        row.key = std::string(name);
      } else {
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error != std::errc() || end != name.data() + name.size() || id < INT32_MIN ||
            id > UINT32_MAX)
          return Bad("an id must be a 32-bit integer");
        row.id = static_cast<std::uint32_t>(id);
      }
      auto payload = Row(type, rest);
      if (!payload) return Bad(payload.message());
      row.payload = std::move(*payload);
      row.typeIndex = TypeIndex(std::string(type));
      if (doc) {
        m_items.push_back(std::move(row));
      } else {
        m_sheets.back().rows.push_back(std::move(row));
      }
      return {};
    }
    return Bad("unknown item \"" + std::string(what) + "\"");
  }

  engine::Result<std::vector<std::uint8_t>> Finish() {
    if (m_kind == Kind::kNone) return engine::Failure(ListCode::kBadLine, "no group in the list");
    if (m_types.size() > 65535 || m_items.size() > 65535 || m_sheets.size() > 65535)
      return engine::Failure(ListCode::kBadLine, "more than 65,535 items in one group");
    return m_kind == Kind::kDocuments ? schema::WriteDocumentGroup(m_groupKey, m_items, m_types)
                                      : schema::WriteTableGroup(m_groupKey, m_sheets, m_types);
  }

  void set_line(int line) { m_line = line; }

 private:
  enum class Kind { kNone, kDocuments, kTables };

  // A '#' starts a comment only at the start of a line (text-form rows may hold '#' in strings).
  static bool IsComment(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    return start != std::string_view::npos && line[start] == '#';
  }

  engine::Status Bad(const std::string& why) const {
    return engine::Failure(ListCode::kBadLine, "line " + std::to_string(m_line) + ": " + why);
  }

  std::uint16_t TypeIndex(const std::string& type) {
    auto [it, added] = m_typeIndex.emplace(type, m_types.size());
    if (added) m_types.push_back(type);
    return static_cast<std::uint16_t>(it->second);
  }

  engine::Result<std::string> Row(std::string_view type, std::string_view source) const {
    const google::protobuf::Descriptor* descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
            std::string(type));
    if (descriptor == nullptr) {
      return engine::Failure(ListCode::kBadRow, "no row class " + std::string(type));
    }
    std::unique_ptr<google::protobuf::Message> row(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
    std::string text(source);
    bool xml = false;
    if (!source.empty() && source.front() == '@') {
      const std::filesystem::path path = m_folder / std::string(source.substr(1));
      auto file = ReadFile(path);
      if (!file) return file.status();
      text = std::move(*file);
      xml = path.extension() == ".xml";
    }
    if (xml) {
      if (engine::Status status = schema::ReadXmlRow(text, row.get()); !status.ok()) {
        return engine::Failure(ListCode::kBadRow, status.message());
      }
    } else if (!google::protobuf::TextFormat::ParseFromString(text, row.get())) {
      return engine::Failure(ListCode::kBadRow, "not the text form of " + std::string(type));
    }
    return row->SerializeAsString();
  }

  std::filesystem::path m_folder;
  int m_line = 0;
  Kind m_kind = Kind::kNone;
  std::string m_groupKey;
  std::vector<schema::GroupSheet> m_sheets;
  std::vector<schema::GroupRow> m_items;
  std::vector<std::string> m_types;
  std::map<std::string, std::size_t> m_typeIndex;
};

}  // namespace

engine::Result<std::vector<std::uint8_t>> BuildGroupFile(std::string_view list,
                                                         const std::filesystem::path& folder) {
  ListReader reader(folder);
  int number = 0;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.set_line(++number);
    if (engine::Status status = reader.Line(line); !status.ok()) return status;
  }
  return reader.Finish();
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: confgroup <group list> <group file>\n";
    return 1;
  }
  const std::filesystem::path listPath = argv[1];
  auto list = ReadFile(listPath);
  auto bytes = list ? BuildGroupFile(*list, listPath.parent_path())
                    : engine::Result<std::vector<std::uint8_t>>(list.status());
  if (!bytes) {
    std::cerr << "confgroup: " << listPath.string() << ": " << bytes.message() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()),
            static_cast<std::streamsize>(bytes->size()));
  if (!out) {
    std::cerr << "confgroup: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace confgroup
