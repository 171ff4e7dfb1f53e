#include "net/frame_reader.h"

#include <algorithm>
#include <utility>

namespace net {

FrameReader::FrameReader(int initialSize, int maxFrameLength)
    : m_RecvBuffer(static_cast<std::size_t>(initialSize < 4 ? 4 : initialSize)),
      m_BodyRoom(static_cast<std::ptrdiff_t>(m_RecvBuffer.size()) - kBodyOffset),
      m_MaxFrameLength(maxFrameLength) {}

FrameReader::Step FrameReader::LengthRejected(std::int32_t length) {
  m_BadLength = length;
  Reset();
  return Step::kBadLength;
}

void FrameReader::GrowForBody(std::int32_t length) {
  std::vector<std::uint8_t> grown(static_cast<std::size_t>(length) + kBodyOffset);
  std::copy_n(m_RecvBuffer.begin(), kBodyOffset, grown.begin());
  m_RecvBuffer = std::move(grown);
  m_BodyRoom = length;
}

void FrameReader::GrowToLengthSlot() {
  m_RecvBuffer.resize(kBodyOffset);
  m_BodyRoom = 0;
}

}  // namespace net
