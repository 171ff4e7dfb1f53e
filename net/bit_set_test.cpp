/*
 * Tests BitSet alone and then as the target of BitMemStream::ReadBits. Make builds a set from a
 * list of indexes and SetIndexes turns it back into one, so the tables can state inputs and
 * results as plain indexes. SetIndexes stops at the set's size, so stray bits past the end are
 * looked for with AllCleared and AllSet, which compare whole words.
 */
#include "net/bit_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "net/bit_mem_stream.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Set ignores indexes at or past the size, so a wrong index in a table is dropped without a
// failure here.
BitSet Make(std::uint32_t size, std::initializer_list<std::uint32_t> set) {
  BitSet bits(size);
  for (auto i : set) bits.Set(i);
  return bits;
}

std::vector<std::uint32_t> SetIndexes(const BitSet& bits) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < bits.Size(); ++i) {
    if (bits.Get(i)) out.push_back(i);
  }
  return out;
}

TEST(BitSetTest, SizesAcrossWordBoundaries) {
  // The sizes sit on both sides of one and two full words, where the word count and the last
  // word's mask change.
  for (std::uint32_t size : {0u, 1u, 31u, 32u, 33u, 64u, 65u}) {
    SCOPED_TRACE(size);
    BitSet bits(size);
    EXPECT_EQ(bits.Size(), size);
    EXPECT_TRUE(bits.AllCleared());
    // An empty set counts as all set and all cleared at once, hence the size checks here and
    // below.
    EXPECT_EQ(bits.AllSet(), size == 0);

    bits.ResizeNoReset(size, true);
    EXPECT_TRUE(bits.AllSet());
    EXPECT_EQ(bits.AllCleared(), size == 0);
    EXPECT_EQ(SetIndexes(bits).size(), size);
    EXPECT_FALSE(bits.Get(size)) << "past the end reads clear";

    bits.Flip();
    EXPECT_TRUE(bits.AllCleared()) << "flip leaves no bit past the end";
    bits.Flip();
    EXPECT_TRUE(bits.AllSet());

    bits.Resize(size);
    EXPECT_TRUE(bits.AllCleared()) << "Resize clears";
    bits.SetAll();
    EXPECT_TRUE(bits.AllSet());
    bits.ClearAll();
    EXPECT_TRUE(bits.AllCleared());
  }
}

TEST(BitSetTest, SingleBitsOutsideTheSetAreIgnored) {
  BitSet bits(33);
  // 33 lies in the set's second word but past its size, 64 is the first index beyond both words,
  // and the last is the largest possible.
  for (std::uint32_t i : {33u, 64u, 0xFFFFFFFFu}) {
    bits.Set(i);
    EXPECT_FALSE(bits.Get(i));
  }
  // Get hides a bit stored at 33, but this check looks at the whole word and would find it.
  EXPECT_TRUE(bits.AllCleared());

  bits.Set(0);
  bits.Set(32);
  EXPECT_EQ(SetIndexes(bits), (std::vector<std::uint32_t>{0, 32}));
  bits.Clear(32);
  bits.Clear(0xFFFFFFFFu);
  EXPECT_EQ(SetIndexes(bits), (std::vector<std::uint32_t>{0}));
  bits.Clear();
  EXPECT_TRUE(bits.AllCleared());

  BitSet empty;
  empty.Set(0);
  empty.Flip();
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_FALSE(empty.Get(0));
}

TEST(BitSetTest, ResizeNoResetGivesEveryBitTheValue) {
  BitSet bits = Make(40, {1, 39});
  // Bit 1 would still fit in the new size, so its absence shows that the old content is discarded.
  bits.ResizeNoReset(10, false);
  EXPECT_EQ(bits.Size(), 10u);
  EXPECT_TRUE(bits.AllCleared());
  bits.ResizeNoReset(70, true);
  EXPECT_TRUE(bits.AllSet());
  bits.ResizeNoReset(0, true);
  EXPECT_EQ(bits.Size(), 0u);
  EXPECT_TRUE(bits.AllCleared());
}

TEST(BitSetTest, SetUintWritesAFieldOfBits) {
  struct Case {
    const char* name;
    std::uint32_t size;
    std::initializer_list<std::uint32_t> before;
    std::uint32_t value, start, nbits;
    std::vector<std::uint32_t> after;
  };
  // In "across a word", bits 0, 1 and 3 of the value land on 30, 31 and 33, over the border at 32.
  // In "start near the index limit", adding 2 to the start would wrap to index 0 in 32-bit
  // arithmetic and set bits there.
  const Case cases[] = {
      {"low bits first", 8, {}, 0b1011, 0, 4, {0, 1, 3}},
      {"across a word", 40, {}, 0b1011, 30, 4, {30, 31, 33}},
      {"zeros clear", 8, {0, 1, 2, 3}, 0b0101, 0, 4, {0, 2}},
      {"only nbits taken", 8, {}, 0xFF, 2, 3, {2, 3, 4}},
      {"a whole word", 64, {}, 0x80000001u, 32, 32, {32, 63}},
      {"past the end dropped", 10, {}, 0xF, 8, 4, {8, 9}},
      {"start past the end", 10, {}, 0xF, 10, 4, {}},
      {"start near the index limit", 10, {}, 0xF, 0xFFFFFFFEu, 4, {}},
      {"zero bits", 8, {1}, 0xFF, 0, 0, {1}},
      {"more than 32 bits does nothing", 64, {1}, 0xFF, 0, 33, {1}},
  };
  for (const auto& c : cases) {
    BitSet bits = Make(c.size, c.before);
    bits.SetUint(c.value, c.start, c.nbits);
    EXPECT_EQ(SetIndexes(bits), c.after) << c.name;
  }
}

TEST(BitSetTest, OperatorsCombineTheRightSetIntoTheLeft) {
  enum Op { kAnd, kOr, kXor };
  struct Case {
    const char* name;
    Op op;
    std::uint32_t leftSize;
    std::initializer_list<std::uint32_t> left;
    std::uint32_t rightSize;
    std::initializer_list<std::uint32_t> right;
    std::vector<std::uint32_t> result;
  };
  // Index 9 in the fourth row shares word 0 with the 8 common bits, so it survives only if the
  // combination is masked within the word; 35 lies in a word that is not visited at all.
  const Case cases[] = {
      {"and", kAnd, 8, {1, 2, 3}, 8, {2, 3, 4}, {2, 3}},
      {"or", kOr, 8, {1, 2}, 8, {2, 7}, {1, 2, 7}},
      {"xor", kXor, 8, {1, 2}, 8, {2, 7}, {1, 7}},
      {"and keeps the left's bits past the right", kAnd, 40, {1, 9, 35}, 8, {1}, {1, 9, 35}},
      {"or takes only bits the left has", kOr, 8, {}, 40, {1, 9, 35}, {1}},
      {"xor across words", kXor, 64, {0, 40}, 64, {40, 63}, {0, 63}},
      {"with an empty set", kAnd, 8, {1}, 0, {}, {1}},
  };
  for (const auto& c : cases) {
    BitSet left = Make(c.leftSize, c.left);
    const BitSet right = Make(c.rightSize, c.right);
    BitSet* returned = nullptr;
    switch (c.op) {
      case kAnd:
        returned = &(left & right);
        break;
      case kOr:
        returned = &(left | right);
        break;
      case kXor:
        returned = &(left ^ right);
        break;
    }
    // The operators change their left operand and return it, unlike the built-in ones, so the
    // address is compared and not just the content.
    EXPECT_EQ(returned, &left) << c.name;
    EXPECT_EQ(left.Size(), c.leftSize) << c.name;
    EXPECT_EQ(SetIndexes(left), c.result) << c.name;
  }
}

TEST(BitSetTest, CombiningWithAFlippedShorterSetStaysInsideBothSets) {
  // Flipping 33 clear bits sets 0 to 32. The sets share just bit 32 of word 1, so the longer one
  // must gain 33 bits and not the rest of that word.
  BitSet shorter(33);
  shorter.Flip();
  BitSet longer(64);
  longer | shorter;
  EXPECT_TRUE(longer.Get(32));
  EXPECT_FALSE(longer.Get(33));
  EXPECT_EQ(SetIndexes(longer).size(), 33u);
}

TEST(BitSetTest, ComparisonLooksAtCommonBitsOnly) {
  struct Case {
    const char* name;
    std::uint32_t leftSize;
    std::initializer_list<std::uint32_t> left;
    std::uint32_t rightSize;
    std::initializer_list<std::uint32_t> right;
    bool equal;
  };
  const Case cases[] = {
      {"same bits", 40, {3, 35}, 40, {3, 35}, true},
      {"one bit differs", 40, {3, 35}, 40, {3}, false},
      {"differ past the shorter set", 8, {3}, 40, {3, 35}, true},
      {"differ in the shorter set", 8, {3}, 40, {4, 35}, false},
      {"past the shorter set in a shared word", 33, {0, 32}, 64, {0, 32, 33}, true},
      {"no common bits", 0, {}, 8, {1}, true},
  };
  for (const auto& c : cases) {
    const BitSet left = Make(c.leftSize, c.left);
    const BitSet right = Make(c.rightSize, c.right);
    EXPECT_EQ(left.CompareRestrict(right), c.equal) << c.name;
    // The result must not depend on which side is the shorter set.
    EXPECT_EQ(right.CompareRestrict(left), c.equal) << c.name;
    EXPECT_EQ(left == right, c.equal) << c.name;
    // BitSet declares only operator==; the language derives != from it.
    EXPECT_EQ(left != right, !c.equal) << c.name;
  }
}

TEST(BitMemStreamTest, ReadBitsFillsASetAWordAtATime) {
  // A 32-bit read's first bit lands on the highest index of its word; the last, shorter read
  // fills the low bits of the rest.
  std::vector<std::uint32_t> twoWords{0, 31};
  for (std::uint32_t i = 32; i <= 58; ++i) twoWords.push_back(i);
  // The second read holds 10110 and then 27 ones. Its first bit goes to index 63, so the five bits
  // give 63, 61 and 60, and the ones fill 58 down to 32.
  twoWords.insert(twoWords.end(), {60, 61, 63});
  struct Case {
    const char* name;
    bool leadingBit;  // one bit before the set, so the reads start off the byte boundary
    std::uint32_t size;
    std::vector<std::uint32_t> indexes;
  };
  // The data: 0x80000001, then 0b10110, then 27 set bits.
  const Case cases[] = {
      {"empty set reads nothing", false, 0, {}},
      {"shorter than a word", false, 5, {4}},
      {"one word", false, 32, {0, 31}},
      {"a word and the rest", false, 37, {0, 31, 33, 34, 36}},
      {"two words", false, 64, twoWords},
      {"off the byte boundary", true, 37, {0, 31, 33, 34, 36}},
  };
  for (const auto& c : cases) {
    BitMemStream w(false);
    bool lead = true;
    if (c.leadingBit) w.SerialBit(lead);
    std::uint32_t first = 0x80000001u, rest = 0b10110, ones = (1u << 27) - 1;
    w.InternalSerial(first, 32);
    w.InternalSerial(rest, 5);
    w.InternalSerial(ones, 27);
    const Bytes data = w.WirteToByteArray();
    BitMemStream r(data, static_cast<int>(data.size()));
    // The lead bit has to be consumed first, or the set would begin one bit too early.
    if (c.leadingBit) r.SerialBit(lead);
    BitSet bits(c.size);
    bits.SetAll();  // every bit is written, set or cleared
    ASSERT_TRUE(r.ReadBits(bits).ok()) << c.name;
    EXPECT_EQ(SetIndexes(bits), c.indexes) << c.name;
    // The position moves by exactly the set's size, not by whole words or bytes.
    EXPECT_EQ(r.GetPosInBit(), static_cast<int>(c.size) + (c.leadingBit ? 1 : 0)) << c.name;
  }
}

TEST(BitMemStreamTest, ReadBitsRefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    bool writing;
    std::size_t dataBytes;
    std::uint32_t size;
    StreamCode code;
  };
  const Case cases[] = {
      {"a writing stream", true, 8, 8, StreamCode::kWrongDirection},
      {"one bit short", false, 4, 33, StreamCode::kCountOutOfStream},
      {"no data", false, 0, 1, StreamCode::kCountOutOfStream},
      {"far more than the data", false, 4, 1u << 20, StreamCode::kCountOutOfStream},
  };
  for (const auto& c : cases) {
    const Bytes data(c.dataBytes, 0xFF);
    // The two kinds of stream need different constructors; behind a unique_ptr both branches have
    // one type.
    auto s = c.writing ? std::make_unique<BitMemStream>(false)
                       : std::make_unique<BitMemStream>(data, static_cast<int>(data.size()));
    BitSet bits(c.size);
    // A single known bit shows if a refused call cleared or filled the set.
    bits.Set(0);
    auto status = s->ReadBits(bits);
    EXPECT_EQ(CodeOf<StreamCode>(status), c.code) << c.name;
    EXPECT_EQ(s->GetPosInBit(), 0) << c.name;
    EXPECT_EQ(SetIndexes(bits), (std::vector<std::uint32_t>{0}))
        << c.name << ": the set is left as it was";
  }
}

}  // namespace
}  // namespace net
