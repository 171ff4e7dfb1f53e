#include "rpc/error_code.h"

namespace rpc {

std::string_view CodeText(ErrorCode code) {
  switch (code) {
    case ErrorCode::KIRN_EC_OK:
      return "KIRN_EC_OK";
    case ErrorCode::KIRN_EC_PROTO_UNKNOWN_ERROR:
      return "KIRN_EC_PROTO_UNKNOWN_ERROR";
    case ErrorCode::KIRN_EC_PROTO_NOT_SUPPORTED:
      return "KIRN_EC_PROTO_NOT_SUPPORTED";
    case ErrorCode::KIRN_EC_PROTO_INVALID_PACKAGE:
      return "KIRN_EC_PROTO_INVALID_PACKAGE";
    case ErrorCode::KIRN_EC_PROTO_JSON_CONVERT:
      return "KIRN_EC_PROTO_JSON_CONVERT";
    case ErrorCode::KIRN_EC_PROTO_STRING_KEY:
      return "KIRN_EC_PROTO_STRING_KEY";
    case ErrorCode::KIRN_EC_PROTO_MAP_VALUE:
      return "KIRN_EC_PROTO_MAP_VALUE";
    case ErrorCode::KIRN_EC_PROTO_METHOD_TYPE:
      return "KIRN_EC_PROTO_METHOD_TYPE";
    case ErrorCode::KIRN_EC_PROTO_PROTO_TYPE:
      return "KIRN_EC_PROTO_PROTO_TYPE";
    case ErrorCode::KIRN_EC_PROTO_KEY_NOT_FOUND:
      return "KIRN_EC_PROTO_KEY_NOT_FOUND";
    case ErrorCode::KIRN_EC_PROTO_TYPE_CONVERT:
      return "KIRN_EC_PROTO_TYPE_CONVERT";
    case ErrorCode::KIRN_EC_PROTO_FILE_SIGN:
      return "KIRN_EC_PROTO_FILE_SIGN";
    case ErrorCode::KIRN_EC_PROTO_FILE_NOT_EXIST:
      return "KIRN_EC_PROTO_FILE_NOT_EXIST";
    case ErrorCode::KIRN_EC_CORE_UNKNOWN_ERROR:
      return "KIRN_EC_CORE_UNKNOWN_ERROR";
    case ErrorCode::KIRN_EC_CORE_CONNECTION_CLOSED:
      return "KIRN_EC_CORE_CONNECTION_CLOSED";
    case ErrorCode::KIRN_EC_CORE_TIMEOUT:
      return "KIRN_EC_CORE_TIMEOUT";
    case ErrorCode::KIRN_EC_CORE_UNKNOWN_METHOD:
      return "KIRN_EC_CORE_UNKNOWN_METHOD";
    case ErrorCode::KIRN_EC_CORE_ENCODING:
      return "KIRN_EC_CORE_ENCODING";
    case ErrorCode::KIRN_EC_CORE_DECODING:
      return "KIRN_EC_CORE_DECODING";
    case ErrorCode::KIRN_EC_CORE_SEND_ERROR:
      return "KIRN_EC_CORE_SEND_ERROR";
    case ErrorCode::KIRN_EC_CORE_RECV_ERROR:
      return "KIRN_EC_CORE_RECV_ERROR";
    case ErrorCode::KIRN_EC_CORE_INVALID_PACKAGE:
      return "KIRN_EC_CORE_INVALID_PACKAGE";
    case ErrorCode::KIRN_EC_CORE_HTTP_ERROR:
      return "KIRN_EC_CORE_HTTP_ERROR";
    case ErrorCode::KIRN_EC_CORE_WORK_QUEUE_FULL:
      return "KIRN_EC_CORE_WORK_QUEUE_FULL";
    case ErrorCode::KIRN_EC_CORE_INVALID_CONNECTION:
      return "KIRN_EC_CORE_INVALID_CONNECTION";
    case ErrorCode::KIRN_EC_CORE_FORBIDDEN:
      return "KIRN_EC_CORE_FORBIDDEN";
    case ErrorCode::KIRN_EC_CORE_SERVER_STOPPING:
      return "KIRN_EC_CORE_SERVER_STOPPING";
    case ErrorCode::KIRN_EC_ZIP_COMPRESS:
      return "KIRN_EC_ZIP_COMPRESS";
    case ErrorCode::KIRN_EC_ZIP_DECOMPRESS:
      return "KIRN_EC_ZIP_DECOMPRESS";
  }
  return "unknown error code";
}

std::string_view CodeText(MsgPackCode code) {
  switch (code) {
    case MsgPackCode::kOk:
      return "ok";
    case MsgPackCode::kInvalidData:
      return "invalid msgpack data";
    case MsgPackCode::kInsufficient:
      return "insufficient msgpack data";
    case MsgPackCode::kUnsupportedType:
      return "unsupported msgpack type";
    case MsgPackCode::kUnrecognizedData:
      return "unrecognized msgpack data";
    case MsgPackCode::kDuplicateKey:
      return "duplicated map key";
    case MsgPackCode::kReceiverError:
      return "invalid package";
  }
  return "unknown msgpack code";
}

}  // namespace rpc
