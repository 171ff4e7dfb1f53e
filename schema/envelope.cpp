#include "schema/envelope.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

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

namespace {

// A varint below 2^31 at `*pos`, advanced past it; nullopt when it is larger or runs past the end.
std::optional<uint32_t> TakeVarint32(std::string_view bytes, std::size_t* pos) {
  uint32_t value = 0;
  for (int i = 0; i < 5 && *pos < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[(*pos)++]);
    if (i == 4 && byte > 0x07) return std::nullopt;
    value |= static_cast<uint32_t>(byte & 0x7f) << (7 * i);
    if (byte < 0x80) return value;
  }
  return std::nullopt;
}

// The value of a length-delimited field whose key was just read; nullopt when it runs past `end`.
std::optional<std::string_view> TakeDelimited(std::string_view bytes, std::size_t end,
                                              std::size_t* pos) {
  const std::optional<uint32_t> length = TakeVarint32(bytes.substr(0, end), pos);
  if (!length || *length > end - *pos) return std::nullopt;
  const std::string_view value = bytes.substr(*pos, *length);
  *pos += *length;
  return value;
}

struct InPlace {
  std::string_view uri;
  std::optional<std::string_view> raw;
};

// The envelope exactly as WrapPacket lays it out: field 20 alone, holding uri, then raw and
// passThrough when present, each once. Anything else (which may still be a valid envelope) gives
// nullopt and goes to the full parse.
std::optional<InPlace> ReadWrittenLayout(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[0] != '\xa2' || bytes[1] != '\x01') return std::nullopt;
  std::size_t pos = 2;
  const std::optional<uint32_t> inner = TakeVarint32(bytes, &pos);
  if (!inner || *inner != bytes.size() - pos) return std::nullopt;
  const std::size_t end = bytes.size();
  if (pos == end || bytes[pos++] != '\x0a') return std::nullopt;
  InPlace packet;
  const auto uri = TakeDelimited(bytes, end, &pos);
  if (!uri) return std::nullopt;
  packet.uri = *uri;
  if (pos < end && bytes[pos] == '\x12') {
    ++pos;
    packet.raw = TakeDelimited(bytes, end, &pos);
    if (!packet.raw) return std::nullopt;
  }
  if (pos < end && bytes[pos] == '\x1a') {
    ++pos;
    if (!TakeDelimited(bytes, end, &pos)) return std::nullopt;
  }
  if (pos != end) return std::nullopt;
  return packet;
}

}  // namespace

engine::Status UnwrapPacketView(std::string_view bytes, ReceivedPacketView* out) {
  out->msg_id = 0;
  out->raw.reset();
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return Failure(Code::kTooLarge);
  }
  if (const std::optional<InPlace> packet = ReadWrittenLayout(bytes)) {
    const std::optional<int32_t> id = ParseDecimalInt32(packet->uri);
    if (!id) return Failure(Code::kBadId);
    out->msg_id = *id;
    out->raw = packet->raw;
    return engine::Status::Ok();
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
  if (packet.rawany().has_raw()) out->raw = std::string_view(packet.rawany().raw());
  return engine::Status::Ok();
}

engine::Status UnwrapPacket(std::string_view bytes, ReceivedPacket* out) {
  out->msg_id = 0;
  out->raw.reset();
  ReceivedPacketView view;
  if (engine::Status s = UnwrapPacketView(bytes, &view); !s) return s;
  out->msg_id = view.msg_id;
  if (view.raw) out->raw.emplace(*view.raw);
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
