// The schema's wire rules on top of libprotobuf: encode and decode any message class of the
// schema (the generated classes under schema/proto) so that the bytes follow the protocol:
// - an optional field that holds its default is not written; a required field is always written
//   (an unset required number, boolean or enumeration is written as its default; an unset required
//   text or message has no value and is left out, encoding does not refuse it);
// - decoding fails on malformed bytes and on an enumeration value that the enumeration does not
//   declare; a missing required field is not an error (it reads as its initial value);
// - unknown fields are kept by the message classes and dropped by the plain records (the
//   connection's housekeeping records and the envelope);
// - repeated numbers are written one key per element; both forms are read.
// Failures are engine::Status values holding a schema::Code (schema/schema_code.h).
// Any thread may call these on messages it owns; the functions keep no state besides a table built
// once on first use.
#pragma once

#include <google/protobuf/message.h>

#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/result.h"
#include "schema/schema_code.h"

namespace schema {

// Brings `message` to its wire form (see above) and appends nothing: `out` is replaced by the
// bytes (emptied on failure). The message itself is normalised in place (a cleared default reads
// the same). Fails with kNotSchemaClass or kTooLarge.
[[nodiscard]] engine::Status Encode(google::protobuf::Message& message, std::string* out);

// Decodes `bytes` into `message` (cleared first). On failure (kMalformed, kUndeclaredEnum,
// kNotSchemaClass, kTooLarge) the message is cleared again.
[[nodiscard]] engine::Status Decode(std::string_view bytes, google::protobuf::Message* message);

// Applies the encode-side rules in place without serialising. Fails with kNotSchemaClass.
[[nodiscard]] engine::Status Normalize(google::protobuf::Message& message);

// The text form of a schema class: the localisation records have their own forms; the row-shaped
// configuration rows, analytics event records and template rows read "[Name]{field:value, ...}"
// (fields in declaration order; texts as they are, an absent text or sub-row as nothing; numbers in
// decimal; booleans "True"/"False"; enumeration values by name; sub-rows by their own text form;
// lists as
// "[a, b]"); PBMsgEmpty has none (nullopt, a null text); every other class shows its full type
// name.
std::optional<std::string> TextForm(const google::protobuf::Message& message);

// The full type name ("Velotra.Common.Config.ConfLang") of a generated schema class the program
// carries, by its C++ type, found without building any descriptor; the empty text for any other
// type.
std::string SchemaClassName(const std::type_info& type);

// The default instances of every generated class of the schema, in declaration order.
const std::vector<const google::protobuf::Message*>& SchemaClasses();

}  // namespace schema
