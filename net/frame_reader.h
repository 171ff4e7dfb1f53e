// FrameReader: the receive side of the game-server frames. It holds the receive buffer and says
// where the next received bytes go and how many are still missing: first the 4-byte
// little-endian body length, then the body. A socket reader asks for at most BytesLeft() bytes
// at ReceiveBuffer() + ReceivePos(), then reports what arrived with Received(); a frame is never
// read past its end, so frames that arrive together are taken one at a time.
//
// The buffer holds a frame as it travels: the length at 0..3, the body from 4. A completed frame
// can be handed over whole by swapping buffers with its receiver (no copy).
//
// A length below 1 or above the reader's maximum is a broken stream (kBadLength); the buffer
// grows only up to the maximum + 4. Not locked: one thread at a time (the socket worker).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace net {

class FrameReader {
 public:
  enum class Step { kMore, kFrame, kBadLength };

  // A buffer of `initialSize` bytes, reading a 4-byte size from position 0.
  FrameReader(int initialSize, int maxFrameLength);

  std::uint8_t* ReceiveBuffer() { return m_RecvBuffer.data(); }
  // Neither is ever negative (BytesLeft() is at least 1); saying so lets a caller widen them
  // without a sign extension.
  int ReceivePos() const {
    __builtin_assume(m_RecvBufferPos >= 0);
    return m_RecvBufferPos;
  }
  int BytesLeft() const {
    __builtin_assume(m_RecvBytesLeft > 0);
    return m_RecvBytesLeft;
  }
  // The length slot is 0..3 and a body starts at 4.
  bool IsReadingSize() const { return m_RecvBufferPos < kBodyOffset; }
  int BufferSize() const { return static_cast<int>(m_RecvBuffer.size()); }

  // `count` (1 .. BytesLeft()) bytes landed at ReceivePos(). kFrame: a body is complete and
  // Body() holds it until the next receive; the reader waits for the next size again.
  // kBadLength: the length just read (BadLength()) is out of range; the reader starts over.
  Step Received(int count) {
    const int left = m_RecvBytesLeft - count;
    const int end = m_RecvBufferPos + count;
    if (left > 0) [[unlikely]] {
      m_RecvBufferPos = end;
      m_RecvBytesLeft = left;
      return Step::kMore;
    }
    // The length slot ends at 4; a body, at least 1 byte long, ends past it.
    if (end == kBodyOffset) return SizeReceived();
    m_BodyLength = end - kBodyOffset;
    Reset();
    return Step::kFrame;
  }
  std::span<const std::uint8_t> Body() const {
    return {m_RecvBuffer.data() + kBodyOffset, static_cast<std::size_t>(m_BodyLength)};
  }
  // After kFrame: exchanges the buffer holding the frame (length, then body) with `other` and
  // returns the body's length; the reader goes on in the buffer it gets (growing it when a body
  // needs more), still waiting for the next size. Body() is then empty.
  int SwapFrameBuffer(std::vector<std::uint8_t>& other) {
    const int bodyLength = m_BodyLength;
    m_RecvBuffer.swap(other);
    if (m_RecvBuffer.size() < kBodyOffset) [[unlikely]] {
      m_RecvBuffer.resize(kBodyOffset);
    }
    m_BodyLength = 0;
    return bodyLength;
  }
  std::int32_t BadLength() const { return m_BadLength; }

  // Reading a 4-byte size from position 0 (the buffer is kept).
  void Reset() {
    m_RecvBufferPos = 0;
    m_RecvBytesLeft = kBodyOffset;
  }

 private:
  static constexpr int kBodyOffset = 4;
  // The 4 size bytes are in: the body's length is checked and room made for it. The body goes on
  // right after the length slot.
  Step SizeReceived() {
    std::uint32_t raw;
    std::memcpy(&raw, m_RecvBuffer.data(), sizeof raw);
    if constexpr (std::endian::native == std::endian::big) raw = __builtin_bswap32(raw);
    // 1 .. the maximum in one comparison: a length of 0 or below wraps past any maximum.
    if (raw - 1u >= m_MaxFrameLength) [[unlikely]] {
      return LengthRejected(static_cast<std::int32_t>(raw));
    }
    const auto length = static_cast<std::int32_t>(raw);
    m_RecvBufferPos = kBodyOffset;
    m_RecvBytesLeft = length;
    if (m_RecvBuffer.size() - kBodyOffset < static_cast<std::size_t>(length)) [[unlikely]] {
      GrowForBody(length);
    }
    return Step::kMore;
  }
  Step LengthRejected(std::int32_t length);
  // A new buffer of length + 4 bytes, keeping the length already read.
  void GrowForBody(std::int32_t length);
  std::vector<std::uint8_t> m_RecvBuffer;
  // The next received byte goes to m_RecvBufferPos, and m_RecvBytesLeft more are asked for: the
  // rest of the length slot, then the rest of the body. The position also says which of the two
  // is being read (below 4: the length).
  int m_RecvBufferPos = 0;
  int m_RecvBytesLeft = kBodyOffset;
  int m_BodyLength = 0;
  std::uint32_t m_MaxFrameLength;
  std::int32_t m_BadLength = 0;
};

}  // namespace net
