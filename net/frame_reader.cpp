/*
 * Holds the reader's constructor and its two rarer steps, refusing a length and growing the
 * buffer.
 */
#include "net/frame_reader.h"

#include <algorithm>
#include <utility>

namespace net {

FrameReader::FrameReader(int initialSize, int maxFrameLength)
    : m_RecvBuffer(static_cast<std::size_t>(initialSize < 4 ? 4 : initialSize)),
      m_MaxFrameLength(maxFrameLength < 0 ? 0u : static_cast<std::uint32_t>(maxFrameLength)) {}

FrameReader::Step FrameReader::LengthRejected(std::int32_t length) {
  m_BadLength = length;
  Reset();
  return Step::kBadLength;
}

void FrameReader::GrowForBody(std::int32_t length) {
  std::vector<std::uint8_t> grown(static_cast<std::size_t>(length) + kBodyOffset);
  // Only the length has arrived so far, so 4 bytes are all there is to keep; a length of 100 gives
  // 104.
  std::copy_n(m_RecvBuffer.begin(), kBodyOffset, grown.begin());
  m_RecvBuffer = std::move(grown);
}

}  // namespace net
