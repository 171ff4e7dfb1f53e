// The frame envelope: every message to and from the game server (and every Protocol Buffers
// exchange over HTTP) is a RawPacket holding one RawAny, which names the message by its id as
// signed decimal text and carries the message's own bytes. Errors come back as an ErrorResponse
// under id -1; the keep-alive is a PBPing under id -2. Framing (length prefixes) is the
// transport's business, not the envelope's. Failures are engine::Status values holding a
// schema::Code (schema/schema_code.h), the same list as the wire rules'.
// Any thread may call these functions on data it owns; they keep no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "schema/proto/envelope.pb.h"
#include "schema/schema_code.h"

namespace schema {

// What the sender puts in RawAny.passThrough: the game connection repeats the id text there,
// the other senders (local notices, Protocol Buffers over HTTP) leave it out.
enum class PassThrough { kIdText, kNone };

// Encodes the envelope of one message: `body` is the message's encoded bytes, absent for a message
// sent without a body (then RawAny has no `raw`). `out` is replaced by the envelope bytes (emptied
// on failure: kTooLarge).
[[nodiscard]] engine::Status WrapPacket(int32_t msg_id, std::optional<std::string_view> body,
                                        PassThrough pass_through, std::string* out);

// A received envelope: the message id read from RawAny.uri and the body when RawAny carries one.
struct ReceivedPacket {
  int32_t msg_id = 0;
  std::optional<std::string> raw;
};

// Decodes an envelope into `out` (reset first, left reset on failure). Reserved fields,
// passThrough and unknown fields are ignored. Fails with kMalformed for bytes that are not a
// RawPacket, kBadId for a uri that is not a decimal id, kTooLarge past 2 GiB.
[[nodiscard]] engine::Status UnwrapPacket(std::string_view bytes, ReceivedPacket* out);

// A received envelope read where it lies: `raw` views the body inside the bytes given, or, for an
// envelope laid out otherwise than WrapPacket writes it (other field order, reserved or unknown
// fields, a repeated field), the calling thread's decode buffer, valid until that thread's next
// unwrap.
struct ReceivedPacketView {
  int32_t msg_id = 0;
  std::optional<std::string_view> raw;
};

// UnwrapPacket without copying the body; the same results and failures.
[[nodiscard]] engine::Status UnwrapPacketView(std::string_view bytes, ReceivedPacketView* out);

// The error reply under id -1, as the reader needs it: `data`, when present, is the decimal text
// of the id of the request that failed.
struct ErrorReply {
  int32_t code = 0;
  std::string message;
  bool has_data = false;                  // whether `data` was present at all
  std::optional<int32_t> failed_request;  // its id, when `data` holds a decimal id
};

// Fails as Decode does for bytes that are not an ErrorResponse.
[[nodiscard]] engine::Result<ErrorReply> DecodeErrorReply(std::string_view raw);

// Fills the keep-alive's timestamp from the real time elapsed since start-up, in seconds: the
// whole seconds and the fraction in nanoseconds, both truncated.
void FillPing(double elapsed_seconds, Velotra::Common::Config::PBPing* ping);

}  // namespace schema
