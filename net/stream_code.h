// The byte stream's failure codes (mem_stream.h, bit_mem_stream.h), 0 meaning success, each with
// its text. Failures come back as an engine::Status holding one of these codes.
// Plain values and functions; any thread.
#pragma once

#include <string_view>

#include "engine/result.h"

namespace net {

enum class StreamCode : int {
  kOk = 0,
  kStringOutOfStream = 1,   // a string's byte count runs past the data
  kUnicodeOutOfStream = 2,  // a UTF-16 string's unit count runs past the data
  kBlobOutOfStream = 3,     // a length-marked blob (or its marker) runs past the data
  kBlobTooLong = 4,         // a blob longer than its 23-bit length can mark
  kCountOutOfStream = 5,    // an array or block runs past the data, or its count is negative
  kWrongDirection = 6,      // a read on a writing stream, or a write on a reading one
  kBadRange = 7,            // a block's start and length lie outside the caller's buffer
  kEncodeFailed = 8,        // a message could not be encoded
  kDecodeFailed = 9,        // a blob's bytes are not the message
};

// The text of a code; "unknown stream code" for a value not listed.
std::string_view CodeText(StreamCode code);

using engine::CodeOf;
using engine::Failure;

}  // namespace net
