#include "schema/wire_format.h"

#include <limits>
#include <typeinfo>
#include <unordered_map>

#include "schema/proto/envelope.pb.h"
#include "schema/wire_rules_table.h"

namespace schema {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::Message;

struct Table {
  std::unordered_map<const Descriptor*, const detail::WireRuleEntry*> by_descriptor;
  std::vector<const Message*> classes;
};

const Table& GetTable() {
  static const Table table = [] {
    Table t;
    t.by_descriptor.reserve(detail::kWireRuleEntryCount);
    t.classes.reserve(detail::kWireRuleEntryCount);
    for (std::size_t i = 0; i < detail::kWireRuleEntryCount; ++i) {
      const detail::WireRuleEntry& e = detail::kWireRuleEntries[i];
      t.by_descriptor.emplace(e.prototype->GetDescriptor(), &e);
      t.classes.push_back(e.prototype);
    }
    return t;
  }();
  return table;
}

// The entry for a message, only when it is an instance of the generated class (a dynamic message
// over the same descriptor is another C++ type and cannot take the generated passes).
const detail::WireRuleEntry* Find(const Message& message) {
  // Callers tend to repeat one class; remember the last one found on this thread by its C++ type,
  // which also spares the descriptor look-up.
  thread_local const std::type_info* last_type = nullptr;
  thread_local const detail::WireRuleEntry* last_entry = nullptr;
  const std::type_info& type = typeid(message);
  if (last_type != nullptr && *last_type == type) return last_entry;
  const Table& t = GetTable();
  auto it = t.by_descriptor.find(message.GetDescriptor());
  if (it == t.by_descriptor.end()) return nullptr;
  const Message& prototype = *it->second->prototype;
  if (typeid(prototype) != type) return nullptr;
  last_type = &type;
  last_entry = it->second;
  return last_entry;
}

}  // namespace

engine::Status Normalize(Message& message) {
  const detail::WireRuleEntry* entry = Find(message);
  if (entry == nullptr) return Failure(Code::kNotSchemaClass);
  entry->normalize(message);
  return engine::Status::Ok();
}

engine::Status Encode(Message& message, std::string* out) {
  out->clear();
  const detail::WireRuleEntry* entry = Find(message);
  if (entry == nullptr) return Failure(Code::kNotSchemaClass);
  entry->normalize(message);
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
  if (!entry->check(*message)) {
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
  if (d->full_name() == "Velotra.Common.Config.PBMsgEmpty") return std::nullopt;
  return d->full_name();
}

const std::vector<const Message*>& SchemaClasses() { return GetTable().classes; }

}  // namespace schema
