// The schema layer's failure codes: one list for the wire rules (wire_format.h) and the frame
// envelope (envelope.h), 0 meaning success, each with its text. Failures of the layer come back
// as an engine::Status holding one of these codes and its text.
// Plain values and functions; any thread.
#pragma once

#include <iosfwd>
#include <string_view>

#include "engine/result.h"

namespace schema {

enum class Code : int {
  kOk = 0,
  kMalformed = 1,       // the bytes are not a valid encoding of the class (or not a RawPacket)
  kUndeclaredEnum = 2,  // an enumeration field holds a value its enumeration lacks
  kNotSchemaClass = 3,  // the message is not one of the schema's generated classes
  kTooLarge = 4,        // the message does not fit in a 2 GiB encoding
  kBadId = 5,           // the id text of a RawAny is not a signed 32-bit decimal integer
};

// The text of a code ("malformed bytes", ...); "unknown schema code" for a value not listed.
std::string_view CodeText(Code code);

// Writes the code's name and number, e.g. "kMalformed (1)", for logs and test failures.
std::ostream& operator<<(std::ostream& os, Code code);

// Failures are made with engine::Failure(code) and read back with engine::CodeOf<Code>(status).
using engine::CodeOf;
using engine::Failure;

}  // namespace schema
