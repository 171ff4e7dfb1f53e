// FrameReader: the receive side of the game-server frames. It holds the receive buffer and says
// where the next received bytes go and how many are still missing: first the 4-byte
// little-endian body length, then the body. A socket reader asks for at most BytesLeft() bytes
// at ReceiveBuffer() + ReceivePos(), then reports what arrived with Received(); a frame is never
// read past its end, so frames that arrive together are taken one at a time.
//
// A length below 1 or above the reader's maximum is a broken stream (kBadLength); the buffer
// grows only up to the maximum. Not locked: one thread at a time (the socket worker).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace net {

class FrameReader {
 public:
  enum class Step { kMore, kFrame, kBadLength };

  // A buffer of `initialSize` bytes, reading a 4-byte size from position 0.
  FrameReader(int initialSize, int maxFrameLength);

  std::uint8_t* ReceiveBuffer() { return m_RecvBuffer.data(); }
  int ReceivePos() const { return m_RecvBufferPos; }
  int BytesLeft() const { return m_RecvBytesLeft; }
  bool IsReadingSize() const { return m_IsReadingSize; }
  int BufferSize() const { return static_cast<int>(m_RecvBuffer.size()); }

  // `count` (1 .. BytesLeft()) bytes landed at ReceivePos(). kFrame: a body is complete and
  // Body() holds it until the next receive; the reader waits for the next size again.
  // kBadLength: the length just read (BadLength()) is out of range; the reader starts over.
  Step Received(int count);
  std::span<const std::uint8_t> Body() const {
    return {m_RecvBuffer.data(), static_cast<std::size_t>(m_BodyLength)};
  }
  std::int32_t BadLength() const { return m_BadLength; }

  // Reading a 4-byte size from position 0 (the buffer is kept).
  void Reset();

 private:
  std::vector<std::uint8_t> m_RecvBuffer;
  int m_MaxFrameLength;
  int m_RecvBufferPos = 0;
  int m_RecvBytesLeft = 4;
  bool m_IsReadingSize = true;
  int m_BodyLength = 0;
  std::int32_t m_BadLength = 0;
};

}  // namespace net
