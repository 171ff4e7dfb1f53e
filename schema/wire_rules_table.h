// The generated per-class wire-rule passes (see schema/gen/wire_rules_gen.cc), as a table indexed
// by nothing in particular; schema/wire_format.cpp builds its descriptor look-up from it.
// Internal to schema/. The table is static data: any thread may read it.
#pragma once

#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace schema::detail {

// One class of the schema. Plain numbers only: the table is constant data that needs no relocation
// when the program is loaded (it stays shared with the program's file).
struct WireRuleEntry {
  // Where the name of the .proto file that declares the class (for per-file counts) starts in
  // kWireRuleFileNames.
  std::uint32_t file_at;
  // Where the generated class's C++ type name (as std::type_info::name() gives it) starts in
  // kWireRuleTypeNames.
  std::uint32_t type_at;
  // A row-shaped configuration row, analytics event record or template row: it has the row text
  // form.
  bool row_shaped;
  // The row has an XML form (schema/xml_row.h).
  bool xml_row;
};

extern const WireRuleEntry kWireRuleEntries[];
extern const std::size_t kWireRuleEntryCount;
// The declaring files' names, each ended by a NUL.
extern const char kWireRuleFileNames[];
// The classes' C++ type names, each ended by a NUL, and the entries' indexes in the order of those
// names (kWireRuleEntryCount of them).
extern const char kWireRuleTypeNames[];
extern const std::uint32_t kWireRuleByType[];

// The full names of the schema classes the program's table leaves out (those of the files no code
// of the program uses; the tests' table holds them too), sorted, each ended by a NUL; and whether
// a name is one of them.
extern const char kLeftOutClassNames[];
extern const std::size_t kLeftOutClassCount;
bool IsLeftOutClass(std::string_view fullName);

// The generated class's default instance of an entry of kWireRuleEntries; its reflection
// identifies messages of the class.
const google::protobuf::Message& EntryPrototype(const WireRuleEntry& entry);
// Before encoding a message of the entry's generated class: clears optional fields that hold their
// default, sets unset required scalars to their default (so they are written), recursing into
// nested messages.
void NormalizeAs(const WireRuleEntry& entry, google::protobuf::Message& message);
// After decoding one: false when an enumeration field holds an undeclared value; drops unknown
// fields of the plain records; recurses into nested messages.
bool CheckAs(const WireRuleEntry& entry, google::protobuf::Message& message);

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
