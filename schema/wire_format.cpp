#include "schema/wire_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "schema/proto/envelope.pb.h"
#include "schema/wire_rules_table.h"

namespace schema {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::Message;

// The schema classes and their entries by descriptor. A class's descriptor is built only when a
// message of its file is first looked up: building every file's descriptors up front would keep
// about a megabyte of descriptors the program never uses.
class Table {
 public:
  Table() {
    for (std::size_t i = 0; i < detail::kWireRuleEntryCount; ++i) {
      const detail::WireRuleEntry& e = detail::kWireRuleEntries[i];
      m_byFile[std::string_view(detail::kWireRuleFileNames + e.file_at)].push_back(&e);
    }
  }

  const std::vector<const Message*>& classes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_classes.empty()) {
      m_classes.reserve(detail::kWireRuleEntryCount);
      for (std::size_t i = 0; i < detail::kWireRuleEntryCount; ++i)
        m_classes.push_back(&detail::EntryPrototype(detail::kWireRuleEntries[i]));
    }
    return m_classes;
  }

  const detail::WireRuleEntry* Find(const Descriptor* descriptor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto it = m_byDescriptor.find(descriptor); it != m_byDescriptor.end()) return it->second;
    // The entries of the descriptor's file, indexed once.
    auto file = m_byFile.find(descriptor->file()->name());
    if (file == m_byFile.end() || file->second.empty()) return nullptr;
    for (const detail::WireRuleEntry* e : file->second)
      m_byDescriptor.emplace(detail::EntryPrototype(*e).GetDescriptor(), e);
    file->second.clear();
    auto it = m_byDescriptor.find(descriptor);
    return it == m_byDescriptor.end() ? nullptr : it->second;
  }

 private:
  std::mutex m_mutex;
  // The default instances in table order, gathered when first asked for.
  std::vector<const Message*> m_classes;
  // The entries of the files not indexed yet, by file name.
  std::unordered_map<std::string_view, std::vector<const detail::WireRuleEntry*>> m_byFile;
  std::unordered_map<const Descriptor*, const detail::WireRuleEntry*> m_byDescriptor;
};

Table& GetTable() {
  static Table table;
  return table;
}

// The entry of a generated class by its C++ type, found in the table's names without building any
// descriptor (a typed message is encoded and decoded by its generated code alone); null for a type
// that is no schema class.
const detail::WireRuleEntry* FindByType(const std::type_info& type) {
  const char* name = type.name();
  if (*name == '*') ++name;
  const std::uint32_t* begin = detail::kWireRuleByType;
  const std::uint32_t* end = begin + detail::kWireRuleEntryCount;
  const auto nameOf = [](std::uint32_t index) {
    return detail::kWireRuleTypeNames + detail::kWireRuleEntries[index].type_at;
  };
  const std::uint32_t* it = std::lower_bound(
      begin, end, name,
      [&](std::uint32_t index, const char* n) { return std::strcmp(nameOf(index), n) < 0; });
  if (it == end || std::strcmp(nameOf(*it), name) != 0) return nullptr;
  return &detail::kWireRuleEntries[*it];
}

// The entry of a generated class by its C++ type, only when the entry's class is that very type.
const detail::WireRuleEntry* FindGenerated(const std::type_info& type) {
  const detail::WireRuleEntry* entry = FindByType(type);
  if (entry == nullptr) return nullptr;
  const Message& prototype = detail::EntryPrototype(*entry);
  return typeid(prototype) == type ? entry : nullptr;
}

// The entry for a message, only when it is an instance of the generated class (a dynamic message
// over the same descriptor is another C++ type and cannot take the generated passes).
const detail::WireRuleEntry* Find(const Message& message) {
  // Callers tend to repeat one class; remember the last one found on this thread by its C++ type,
  // which also spares the search.
  thread_local const std::type_info* last_type = nullptr;
  thread_local const detail::WireRuleEntry* last_entry = nullptr;
  const std::type_info& type = typeid(message);
  if (last_type != nullptr && *last_type == type) return last_entry;
  const detail::WireRuleEntry* entry = FindGenerated(type);
  if (entry == nullptr) return nullptr;
  last_type = &type;
  last_entry = entry;
  return last_entry;
}

}  // namespace

std::string SchemaClassName(const std::type_info& type) {
  const detail::WireRuleEntry* entry = FindGenerated(type);
  if (entry == nullptr) return {};
  // The table's name is the mangled one: "N", then each part of the full name by its length and
  // itself, then "E".
  std::string_view mangled(detail::kWireRuleTypeNames + entry->type_at);
  std::string name;
  std::size_t at = 1;
  while (at < mangled.size() && mangled[at] != 'E') {
    std::size_t length = 0;
    while (at < mangled.size() && mangled[at] >= '0' && mangled[at] <= '9') {
      length = length * 10 + static_cast<std::size_t>(mangled[at++] - '0');
    }
    if (length == 0 || at + length > mangled.size()) return {};
    if (!name.empty()) name += '.';
    name.append(mangled.substr(at, length));
    at += length;
  }
  return name;
}

namespace {

// The shortest decimal text that reads back as the same value ("10", "1.5", "0.1").
template <class Float>
std::string FloatText(Float value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}

// One value of a field of a row (element `index` of a repeated field, or the field itself).
std::string RowValueText(const Message& row, const google::protobuf::FieldDescriptor* field,
                         int index) {
  using google::protobuf::FieldDescriptor;
  const google::protobuf::Reflection* r = row.GetReflection();
  const bool repeated = field->is_repeated();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(repeated ? r->GetRepeatedInt32(row, field, index)
                                     : r->GetInt32(row, field));
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(repeated ? r->GetRepeatedInt64(row, field, index)
                                     : r->GetInt64(row, field));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(repeated ? r->GetRepeatedUInt32(row, field, index)
                                     : r->GetUInt32(row, field));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(repeated ? r->GetRepeatedUInt64(row, field, index)
                                     : r->GetUInt64(row, field));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return FloatText(repeated ? r->GetRepeatedFloat(row, field, index) : r->GetFloat(row, field));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return FloatText(repeated ? r->GetRepeatedDouble(row, field, index)
                                : r->GetDouble(row, field));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (repeated ? r->GetRepeatedBool(row, field, index) : r->GetBool(row, field)) ? "True"
                                                                                         : "False";
    case FieldDescriptor::CPPTYPE_ENUM: {
      const int number =
          repeated ? r->GetRepeatedEnumValue(row, field, index) : r->GetEnumValue(row, field);
      const auto* value = field->enum_type()->FindValueByNumber(number);
      return value != nullptr ? std::string(value->name()) : std::to_string(number);
    }
    case FieldDescriptor::CPPTYPE_STRING:
      return repeated ? r->GetRepeatedString(row, field, index) : r->GetString(row, field);
    case FieldDescriptor::CPPTYPE_MESSAGE:
      // An absent sub-row prints as nothing, like an absent text.
      if (!repeated && !r->HasField(row, field)) return {};
      return TextForm(repeated ? r->GetRepeatedMessage(row, field, index)
                               : r->GetMessage(row, field))
          .value_or(std::string());
  }
  return {};
}

// "[Name]{field:value, ...}" with the fields in declaration order and lists in square brackets.
std::string RowTextForm(const Message& row) {
  const Descriptor* d = row.GetDescriptor();
  std::string text = "[" + std::string(d->name()) + "]{";
  for (int i = 0; i < d->field_count(); ++i) {
    const auto* field = d->field(i);
    if (i != 0) text += ", ";
    text += field->name();
    text += ':';
    if (!field->is_repeated()) {
      text += RowValueText(row, field, 0);
      continue;
    }
    text += '[';
    const int count = row.GetReflection()->FieldSize(row, field);
    for (int k = 0; k < count; ++k) {
      if (k != 0) text += ", ";
      text += RowValueText(row, field, k);
    }
    text += ']';
  }
  text += '}';
  return text;
}

}  // namespace

namespace detail {

const WireRuleEntry* FindEntry(const Descriptor* descriptor) { return GetTable().Find(descriptor); }

bool IsLeftOutClass(std::string_view fullName) {
  const char* name = kLeftOutClassNames;
  for (std::size_t i = 0; i < kLeftOutClassCount; ++i) {
    const std::string_view candidate(name);
    if (candidate == fullName) return true;
    name += candidate.size() + 1;
  }
  return false;
}

}  // namespace detail

engine::Status Normalize(Message& message) {
  const detail::WireRuleEntry* entry = Find(message);
  if (entry == nullptr) return Failure(Code::kNotSchemaClass);
  detail::NormalizeAs(*entry, message);
  return engine::Status::Ok();
}

engine::Status Encode(Message& message, std::string* out) {
  out->clear();
  const detail::WireRuleEntry* entry = Find(message);
  if (entry == nullptr) return Failure(Code::kNotSchemaClass);
  detail::NormalizeAs(*entry, message);
  // Fails only past 2 GiB.
  if (!message.SerializePartialToString(out)) {
    out->clear();
    return Failure(Code::kTooLarge);
  }
  return engine::Status::Ok();
}

engine::Status Decode(std::string_view bytes, Message* message) {
  const detail::WireRuleEntry* entry = Find(*message);
  if (entry == nullptr) {
    message->Clear();
    return Failure(Code::kNotSchemaClass);
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    message->Clear();
    return Failure(Code::kTooLarge);
  }
  // Parsing clears the message first.
  if (!message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    message->Clear();
    return Failure(Code::kMalformed);
  }
  if (!detail::CheckAs(*entry, *message)) {
    message->Clear();
    return Failure(Code::kUndeclaredEnum);
  }
  return engine::Status::Ok();
}

std::optional<std::string> TextForm(const Message& message) {
  using google::protobuf::DynamicCastToGenerated;
  using Velotra::Common::Config::PBLocalText;
  using Velotra::Common::Config::PBLocalTextList;
  if (const auto* text = DynamicCastToGenerated<PBLocalText>(&message)) {
    const PBLocalText& t = *text;
    // A text that is not set prints as nothing.
    return "[PBLocalText]{text_id:" + std::to_string(t.text_id()) + ", text:" + t.text() +
           ", path:" + t.path() + "}";
  }
  if (const auto* text_list = DynamicCastToGenerated<PBLocalTextList>(&message)) {
    const PBLocalTextList& list = *text_list;
    std::string texts = "[";
    for (int i = 0; i < list.texts_size(); ++i) {
      if (i != 0) texts += ", ";
      texts += *TextForm(list.texts(i));
    }
    texts += "]";
    return "[PBLocalTextList]{language_type:" + list.language_type() + ", texts:" + texts + "}";
  }
  const Descriptor* d = message.GetDescriptor();
  const detail::WireRuleEntry* entry = detail::FindEntry(d);
  if (entry != nullptr && entry->row_shaped) return RowTextForm(message);
  if (d->full_name() == "Velotra.Common.Config.PBMsgEmpty") return std::nullopt;
  return d->full_name();
}

const std::vector<const Message*>& SchemaClasses() { return GetTable().classes(); }

}  // namespace schema
