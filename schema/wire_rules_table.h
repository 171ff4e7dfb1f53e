// The generated per-class wire-rule passes (see schema/gen/wire_rules_gen.cc), as a table indexed
// by nothing in particular; schema/wire_format.cpp builds its descriptor look-up from it.
// Internal to schema/. The table is static data: any thread may read it.
#pragma once

#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>

namespace schema::detail {

struct WireRuleEntry {
  // The generated class's default instance; its reflection identifies messages of the class.
  const google::protobuf::Message* prototype;
  // Before encoding: clears optional fields that hold their default, sets unset required scalars to
  // their default (so they are written), recursing into nested messages.
  void (*normalize)(google::protobuf::Message&);
  // After decoding: false when an enumeration field holds an undeclared value; drops unknown fields
  // of the plain records; recurses into nested messages.
  bool (*check)(google::protobuf::Message&);
  // The .proto file that declares the class (for per-file counts).
  const char* file;
  // A row-shaped configuration row, analytics event record or template row: it has the row text
  // form.
  bool row_shaped;
  // The row has an XML form (schema/xml_row.h).
  bool xml_row;
};

extern const WireRuleEntry kWireRuleEntries[];
extern const std::size_t kWireRuleEntryCount;

// The names of the message ids (EMessageId) and of the answer codes (EMessageCode), without their
// descriptors: the numbers ascending, each name at k...NameAt[i] in k...Names (ended by a NUL).
extern const std::int32_t kMessageIdNumbers[];
extern const std::uint32_t kMessageIdNameAt[];
extern const char kMessageIdNames[];
extern const std::size_t kMessageIdCount;
extern const std::int32_t kMessageCodeNumbers[];
extern const std::uint32_t kMessageCodeNameAt[];
extern const char kMessageCodeNames[];
extern const std::size_t kMessageCodeCount;

// The entry of a schema class by its descriptor (generated or from a pool built over the same
// descriptor set's generated pool), or null. Defined in schema/wire_format.cpp.
const WireRuleEntry* FindEntry(const google::protobuf::Descriptor* descriptor);

}  // namespace schema::detail
