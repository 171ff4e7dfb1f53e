#include "foundation/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace foundation {

const std::array<std::uint32_t, 256>& CRC32::crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t v = n;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
      t[n] = v;
    }
    return t;
  }();
  return table;
}

void CRC32::update(std::span<const std::uint8_t> buf) { update(buf, 0, buf.size()); }

bool CRC32::update(std::span<const std::uint8_t> buf, std::size_t off, std::size_t len) {
  if (off > buf.size() || len > buf.size() - off) return false;
  const std::uint8_t* p = buf.data() + off;
  uLong c = crc;
  while (len > 0) {
    // zlib takes the length as a uInt; feed larger buffers in pieces.
    const std::size_t piece = std::min<std::size_t>(len, std::numeric_limits<uInt>::max());
    c = ::crc32(c, p, static_cast<uInt>(piece));
    p += piece;
    len -= piece;
  }
  crc = static_cast<std::uint32_t>(c);
  return true;
}

}  // namespace foundation
