// Decodes arbitrary bytes as a frame envelope and as the schema's message classes: every decode
// must either succeed or fail with a result code, and what decodes must encode again.
// The seeds in fuzz_corpus/envelope_fuzz are named after the path they take: replies with and
// without a body, error replies (with, without and with a broken request id), bad ids, truncated
// envelopes, and class choices by the first two bytes (their indexes follow SchemaClasses(), so a
// schema change may move them to another class; they stay valid inputs).
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "schema/catalogue.h"
#include "schema/envelope.h"
#include "schema/wire_format.h"

namespace {

// libprotobuf logs a line for every string field of invalid UTF-8 it parses, which random input
// hits on most runs (tens of millions of lines in a long run): drop its lines, except a fatal one,
// which says why the run ends.
void QuietProtobufLog(google::protobuf::LogLevel level, const char* file, int line,
                      const std::string& message) {
  if (level == google::protobuf::LOGLEVEL_FATAL) {
    std::fprintf(stderr, "[libprotobuf FATAL %s:%d] %s\n", file, line, message.c_str());
  }
}

void DecodeAs(std::size_t index, std::string_view bytes) {
  const auto& classes = schema::SchemaClasses();
  std::unique_ptr<google::protobuf::Message> m(classes[index % classes.size()]->New());
  if (!schema::Decode(bytes, m.get()).ok()) return;
  std::string out;
  if (!schema::Encode(*m, &out).ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  google::protobuf::SetLogHandler(QuietProtobufLog);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  schema::ReceivedPacket packet;
  if (schema::UnwrapPacket(bytes, &packet).ok() && packet.raw) {
    if (packet.msg_id == -1) {
      // A failed decode must say why.
      const auto reply = schema::DecodeErrorReply(*packet.raw);
      if (!reply.ok() && (reply.code() == 0 || reply.message().empty())) std::abort();
    }
    DecodeAs(static_cast<uint32_t>(packet.msg_id), *packet.raw);
  }

  // The in-place read gives what the message class decodes.
  {
    schema::ReceivedPacketView view;
    const bool viewed = schema::UnwrapPacketView(bytes, &view).ok();
    Velotra::Common::Config::RawPacket full;
    std::optional<int32_t> id;
    if (full.ParsePartialFromArray(data, static_cast<int>(size))) {
      id = schema::ParseDecimalInt32(full.rawany().uri());
    }
    if (viewed != id.has_value()) std::abort();
    if (viewed && (view.msg_id != *id || view.raw.has_value() != full.rawany().has_raw() ||
                   (view.raw && *view.raw != full.rawany().raw()))) {
      std::abort();
    }
  }

  // The first two bytes choose a message class for the rest.
  if (size >= 2) DecodeAs(static_cast<std::size_t>(data[0]) << 8 | data[1], bytes.substr(2));
  return 0;
}
