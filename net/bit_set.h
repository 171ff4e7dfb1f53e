// BitSet: a fixed-size set of bits kept in 32-bit words (bit i lives in word i >> BitLenShift at
// position i & (BitLen - 1)). Indexes outside the set are ignored by the writers and read as
// clear; the words never hold bits past the set's size.
//
// Plain value type, not locked: one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace net {

class BitSet {
 public:
  static constexpr std::uint32_t BitLen = 32;
  static constexpr std::uint32_t BitLenShift = 5;

  BitSet() = default;
  // A cleared set of `numBits` bits.
  explicit BitSet(std::uint32_t numBits);

  // A cleared set of `numBits` bits.
  void Resize(std::uint32_t numBits);
  // A set of `numBits` bits, all equal to `value` (earlier bits are not kept).
  void ResizeNoReset(std::uint32_t numBits, bool value = false);
  std::uint32_t Size() const { return m_NumBits; }

  void Set(std::uint32_t index);
  void Clear(std::uint32_t index);
  bool Get(std::uint32_t index) const;
  // Bits startIndex .. startIndex + nbits - 1 take bits 0 .. nbits - 1 of `value` (set or
  // cleared). nbits above 32 does nothing; bits past the set's end are dropped.
  void SetUint(std::uint32_t value, std::uint32_t startIndex, std::uint32_t nbits);

  void SetAll();
  void ClearAll();
  void Clear() { ClearAll(); }
  // Inverts every bit.
  void Flip();
  // True for an empty set.
  bool AllSet() const;
  bool AllCleared() const;

  // These combine the bits both sets have into this set (its other bits and its size stay) and
  // return this set, as the compound forms do.
  BitSet& operator&(const BitSet& other);
  BitSet& operator|(const BitSet& other);
  BitSet& operator^(const BitSet& other);

  // Compares only the bits both sets have: sets without common bits are equal.
  bool CompareRestrict(const BitSet& other) const;
  bool operator==(const BitSet& other) const { return CompareRestrict(other); }

 private:
  template <class Op>
  void Combine(const BitSet& other, Op op);
  // Clears the bits of the last word past the set's size.
  void TrimLastWord();

  std::vector<std::uint32_t> m_Bits;
  std::uint32_t m_NumBits = 0;
};

}  // namespace net
