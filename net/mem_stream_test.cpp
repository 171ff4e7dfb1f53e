#include "net/mem_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Body(const MemStream& s) {
  return {s.Buffer().begin() + 4, s.Buffer().begin() + 4 + s.Length()};
}

TEST(MemStreamTest, EncodingsAreLittleEndianByteAligned) {
  struct Case {
    const char* name;
    void (*write)(MemStream&);
    Bytes bytes;
  };
  const Case cases[] = {
      {"bool",
       [](MemStream& s) {
         bool v = true;
         s.Serial(v);
       },
       {1}},
      {"i16",
       [](MemStream& s) {
         std::int16_t v = -2;
         s.Serial(v);
       },
       {0xFE, 0xFF}},
      {"u32",
       [](MemStream& s) {
         std::uint32_t v = 0x01020304;
         s.Serial(v);
       },
       {4, 3, 2, 1}},
      {"u64",
       [](MemStream& s) {
         std::uint64_t v = 0x0102030405060708ull;
         s.Serial(v);
       },
       {8, 7, 6, 5, 4, 3, 2, 1}},
      {"float",
       [](MemStream& s) {
         float v = 1.0f;
         s.Serial(v);
       },
       {0, 0, 0x80, 0x3F}},
      {"string",
       [](MemStream& s) {
         std::string v = "ab";
         (void)s.Serial(v);
       },
       {2, 0, 0, 0, 'a', 'b'}},
      {"array",
       [](MemStream& s) {
         Bytes v{9};
         (void)s.SerialArray(v);
       },
       {1, 0, 0, 0, 9}},
      {"unicode",
       [](MemStream& s) {
         std::u16string v = u"\u0102";
         (void)s.SerialUnicodeString(v);
       },
       {1, 0, 0, 0, 2, 1}},
      {"int array",
       [](MemStream& s) {
         std::vector<std::int32_t> v{1};
         (void)s.SerialCont(v);
       },
       {1, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    MemStream s(false);
    c.write(s);
    EXPECT_EQ(Body(s), c.bytes) << c.name;
  }
}

TEST(MemStreamTest, ValuesRoundTripAndShortDataLeavesThemUnchanged) {
  MemStream w(false);
  std::int32_t i = -7;
  double d = 3.25;
  std::string str = "xyz";
  MemoryStream blob{1, 2, 3};
  w.Serial(i);
  w.Serial(d);
  ASSERT_TRUE(w.Serial(str).ok());
  ASSERT_TRUE(w.Serial(blob).ok());
  MemStream r(w.Buffer(), w.GetPos(), false);
  std::int32_t i2 = 0;
  double d2 = 0;
  std::string str2;
  MemoryStream blob2;
  r.Serial(i2);
  r.Serial(d2);
  ASSERT_TRUE(r.Serial(str2).ok());
  ASSERT_TRUE(r.Serial(blob2).ok());
  EXPECT_EQ(i2, i);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(str2, str);
  EXPECT_EQ(blob2, blob);
  std::uint32_t past = 42;
  r.Serial(past);
  EXPECT_EQ(past, 42u);
}

TEST(MemStreamTest, CountsPastTheDataFail) {
  struct Case {
    const char* name;
    Bytes data;
  };
  for (const Case& c :
       {Case{"longer", {5, 0, 0, 0, 'a'}}, Case{"negative", {0xFF, 0xFF, 0xFF, 0xFF}},
        Case{"huge", {0xFF, 0xFF, 0xFF, 0x7F}}}) {
    MemStream s(c.data);
    MemoryStream blob{7};
    EXPECT_EQ(CodeOf<StreamCode>(s.Serial(blob)), StreamCode::kCountOutOfStream) << c.name;
    EXPECT_EQ(blob, MemoryStream{7}) << c.name;
    MemStream s2(c.data);
    std::vector<std::int32_t> ints;
    EXPECT_FALSE(s2.SerialCont(ints).ok()) << c.name;
    MemStream s3(c.data);
    std::u16string u;
    EXPECT_EQ(CodeOf<StreamCode>(s3.SerialUnicodeString(u)), StreamCode::kUnicodeOutOfStream)
        << c.name;
  }
}

TEST(MemStreamTest, BufferGrowsKeepingWrittenBytes) {
  MemStream s(8, false);
  for (std::uint32_t v = 0; v < 100; ++v) s.Serial(v);
  EXPECT_EQ(s.Length(), 400u);
  s.FixMsg();
  EXPECT_EQ(Bytes(s.Buffer().begin(), s.Buffer().begin() + 4), (Bytes{0x90, 0x01, 0, 0}));
  MemStream r(s.Buffer(), s.GetPos(), false);
  for (std::uint32_t v = 0; v < 100; ++v) {
    std::uint32_t got = 1000;
    r.Serial(got);
    ASSERT_EQ(got, v);
  }
}

TEST(MemStreamTest, PositionHelpersClamp) {
  MemStream s(false);
  s.SetPos(-3);
  EXPECT_EQ(s.GetPos(), 0);
  MemStream r(Bytes(10, 0), 10, false);
  r.Move(100);
  EXPECT_EQ(r.GetPos(), static_cast<int>(r.Length()));
  r.Invert();
  EXPECT_EQ(r.GetPos(), 6);
}

}  // namespace
}  // namespace net
