// Feeds arbitrary bytes, as the server would send them, through the frame reader in pieces of
// varying size and decodes every complete frame as the connection does: the envelope, then its
// payload loaded as one length-marked blob and read back. A frame must never be read past its
// end, the buffer must never grow past the maximum, and a payload must come back unchanged.
// The first input byte chooses the piece sizes. Seeds in fuzz_corpus/frame_fuzz: frames with and
// without payload, frames cut and merged, zero, negative and oversized lengths, garbage bodies.
#include <google/protobuf/stubs/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/bit_mem_stream.h"
#include "net/frame_reader.h"
#include "schema/envelope.h"

namespace {

constexpr int kMaxFrame = 1024;

void QuietProtobufLog(google::protobuf::LogLevel level, const char* file, int line,
                      const std::string& message) {
  if (level == google::protobuf::LOGLEVEL_FATAL) {
    std::fprintf(stderr, "[libprotobuf FATAL %s:%d] %s\n", file, line, message.c_str());
  }
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void HandleFrame(std::span<const std::uint8_t> body) {
  net::BitMemStream stream(true);
  stream.LoadBytes(body, 0, static_cast<int>(body.size()));
  Check(stream.LengthR() == body.size());
  Check(std::memcmp(stream.Buffer().data() + 4, body.data(), body.size()) == 0);
  schema::ReceivedPacket packet;
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  if (!schema::UnwrapPacket(bytes, &packet).ok() || !packet.raw) return;
  if (packet.msg_id == -1) (void)schema::DecodeErrorReply(*packet.raw);
  stream.Clear();
  const auto* raw = reinterpret_cast<const std::uint8_t*>(packet.raw->data());
  if (!stream.LoadPbBytes({raw, packet.raw->size()}).ok()) return;
  auto blob = stream.ReadByte();
  Check(blob.ok());
  Check(blob->size() == packet.raw->size() &&
        std::equal(blob->begin(), blob->end(), packet.raw->begin(),
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  google::protobuf::SetLogHandler(QuietProtobufLog);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = static_cast<std::size_t>(data[0] % 32) + 1;
  net::FrameReader reader(64, kMaxFrame);
  // A pooled receive stream, taking each frame's buffer in exchange for its own as the worker's.
  net::BitMemStream pooled(net::MemStream::kHeaderSize, true);
  std::size_t pos = 1;
  while (pos < size) {
    const int left = reader.BytesLeft();
    Check(left > 0 && left <= kMaxFrame);
    Check(reader.ReceivePos() + left <= reader.BufferSize());
    const std::size_t n = std::min({piece, static_cast<std::size_t>(left), size - pos});
    std::memcpy(reader.ReceiveBuffer() + reader.ReceivePos(), data + pos, n);
    pos += n;
    switch (reader.Received(static_cast<int>(n))) {
      case net::FrameReader::Step::kMore:
        break;
      case net::FrameReader::Step::kFrame:
        Check(!reader.Body().empty() && reader.Body().size() <= kMaxFrame);
        HandleFrame(reader.Body());
        {
          const std::vector<std::uint8_t> body(reader.Body().begin(), reader.Body().end());
          pooled.Clear();
          pooled.LoadBytes({}, 0, 0);
          pooled.TakeFrame(reader);
          Check(pooled.GetPos() == 4 && pooled.FreeBits() == 8 && reader.IsReadingSize());
          Check(pooled.LengthR() == body.size());
          Check(std::memcmp(pooled.Buffer().data() + 4, body.data(), body.size()) == 0);
        }
        break;
      case net::FrameReader::Step::kBadLength:
        Check(reader.BadLength() <= 0 || reader.BadLength() > kMaxFrame);
        return 0;  // the connection ends here
    }
  }
  Check(reader.BufferSize() <= kMaxFrame + 4 || reader.BufferSize() == 64);
  Check(pooled.Buffer().size() <= kMaxFrame + 4);
  return 0;
}
