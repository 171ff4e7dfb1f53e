// MsgPacker: writes a dynamic value as MessagePack bytes, always in the narrowest form for its
// value (integers whatever their declared width), big-endian, timestamps as extension type -1 at
// millisecond precision. Every kind of dynamic value has its form, so packing cannot fail.
// Plain functions; any thread (the output belongs to the caller).
#pragma once

#include "rpc/value.h"

namespace rpc {

class MsgPacker {
 public:
  // Appends the encoding of `value` to `stream`.
  static void Pack(Bytes& stream, const Value& value);
  // Appends the encoding of `map` (as Pack of the map as a value, without copying it).
  static void Pack(Bytes& stream, const Map& map);
  // Appends 0xC0.
  static void PackNull(Bytes& stream) { stream.push_back(0xC0); }
};

}  // namespace rpc
