// CRC32: the standard CRC-32 (ISO-HDLC, as zlib computes it: reflected, polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF), carried between calls so data can be fed in pieces.
//
// Any thread; an instance is not shared. Folding goes through zlib's crc32.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace foundation {

class CRC32 {
 public:
  CRC32() = default;

  // The 256-entry table of the polynomial, built on first use.
  static const std::array<std::uint32_t, 256>& crcTable();

  void update(std::span<const std::uint8_t> buf);
  // Folds `len` bytes from `off`; a range outside `buf` folds nothing and returns false.
  bool update(std::span<const std::uint8_t> buf, std::size_t off, std::size_t len);
  std::uint32_t getValue() const { return crc; }
  void reset() { crc = 0; }

 private:
  std::uint32_t crc = 0;
};

}  // namespace foundation
