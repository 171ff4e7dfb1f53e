// Fuzzes the payload decoder and the frame receiver: any bytes are decoded as one value and as a
// payload map, and fed to a receiver in pieces (the first byte picks the piece size). Every decode
// must succeed or fail with a MsgPackCode; what decodes must encode again, decode again, and then
// encode to the same bytes (timestamps lose their sub-millisecond part once, never twice).
// The seeds in fuzz_corpus/frame_fuzz are frames and payloads: a two-way and a one-way quest, a
// normal and an error answer, a payload with every kind of value, and a truncated frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "rpc/msg_packer.h"
#include "rpc/msg_unpacker.h"
#include "rpc/standard_receiver.h"

namespace {

void CheckFailure(const engine::Status& s) {
  if (s.ok() || s.message().empty()) std::abort();
  const auto code = engine::CodeOf<rpc::MsgPackCode>(s);
  if (code == rpc::MsgPackCode::kOk || static_cast<int>(code) > 6) std::abort();
}

void CheckRoundTrip(const rpc::Value& v) {
  rpc::Bytes once;
  rpc::MsgPacker::Pack(once, v);
  std::size_t end = 0;
  auto back = rpc::MsgUnpacker::Unpack(once, 0, &end);
  if (!back) {
    // Timestamp keys a tick apart may meet once rounded to milliseconds.
    if (engine::CodeOf<rpc::MsgPackCode>(back.status()) != rpc::MsgPackCode::kDuplicateKey) {
      std::abort();
    }
    return;
  }
  if (end != once.size()) std::abort();
  rpc::Bytes twice;
  rpc::MsgPacker::Pack(twice, *back);
  rpc::Bytes thrice;
  auto again = rpc::MsgUnpacker::Unpack(twice, 0, &end);
  if (!again) std::abort();
  rpc::MsgPacker::Pack(thrice, *again);
  if (twice != thrice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  std::size_t end = 0;
  if (auto v = rpc::MsgUnpacker::Unpack(bytes, 0, &end)) {
    if (end > size) std::abort();
    CheckRoundTrip(*v);
  } else {
    CheckFailure(v.status());
  }
  if (auto m = rpc::MsgUnpacker::Unpack(bytes)) {
    CheckRoundTrip(rpc::Value(*m));
  } else {
    CheckFailure(m.status());
  }

  // The receiver, fed as a connection would, with a small payload limit.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  rpc::StandardReceiver receiver(4096);
  std::size_t at = 1;
  while (at < size) {
    const std::size_t want = std::size_t{receiver.requireLength} - receiver.offset;
    const std::size_t n = std::min({piece, size - at, want});
    std::copy_n(data + at, n, receiver.buffer + receiver.offset);
    receiver.offset += static_cast<std::uint32_t>(n);
    at += n;
    std::shared_ptr<rpc::Quest> quest;
    std::shared_ptr<rpc::Answer> answer;
    const engine::Status s = receiver.Done(&quest, &answer);
    if (!s.ok()) {
      CheckFailure(s);
      break;
    }
    if (quest && quest->Method().size() > 255) std::abort();
    if (answer) CheckRoundTrip(rpc::Value(answer->payload()));
  }
  return 0;
}
