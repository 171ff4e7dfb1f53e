// The RPC library's error-code table (ErrorCode, the values the peer and the library put in an
// answer's "code"), and the codec's own failure kinds (MsgPackCode), each with its text.
// Plain values and functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/result.h"

namespace rpc {

// NOLINTBEGIN(readability-identifier-naming): the protocol's own names.
enum class ErrorCode : std::int32_t {
  KIRN_EC_OK = 0,
  KIRN_EC_PROTO_UNKNOWN_ERROR = 10001,
  KIRN_EC_PROTO_NOT_SUPPORTED = 10002,
  KIRN_EC_PROTO_INVALID_PACKAGE = 10003,
  KIRN_EC_PROTO_JSON_CONVERT = 10004,
  KIRN_EC_PROTO_STRING_KEY = 10005,
  KIRN_EC_PROTO_MAP_VALUE = 10006,
  KIRN_EC_PROTO_METHOD_TYPE = 10007,
  KIRN_EC_PROTO_PROTO_TYPE = 10008,
  KIRN_EC_PROTO_KEY_NOT_FOUND = 10009,
  KIRN_EC_PROTO_TYPE_CONVERT = 10010,
  KIRN_EC_PROTO_FILE_SIGN = 10011,
  KIRN_EC_PROTO_FILE_NOT_EXIST = 10012,
  KIRN_EC_CORE_UNKNOWN_ERROR = 20001,
  KIRN_EC_CORE_CONNECTION_CLOSED = 20002,
  KIRN_EC_CORE_TIMEOUT = 20003,
  KIRN_EC_CORE_UNKNOWN_METHOD = 20004,
  KIRN_EC_CORE_ENCODING = 20005,
  KIRN_EC_CORE_DECODING = 20006,
  KIRN_EC_CORE_SEND_ERROR = 20007,
  KIRN_EC_CORE_RECV_ERROR = 20008,
  KIRN_EC_CORE_INVALID_PACKAGE = 20009,
  KIRN_EC_CORE_HTTP_ERROR = 20010,
  KIRN_EC_CORE_WORK_QUEUE_FULL = 20011,
  KIRN_EC_CORE_INVALID_CONNECTION = 20012,
  KIRN_EC_CORE_FORBIDDEN = 20013,
  KIRN_EC_CORE_SERVER_STOPPING = 20014,
  KIRN_EC_ZIP_COMPRESS = 30001,
  KIRN_EC_ZIP_DECOMPRESS = 30002,
};
// NOLINTEND(readability-identifier-naming)

// The code's name ("KIRN_EC_CORE_TIMEOUT"); "unknown error code" for a value not listed.
std::string_view CodeText(ErrorCode code);

// Why the MessagePack codec or the frame receiver refused its input; the status message is the
// codec's own text ("Incomplete msgPack binary data." ...).
enum class MsgPackCode : int {
  kOk = 0,
  kInvalidData = 1,       // malformed or truncated input, or a value of the wrong shape
  kInsufficient = 2,      // a container still open where the input ends
  kUnsupportedType = 3,   // an extension type the codec does not read
  kUnrecognizedData = 4,  // a first byte that MessagePack never uses
  kDuplicateKey = 5,      // a map that names one key twice
  kReceiverError = 6,     // a frame header the receiver refuses
};

// The kind's text; "unknown msgpack code" for a value not listed.
std::string_view CodeText(MsgPackCode code);

}  // namespace rpc
