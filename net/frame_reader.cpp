#include "net/frame_reader.h"

#include <algorithm>
#include <utility>

namespace net {

FrameReader::FrameReader(int initialSize, int maxFrameLength)
    : m_RecvBuffer(static_cast<std::size_t>(initialSize < 4 ? 4 : initialSize)),
      m_MaxFrameLength(maxFrameLength) {}

FrameReader::Step FrameReader::SizeReceived() {
  const std::uint8_t* b = m_RecvBuffer.data();
  const auto length = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  if (length <= 0 || length > m_MaxFrameLength) {
    m_BadLength = length;
    Reset();
    return Step::kBadLength;
  }
  m_RecvBufferPos = kBodyOffset;
  m_RecvBytesLeft = length;
  m_IsReadingSize = false;
  if (static_cast<int>(m_RecvBuffer.size()) - kBodyOffset < length) {
    // Grown, keeping the length already read.
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(length) + kBodyOffset);
    std::copy_n(m_RecvBuffer.begin(), kBodyOffset, grown.begin());
    m_RecvBuffer = std::move(grown);
  }
  return Step::kMore;
}

void FrameReader::GrowToLengthSlot() { m_RecvBuffer.resize(kBodyOffset); }

}  // namespace net
