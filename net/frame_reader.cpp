#include "net/frame_reader.h"

namespace net {

FrameReader::FrameReader(int initialSize, int maxFrameLength)
    : m_RecvBuffer(static_cast<std::size_t>(initialSize < 4 ? 4 : initialSize)),
      m_MaxFrameLength(maxFrameLength) {}

FrameReader::Step FrameReader::Received(int count) {
  m_RecvBufferPos += count;
  m_RecvBytesLeft -= count;
  if (m_RecvBytesLeft > 0) return Step::kMore;
  if (m_IsReadingSize) {
    const std::uint8_t* b = m_RecvBuffer.data();
    const auto length = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    if (length <= 0 || length > m_MaxFrameLength) {
      m_BadLength = length;
      Reset();
      return Step::kBadLength;
    }
    m_RecvBufferPos = 0;
    m_RecvBytesLeft = length;
    m_IsReadingSize = false;
    if (static_cast<int>(m_RecvBuffer.size()) < length) {
      m_RecvBuffer = std::vector<std::uint8_t>(static_cast<std::size_t>(length) + 4);
    }
    return Step::kMore;
  }
  m_BodyLength = m_RecvBufferPos;
  Reset();
  return Step::kFrame;
}

void FrameReader::Reset() {
  m_RecvBufferPos = 0;
  m_RecvBytesLeft = 4;
  m_IsReadingSize = true;
}

}  // namespace net
