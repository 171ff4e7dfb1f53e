#include "schema/envelope.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "schema/catalogue.h"
#include "schema/wire_format.h"

namespace schema {

using Velotra::Common::Config::ErrorResponse;
using Velotra::Common::Config::PBPing;
using Velotra::Common::Config::RawAny;
using Velotra::Common::Config::RawPacket;

namespace {

void PutVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

std::size_t VarintSize(uint64_t value) {
  std::size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

void PutField(char tag, std::string_view value, std::string* out) {
  out->push_back(tag);
  PutVarint(value.size(), out);
  out->append(value.data(), value.size());
}

}  // namespace

// The envelope's bytes are written directly: RawPacket field 20 (key a2 01) holding RawAny's uri
// (key 0a), raw (12) and passThrough (1a), in tag order. The uri and passThrough are never empty,
// so this is exactly what the message classes encode.
engine::Status WrapPacket(int32_t msg_id, std::optional<std::string_view> body,
                          PassThrough pass_through, std::string* out) {
  char digits[16];
  const int digit_count = std::snprintf(digits, sizeof digits, "%d", msg_id);
  const std::string_view id(digits, static_cast<std::size_t>(digit_count));
  std::size_t inner = 1 + VarintSize(id.size()) + id.size();
  if (body) inner += 1 + VarintSize(body->size()) + body->size();
  if (pass_through == PassThrough::kIdText) inner += 1 + VarintSize(id.size()) + id.size();
  if (inner > static_cast<std::size_t>(std::numeric_limits<int>::max()) - 16) {
    out->clear();
    return Failure(Code::kTooLarge);
  }
  out->clear();
  out->reserve(2 + VarintSize(inner) + inner);
  out->push_back(static_cast<char>(0xa2));
  out->push_back(static_cast<char>(0x01));
  PutVarint(inner, out);
  PutField(0x0a, id, out);
  if (body) PutField(0x12, *body, out);
  if (pass_through == PassThrough::kIdText) PutField(0x1a, id, out);
  return engine::Status::Ok();
}

engine::Status UnwrapPacket(std::string_view bytes, ReceivedPacket* out) {
  out->msg_id = 0;
  out->raw.reset();
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return Failure(Code::kTooLarge);
  }
  // One packet object per thread keeps its buffers from frame to frame.
  thread_local RawPacket packet;
  if (!packet.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    packet.Clear();
    return Failure(Code::kMalformed);
  }
  const std::optional<int32_t> id = ParseDecimalInt32(packet.rawany().uri());
  if (!id) return Failure(Code::kBadId);
  out->msg_id = *id;
  if (packet.rawany().has_raw()) out->raw = packet.rawany().raw();
  return engine::Status::Ok();
}

engine::Result<ErrorReply> DecodeErrorReply(std::string_view raw) {
  ErrorResponse reply;
  if (engine::Status decoded = Decode(raw, &reply); !decoded) return decoded;
  ErrorReply out;
  out.code = reply.code();
  out.message = reply.message();
  out.has_data = reply.has_data();
  if (out.has_data) out.failed_request = ParseDecimalInt32(reply.data());
  return out;
}

void FillPing(double elapsed_seconds, PBPing* ping) {
  if (!(elapsed_seconds >= 0)) elapsed_seconds = 0;  // also catches NaN
  const double whole = std::floor(elapsed_seconds);
  auto* ts = ping->mutable_timestamp();
  ts->set_seconds(static_cast<int64_t>(whole));
  ts->set_nanos(static_cast<int32_t>((elapsed_seconds - whole) * 1e9));
}

}  // namespace schema
