/*
 * Implements the set on a vector with just enough 32-bit words for its size. Whatever can put ones
 * past the end, such as filling or flipping whole words, finishes with TrimLastWord, and the
 * whole-word tests AllSet and AllCleared rely on that. Operations on two sets work on the shorter
 * size and mask the last shared word.
 */
#include "net/bit_set.h"

#include <algorithm>

namespace net {

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

// Rounds up: 0 bits need 0 words, 32 need 1 and 33 need 2. Widening first keeps the addition from
// wrapping at sizes near the 32-bit limit where std::size_t is wider.
std::size_t WordCount(std::uint32_t numBits) {
  return (static_cast<std::size_t>(numBits) + BitSet::BitLen - 1) >> BitSet::BitLenShift;
}

// The bits of word `word` that lie below `numBits`.
std::uint32_t WordMask(std::size_t word, std::uint32_t numBits) {
  const std::size_t first = word << BitSet::BitLenShift;
  if (numBits <= first) return 0;
  const std::size_t inWord = numBits - first;
  // A full word is handled apart because shifting a 32-bit value by 32 is undefined. For 37 bits,
  // word 1 has 5 in use and gets 0x1F.
  return inWord >= BitSet::BitLen ? kAllOnes : (1u << inWord) - 1;
}

}  // namespace

BitSet::BitSet(std::uint32_t numBits) { Resize(numBits); }

void BitSet::Resize(std::uint32_t numBits) { ResizeNoReset(numBits, false); }

void BitSet::ResizeNoReset(std::uint32_t numBits, bool value) {
  m_NumBits = numBits;
  // Replaces the old words entirely, even when the size shrinks, so no earlier bit survives.
  m_Bits.assign(WordCount(numBits), value ? kAllOnes : 0);
  TrimLastWord();
}

void BitSet::TrimLastWord() {
  // Only the last word can have surplus bits; an empty set has no last word to touch.
  if (!m_Bits.empty()) m_Bits.back() &= WordMask(m_Bits.size() - 1, m_NumBits);
}

void BitSet::Set(std::uint32_t index) {
  if (index >= m_NumBits) return;
  // Index 35 goes to word 35 >> 5 = 1, bit 35 & 31 = 3.
  m_Bits[index >> BitLenShift] |= 1u << (index & (BitLen - 1));
}

void BitSet::Clear(std::uint32_t index) {
  if (index >= m_NumBits) return;
  m_Bits[index >> BitLenShift] &= ~(1u << (index & (BitLen - 1)));
}

bool BitSet::Get(std::uint32_t index) const {
  if (index >= m_NumBits) return false;
  return ((m_Bits[index >> BitLenShift] >> (index & (BitLen - 1))) & 1u) != 0;
}

void BitSet::SetUint(std::uint32_t value, std::uint32_t startIndex, std::uint32_t nbits) {
  if (nbits > BitLen) return;
  for (std::uint32_t i = 0; i < nbits; ++i) {
    // Added in 64 bits: a start of 0xFFFFFFFE plus 2 would otherwise wrap to 0 and change the
    // front of the set.
    const std::uint64_t index = static_cast<std::uint64_t>(startIndex) + i;
    if (index >= m_NumBits) return;
    if (((value >> i) & 1u) != 0) {
      Set(static_cast<std::uint32_t>(index));
    } else {
      Clear(static_cast<std::uint32_t>(index));
    }
  }
}

void BitSet::SetAll() {
  std::fill(m_Bits.begin(), m_Bits.end(), kAllOnes);
  TrimLastWord();
}

void BitSet::ClearAll() { std::fill(m_Bits.begin(), m_Bits.end(), 0u); }

void BitSet::Flip() {
  for (auto& word : m_Bits) word = ~word;
  TrimLastWord();
}

bool BitSet::AllSet() const {
  for (std::size_t w = 0; w < m_Bits.size(); ++w) {
    // Exact comparison works because surplus bits are kept clear. With no words the loop is
    // skipped and the answer is true.
    if (m_Bits[w] != WordMask(w, m_NumBits)) return false;
  }
  return true;
}

bool BitSet::AllCleared() const {
  return std::all_of(m_Bits.begin(), m_Bits.end(), [](std::uint32_t w) { return w == 0; });
}

// For sizes 40 and 8 only word 0 is visited with mask 0xFF, so bits 8 to 39 of the longer left set
// stay.
template <class Op>
void BitSet::Combine(const BitSet& other, Op op) {
  const std::uint32_t common = std::min(m_NumBits, other.m_NumBits);
  const std::size_t words = WordCount(common);
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint32_t mask = WordMask(w, common);
    const std::uint32_t combined = op(m_Bits[w], other.m_Bits[w]);
    m_Bits[w] = (m_Bits[w] & ~mask) | (combined & mask);
  }
}

BitSet& BitSet::operator&(const BitSet& other) {
  Combine(other, [](std::uint32_t a, std::uint32_t b) { return a & b; });
  return *this;
}

BitSet& BitSet::operator|(const BitSet& other) {
  Combine(other, [](std::uint32_t a, std::uint32_t b) { return a | b; });
  return *this;
}

BitSet& BitSet::operator^(const BitSet& other) {
  Combine(other, [](std::uint32_t a, std::uint32_t b) { return a ^ b; });
  return *this;
}

// Equality here is not transitive: {3} of size 8 equals both {3} and {3, 35} of size 40, which
// differ from each other.
bool BitSet::CompareRestrict(const BitSet& other) const {
  const std::uint32_t common = std::min(m_NumBits, other.m_NumBits);
  const std::size_t words = WordCount(common);
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint32_t mask = WordMask(w, common);
    if ((m_Bits[w] & mask) != (other.m_Bits[w] & mask)) return false;
  }
  return true;
}

}  // namespace net
