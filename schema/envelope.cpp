#include "schema/envelope.h"

#include <cmath>

#include "schema/catalogue.h"
#include "schema/wire_format.h"

namespace schema {

using Velotra::Common::Config::ErrorResponse;
using Velotra::Common::Config::PBPing;
using Velotra::Common::Config::RawAny;
using Velotra::Common::Config::RawPacket;

int WrapPacket(int32_t msg_id, std::optional<std::string_view> body, PassThrough pass_through,
               std::string* out) {
  RawPacket packet;
  RawAny* any = packet.mutable_rawany();
  std::string id = std::to_string(msg_id);
  if (pass_through == PassThrough::kIdText) any->set_passthrough(id);
  any->set_uri(std::move(id));
  if (body) any->set_raw(body->data(), body->size());
  // Every field set here differs from its default, so libprotobuf's bytes are the wire form.
  out->clear();
  if (!packet.SerializeToString(out)) {
    out->clear();
    return WIRE_TOO_LARGE;
  }
  return ENVELOPE_OK;
}

int UnwrapPacket(std::string_view bytes, ReceivedPacket* out) {
  out->msg_id = 0;
  out->raw.reset();
  RawPacket packet;
  const int result = Decode(bytes, &packet);
  if (result != WIRE_OK) return result;
  const std::optional<int32_t> id = ParseDecimalInt32(packet.rawany().uri());
  if (!id) return ENVELOPE_BAD_ID;
  out->msg_id = *id;
  if (packet.rawany().has_raw()) out->raw = std::move(*packet.mutable_rawany()->mutable_raw());
  return ENVELOPE_OK;
}

int DecodeErrorReply(std::string_view raw, ErrorReply* out) {
  *out = ErrorReply{};
  ErrorResponse reply;
  const int result = Decode(raw, &reply);
  if (result != WIRE_OK) return result;
  out->code = reply.code();
  out->message = reply.message();
  out->has_data = reply.has_data();
  if (out->has_data) out->failed_request = ParseDecimalInt32(reply.data());
  return ENVELOPE_OK;
}

void FillPing(double elapsed_seconds, PBPing* ping) {
  if (!(elapsed_seconds >= 0)) elapsed_seconds = 0;  // also catches NaN
  const double whole = std::floor(elapsed_seconds);
  auto* ts = ping->mutable_timestamp();
  ts->set_seconds(static_cast<int64_t>(whole));
  ts->set_nanos(static_cast<int32_t>((elapsed_seconds - whole) * 1e9));
}

}  // namespace schema
