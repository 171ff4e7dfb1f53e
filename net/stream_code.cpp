#include "net/stream_code.h"

namespace net {

std::string_view CodeText(StreamCode code) {
  switch (code) {
    case StreamCode::kOk:
      return "ok";
    case StreamCode::kStringOutOfStream:
      return "str out of strm";
    case StreamCode::kUnicodeOutOfStream:
      return "unicode str outof stream";
    case StreamCode::kBlobOutOfStream:
      return "blob out of stream";
    case StreamCode::kBlobTooLong:
      return "blob longer than its marker can hold";
    case StreamCode::kCountOutOfStream:
      return "count out of stream";
    case StreamCode::kWrongDirection:
      return "wrong stream direction";
    case StreamCode::kBadRange:
      return "range outside the buffer";
    case StreamCode::kEncodeFailed:
      return "encoding failed";
    case StreamCode::kDecodeFailed:
      return "decoding failed";
  }
  return "unknown stream code";
}

}  // namespace net
