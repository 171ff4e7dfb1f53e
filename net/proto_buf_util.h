// ProtoBufUtil: encode and decode of one schema record for the HTTP layers, over the schema's
// wire rules (schema/wire_format.h). Failures are engine::Status values holding a schema::Code.
// Any thread, on records it owns; no state.
#pragma once

#include <optional>
#include <string>

#include "engine/result.h"
#include "schema/wire_format.h"

namespace net {

struct ProtoBufUtil {
  // None for a null record; otherwise the record's encoding (none when it cannot be encoded).
  template <class T>
  static std::optional<std::string> Serialize(const T* data) {
    if (data == nullptr) return std::nullopt;
    T copy(*data);
    std::string out;
    if (!schema::Encode(copy, &out)) return std::nullopt;
    return out;
  }

  // A missing byte sequence decodes as an empty one (an empty record).
  template <class T>
  static engine::Result<T> Deserialize(const std::optional<std::string>& bytes) {
    T record;
    if (engine::Status decoded = schema::Decode(bytes ? *bytes : std::string(), &record); !decoded)
      return decoded;
    return record;
  }
};

// The result constants of the Protocol Buffers exchanges over HTTP.
struct MessageCode {
  static constexpr int CODE_Success = 0;
  static constexpr int CODE_UNKNOWN = 1;
  static constexpr int CODE_TIMEOUT = 3;
};

}  // namespace net
