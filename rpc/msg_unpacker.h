// MsgUnpacker: turns MessagePack bytes into dynamic values in one pass, with an explicit stack of
// open containers (no recursion over the input). Integers keep the width and signedness of their
// wire form; text that is not valid UTF-8 comes back as a byte array; timestamps (extension type
// -1) are the only extensions read. Reads never leave the given window, nothing is reserved
// beyond what the remaining input can hold, and containers nest at most kMaxDepth deep.
// Failures come back as a MsgPackCode status with the codec's text.
// Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/result.h"
#include "rpc/error_code.h"
#include "rpc/value.h"

namespace rpc {

class MsgUnpacker {
 public:
  // The deepest nesting of lists and maps a decoded value may have.
  static constexpr std::size_t kMaxDepth = 256;

  // Decodes the values in binary[offset, offset + length) (to the end of `binary` when `length`
  // is 0 or less, and never past it); there must be exactly one, a map.
  static engine::Result<Map> Unpack(std::span<const std::uint8_t> binary, std::size_t offset = 0,
                                    std::int32_t length = 0);
  // Decodes exactly one value starting at `offset`; *endOffset is the position after it.
  static engine::Result<Value> Unpack(std::span<const std::uint8_t> binary, std::size_t offset,
                                      std::size_t* endOffset);
};

}  // namespace rpc
