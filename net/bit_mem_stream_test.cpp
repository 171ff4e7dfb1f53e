/*
 * Checks the byte layout, the limits and the failure behaviour of BitMemStream, often as tables of
 * named rows run through one loop. Layout tests write to a stream and compare the bytes that
 * follow the 4-byte length slot. Round trips either hand those bytes to a reading stream or call
 * Invert and read the same buffer back. Values carry no type tags, so the reads must repeat the
 * order and bit widths of the writes. Scalars, strings and blobs whose read must fail start from a
 * known value, so an output that was touched shows up.
 */
#include "net/bit_mem_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/proto/envelope.pb.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Body(const BitMemStream& s) { return s.WirteToByteArray(); }

// Exact bytes of each encoding after the length slot.
TEST(BitMemStreamTest, EncodingsGiveTheirExactBytes) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer, so each row can carry its
    // own write steps.
    void (*write)(BitMemStream&);
    Bytes bytes;
  };
  const Case cases[] = {
      {"bits msb first",
       [](BitMemStream& s) {
         bool t = true, f = false;
         s.SerialBit(t);
         s.SerialBit(f);
         s.SerialBit(t);
       },
       {0xA0}},
      {"u32",
       [](BitMemStream& s) {
         std::uint32_t v = 0x01020304;
         s.Serial(v);
       },
       {1, 2, 3, 4}},
      {"u16 after a bit",
       [](BitMemStream& s) {
         // One bit plus sixteen makes 17 set bits: two full bytes, then a single bit at the top of
         // the third, which gives 0x80.
         bool t = true;
         std::uint16_t v = 0xFFFF;
         s.SerialBit(t);
         s.Serial(v);
       },
       {0xFF, 0xFF, 0x80}},
      {"u64 low half first",
       [](BitMemStream& s) {
         // The half 0x55667788 goes out before 0x11223344, each with its highest byte first, so
         // the result is neither plain big-endian nor plain little-endian.
         std::uint64_t v = 0x1122334455667788ull;
         s.Serial(v);
       },
       {0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44}},
      {"string",
       [](BitMemStream& s) {
         std::string v = "ab";
         (void)s.Serial(v);
       },
       {0, 0, 0, 2, 'a', 'b'}},
      {"unicode",
       [](BitMemStream& s) {
         // The 32-bit count is in 16-bit units, not bytes: one unit gives 1, then 0x0102 follows
         // with its high byte first.
         std::u16string v = u"\u0102";
         (void)s.SerialUnicodeString(v);
       },
       {0, 0, 0, 1, 1, 2}},
      {"blob short",
       [](BitMemStream& s) {
         // Two bytes fit the short marker, so a single byte 0x80 + 2 = 0x82 comes first.
         MemoryStream b{7, 8};
         (void)s.Serial(b);
       },
       {0x82, 7, 8}},
  };
  for (const auto& c : cases) {
    BitMemStream s(false);
    c.write(s);
    EXPECT_EQ(Body(s), c.bytes) << c.name;
  }
  // The same writes on a rewound stream whose buffer still holds an earlier frame's bytes (a
  // pooled stream is not cleared when it is handed out again).
  for (const auto& c : cases) {
    BitMemStream s(false);
    // Clear only moves the position back, so these 64 bytes of ones stay in the buffer. Writes
    // must therefore clear bits as well as set them: "u16 after a bit" has to end in 0x80 here
    // too, not in 0xFF.
    for (int i = 0; i < 64; ++i) {
      std::uint8_t ones = 0xFF;
      s.Serial(ones);
    }
    s.Clear();
    c.write(s);
    EXPECT_EQ(Body(s), c.bytes) << "rewound: " << c.name;
  }
}

TEST(BitMemStreamTest, BlobMarkersAtTheirBoundaries) {
  struct Case {
    std::size_t len;
    Bytes marker;
  };
  // 126 is the last length with a one-byte marker (0x80 + 126 = 0xFE). From 127 on, the leading
  // flag bit is 0 and 23 bits of length follow, so 300 = 0x012C becomes 00 01 2C.
  for (const Case& c : {Case{0, {0x80}}, Case{126, {0xFE}}, Case{127, {0x00, 0x00, 0x7F}},
                        Case{300, {0x00, 0x01, 0x2C}}}) {
    BitMemStream s(false);
    MemoryStream blob(c.len, 0x5A);
    ASSERT_TRUE(s.Serial(blob).ok());
    Bytes body = Body(s);
    ASSERT_EQ(body.size(), c.marker.size() + c.len) << c.len;
    EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<long>(c.marker.size())), c.marker);

    // LoadPbBytes must build the same marker as Serial did above, since ReadByte decodes both.
    // DataSize also counts the length slot: 300 bytes give 300 + 3 + 4 = 307.
    BitMemStream loaded(true);
    ASSERT_TRUE(loaded.LoadPbBytes(blob).ok());
    EXPECT_EQ(loaded.DataSize(), static_cast<int>(c.len + c.marker.size() + 4));
    auto back = loaded.ReadByte();
    ASSERT_TRUE(back.ok()) << c.len;
    EXPECT_EQ(*back, blob);
  }
}

// A received frame's body is loaded as a blob from where it lies in the same stream: the bytes
// survive whether they start on the marker's own place, further on, or need a larger buffer.
TEST(BitMemStreamTest, ABlobLoadedFromTheStreamsOwnBufferKeepsItsBytes) {
  // Source and destination overlap in several rows. The bytes end up behind a marker at position
  // 4, so from offset 4 they move up by one or three places, while from offset 14 a long blob
  // moves down to 7.
  struct Case {
    const char* what;
    std::size_t offset;  // where the bytes lie in the buffer
    std::size_t len;
    std::size_t bufferSize;
  };
  for (const Case& c :
       {Case{"short, on the marker", 4, 20, 64}, Case{"short, after an envelope", 12, 20, 64},
        Case{"long, on the marker", 4, 300, 400}, Case{"long, after an envelope", 14, 300, 400},
        Case{"filling the buffer, so it must grow", 4, 60, 64},
        Case{"at the buffer's end", 40, 24, 64}}) {
    SCOPED_TRACE(c.what);
    BitMemStream s(static_cast<int>(c.bufferSize), true);
    ASSERT_EQ(s.Buffer().size(), c.bufferSize);
    Bytes expected(c.len);
    for (std::size_t i = 0; i < c.len; ++i) {
      // Neighbouring bytes differ and the pattern repeats only after 256, so bytes that are
      // shifted or overwritten during the move do not compare equal.
      expected[i] = static_cast<std::uint8_t>(i * 7 + 1);
      s.Buffer()[c.offset + i] = expected[i];
    }
    // The span looks into the buffer that this call rewrites, which is the aliasing under test.
    ASSERT_TRUE(s.LoadPbBytes(std::span(s.Buffer().data() + c.offset, c.len)).ok());
    auto back = s.ReadByte();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(Bytes(back->begin(), back->end()), expected);
  }
}

TEST(BitMemStreamTest, EveryValueKindRoundTrips) {
  BitMemStream w(false);
  bool b = true;
  std::uint8_t u8 = 0xAB;
  std::int16_t i16 = -2;
  std::uint16_t u16 = 0xBEEF;
  std::int32_t i32 = -123456;
  std::uint32_t u32 = 0xDEADBEEF;
  float f = 1.5f;
  double d = -2.25;
  // u40 fills exactly 40 bits: the field form sends the high 8 bits (0xFF) first, then the low 32
  // (0x12345678).
  std::uint64_t u64 = 0x0123456789ABCDEFull, u40 = 0xFF12345678ull;
  std::string str = "h\xC3\xA9llo";
  std::u16string ustr = u"h\u00e9";
  // 200 bytes are beyond the short marker's 126, so this blob takes the three-byte marker, and
  // does so off a byte boundary.
  MemoryStream blob(200, 3);
  std::vector<std::int32_t> ints{1, -1};
  std::vector<bool> bools{true, false, true};
  w.SerialBit(b);  // every later value starts off the byte boundary
  w.Serial(u8);
  w.Serial(i16);
  w.Serial(u16);
  w.Serial(i32);
  w.Serial(u32);
  w.Serial(f);
  w.Serial(d);
  w.Serial(u64);
  w.Serial(u40, 40);
  ASSERT_TRUE(w.Serial(str).ok());
  ASSERT_TRUE(w.SerialUnicodeString(ustr).ok());
  ASSERT_TRUE(w.Serial(blob).ok());
  ASSERT_TRUE(w.SerialCont(ints).ok());
  ASSERT_TRUE(w.SerialCont(bools).ok());

  // The reader gets just the written bytes, without the length slot, so its data ends where the
  // writes ended, rounded up to a whole byte.
  BitMemStream r(w.WirteToByteArray(), static_cast<int>(w.Length()));
  bool b2 = false;
  std::uint8_t u8b = 0;
  std::int16_t i16b = 0;
  std::uint16_t u16b = 0;
  std::int32_t i32b = 0;
  std::uint32_t u32b = 0;
  float f2 = 0;
  double d2 = 0;
  std::uint64_t u64b = 0, u40b = 0;
  std::string str2;
  std::u16string ustr2;
  MemoryStream blob2;
  std::vector<std::int32_t> ints2;
  std::vector<bool> bools2;
  // The lone bit has to be taken first; skipping it would shift each later value by one bit.
  r.SerialBit(b2);
  r.Serial(u8b);
  r.Serial(i16b);
  r.Serial(u16b);
  r.Serial(i32b);
  r.Serial(u32b);
  r.Serial(f2);
  r.Serial(d2);
  r.Serial(u64b);
  r.Serial(u40b, 40);
  ASSERT_TRUE(r.Serial(str2).ok());
  ASSERT_TRUE(r.SerialUnicodeString(ustr2).ok());
  ASSERT_TRUE(r.Serial(blob2).ok());
  ASSERT_TRUE(r.SerialCont(ints2).ok());
  ASSERT_TRUE(r.SerialCont(bools2).ok());
  EXPECT_EQ(b2, b);
  EXPECT_EQ(u8b, u8);
  EXPECT_EQ(i16b, i16);
  EXPECT_EQ(u16b, u16);
  EXPECT_EQ(i32b, i32);
  EXPECT_EQ(u32b, u32);
  EXPECT_EQ(f2, f);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(u64b, u64);
  EXPECT_EQ(u40b, u40);
  EXPECT_EQ(str2, str);
  EXPECT_EQ(ustr2, ustr);
  EXPECT_EQ(blob2, blob);
  EXPECT_EQ(ints2, ints);
  EXPECT_EQ(bools2, bools);
}

TEST(BitMemStreamTest, LengthCountsAPartlyWrittenByteAndFixMsgWritesIt) {
  BitMemStream s(false);
  std::uint32_t v = 5;
  // Three bits occupy part of one byte, and Length rounds up to 1.
  s.InternalSerial(v, 3);
  EXPECT_EQ(s.Length(), 1u);
  BitMemStream big(false);
  MemoryStream body(300, 1);
  big.SerialMemoryStream(body);
  big.FixMsg();
  // The slot holds the body length without its own 4 bytes, low byte first: 300 = 0x012C gives 2C
  // 01 00 00, the opposite byte order to values in the body.
  EXPECT_EQ(Bytes(big.Buffer().begin(), big.Buffer().begin() + 4), (Bytes{0x2C, 0x01, 0, 0}));
}

// Reading past the end: scalars keep their value; strings and blobs that claim more than remains
// fail and never read outside the data.
TEST(BitMemStreamTest, ReadsPastTheEndFailSafely) {
  // Sixteen bits are there and the read wants 32, so it must not deliver a partial value.
  BitMemStream r(Bytes{0x01, 0x02}, 2);
  std::uint32_t v = 77;
  r.Serial(v);
  EXPECT_EQ(v, 77u);

  struct Case {
    const char* name;
    Bytes data;
    StreamCode code;
    bool blob;
  };
  // Each row claims more than it holds. 0x85 promises 5 bytes with 2 left, and 7F FF FF promises
  // the longest length, 8388607, with 1 left. A lone 0x00 selects the long marker but leaves only
  // 7 of its 23 length bits.
  const Case cases[] = {
      {"string longer than the data", {0, 0, 0, 9, 'a'}, StreamCode::kStringOutOfStream, false},
      {"negative string length", {0xFF, 0xFF, 0xFF, 0xFF}, StreamCode::kStringOutOfStream, false},
      {"short blob past the end", {0x85, 1, 2}, StreamCode::kBlobOutOfStream, true},
      {"long blob past the end", {0x7F, 0xFF, 0xFF, 1}, StreamCode::kBlobOutOfStream, true},
      {"truncated long marker", {0x00}, StreamCode::kBlobOutOfStream, true},
      {"empty", {}, StreamCode::kBlobOutOfStream, true},
  };
  for (const auto& c : cases) {
    BitMemStream s(c.data, static_cast<int>(c.data.size()));
    engine::Status st;
    if (c.blob) {
      MemoryStream out{9};
      st = s.Serial(out);
      EXPECT_EQ(out, MemoryStream{9}) << c.name;
      // A failed blob read leaves the position in front of the marker, not behind it, so the
      // stream is as it was before the call.
      EXPECT_EQ(s.GetPos(), 4) << c.name;
    } else {
      std::string out = "keep";
      st = s.Serial(out);
      EXPECT_EQ(out, "keep") << c.name;
    }
    EXPECT_EQ(CodeOf<StreamCode>(st), c.code) << c.name;
    if (c.blob) {
      // A fresh stream over the same data, so that the in-place read meets the same start and must
      // report the same code.
      BitMemStream inPlace(c.data, static_cast<int>(c.data.size()));
      MemoryStream spill;
      EXPECT_EQ(CodeOf<StreamCode>(inPlace.ReadByteView(spill).status()), c.code) << c.name;
      EXPECT_EQ(inPlace.GetPos(), 4) << c.name;
    }
  }
}

// A blob read in place: a view into the stream's own buffer when it starts on a byte boundary,
// a copy otherwise; the same bytes and the same position after it either way.
TEST(BitMemStreamTest, ABlobReadInPlaceIsAViewOfTheBufferWhenAligned) {
  struct Case {
    const char* name;
    int leadBits;
    std::size_t size;
  };
  // Lead bits decide the path: with none, the blob's bytes start on a byte boundary, since a
  // marker is one or three whole bytes. One or three lead bits push them off it and force the
  // copy.
  for (const Case& c :
       {Case{"short aligned", 0, 5}, Case{"long aligned", 0, 300}, Case{"empty aligned", 0, 0},
        Case{"after a bit", 1, 5}, Case{"long after three bits", 3, 300}}) {
    BitMemStream w(false);
    for (int i = 0; i < c.leadBits; ++i) {
      bool bit = true;
      w.SerialBit(bit);
    }
    MemoryStream blob(c.size);
    for (std::size_t i = 0; i < c.size; ++i) blob[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_TRUE(w.Serial(blob).ok()) << c.name;
    // Written right behind the blob, this byte reads back as 0x5A only if ReadByteView stops
    // exactly at the blob's end.
    std::uint8_t tail = 0x5A;
    w.Serial(tail);
    w.Invert();

    for (int i = 0; i < c.leadBits; ++i) {
      bool bit = false;
      w.SerialBit(bit);
    }
    MemoryStream spill;
    auto view = w.ReadByteView(spill);
    ASSERT_TRUE(view.ok()) << c.name;
    EXPECT_EQ(MemoryStream(view->begin(), view->end()), blob) << c.name;
    const auto* buffer = w.Buffer().data();
    // The upper bound is inclusive because an empty view may lie just past the last byte of a
    // buffer.
    const bool inBuffer = view->data() >= buffer && view->data() <= buffer + w.Buffer().size();
    EXPECT_EQ(inBuffer, c.leadBits == 0) << c.name;
    // An empty blob leaves spill empty even off the boundary, as there is nothing to copy.
    EXPECT_EQ(spill.empty(), c.leadBits == 0 || c.size == 0) << c.name;
    std::uint8_t after = 0;
    w.Serial(after);
    EXPECT_EQ(after, 0x5A) << c.name;
  }
}

TEST(BitMemStreamTest, WritesGrowTheBufferPastTheSendSize) {
  BitMemStream s(false);
  // Larger than the 10240-byte buffer a writing stream starts with, so the write has to grow it.
  MemoryStream blob(20000, 0x11);
  ASSERT_TRUE(s.Serial(blob).ok());
  std::uint32_t tail = 0xCAFEBABE;
  s.Serial(tail);
  // Three marker bytes, the blob, then the four bytes of the tail.
  EXPECT_EQ(s.Length(), 3u + 20000u + 4u);
  s.Invert();
  MemoryStream back;
  ASSERT_TRUE(s.Serial(back).ok());
  EXPECT_EQ(back, blob);
  std::uint32_t t2 = 0;
  s.Serial(t2);
  EXPECT_EQ(t2, tail);
}

TEST(BitMemStreamTest, InvertKeepsDataSizeAndBlobsStillRead) {
  BitMemStream s(false);
  MemoryStream blob{1, 2, 3};
  ASSERT_TRUE(s.Serial(blob).ok());
  s.Invert();
  // Once reading, Length follows DataSize, which is still the whole 10240-byte buffer less the
  // slot, not the 4 bytes written. A reader of an inverted stream cannot use Length to find where
  // the written data ends.
  EXPECT_EQ(s.Length(), 10240u - 4u);
  MemoryStream back;
  ASSERT_TRUE(s.Serial(back).ok());
  EXPECT_EQ(back, blob);
  s.Invert();
  EXPECT_FALSE(s.IsReading());
  // Going back to writing derives the position from the data size, so it lands near the buffer's
  // end and not just behind the blob.
  EXPECT_EQ(s.GetPos(), 10240 - 5);
}

TEST(BitMemStreamTest, StringAndByteArrayLoadsRoundTrip) {
  BitMemStream s(false);
  s.ReadFromString("hello");
  EXPECT_EQ(s.WirteToString(), "hello");
  s.ReadFromByteArray(Bytes{9, 8, 7});
  EXPECT_EQ(s.WirteToByteArray(), (Bytes{9, 8, 7}));
  BitMemStream r(true);
  // Loading more than the starting buffer holds grows it, and Length reports the loaded size.
  r.LoadBytes(Bytes(20000, 4), 0, 20000);
  EXPECT_EQ(r.Length(), 20000u);
}

TEST(BitMemStreamTest, MessagesTravelAsBlobsInTheirDirection) {
  Velotra::Common::Config::ErrorResponse sent;
  sent.set_message("abc");
  BitMemStream s(false);
  ASSERT_TRUE(s.WirtePB(sent).ok());
  EXPECT_FALSE(s.ReadPB<Velotra::Common::Config::ErrorResponse>().ok());
  s.Invert();
  // WirtePB checks the direction before it encodes or writes, so the refused call leaves the first
  // message in place for the read below.
  EXPECT_EQ(CodeOf<StreamCode>(s.WirtePB(sent)), StreamCode::kWrongDirection);
  auto m = s.ReadPB<Velotra::Common::Config::ErrorResponse>();
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->message(), "abc");
}

// A message is written by the protocol's wire rules: an optional field that holds its default is
// left out even when it was set.
TEST(BitMemStreamTest, AMessagesDefaultValuedFieldsAreNotWritten) {
  Velotra::Common::Config::ErrorResponse sent;
  // Setting code to 0 and message to an empty string marks both as present, yet neither may reach
  // the wire.
  sent.set_code(0);
  sent.set_message("");
  sent.set_data("\x07");
  BitMemStream s(false);
  ASSERT_TRUE(s.WirtePB(sent).ok());
  // 0x83 marks a blob of 3 bytes. In it, 0x1A is field 3 with wire type 2 (3 * 8 + 2 = 26), 0x01
  // its length and 0x07 its content.
  EXPECT_EQ(Body(s), (Bytes{0x83, 0x1A, 0x01, 0x07}));
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// Every 64-bit form goes as two 32-bit halves, low half first.
TEST(BitMemStreamTest, SixtyFourBitFormsAreTwoHalvesLowFirst) {
  struct Case {
    const char* name;
    void (*serial)(BitMemStream&, std::uint64_t&);
  };
  const Case cases[] = {
      {"ulong", [](BitMemStream& s, std::uint64_t& v) { s.Serial(v); }},
      {"long",
       [](BitMemStream& s, std::uint64_t& v) {
         auto signedValue = static_cast<std::int64_t>(v);
         // A signed variable picks the std::int64_t overload; the casts around it keep the bit
         // pattern, so the row can share the unsigned signature.
         s.Serial(signedValue);
         v = static_cast<std::uint64_t>(signedValue);
       }},
      {"SerialUInt64", [](BitMemStream& s, std::uint64_t& v) { s.SerialUInt64(v); }},
      {"ulong as a count", [](BitMemStream& s, std::uint64_t& v) { s.Serial(v, true); }},
      {"ulong not a count", [](BitMemStream& s, std::uint64_t& v) { s.Serial(v, false); }},
  };
  const std::uint64_t values[] = {0x1122334455667788ull, 0xFFFFFFFFFFFFFFFEull /* -2 */, 0};
  const Bytes bytes[] = {{0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44},
                         {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF},
                         {0, 0, 0, 0, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(values); ++i) {
      SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(i));
      BitMemStream w(false);
      std::uint64_t v = values[i];
      c.serial(w, v);
      EXPECT_EQ(v, values[i]) << "writing leaves the value";
      EXPECT_EQ(Body(w), bytes[i]);

      BitMemStream r(bytes[i], static_cast<int>(bytes[i].size()));
      // Starting at 42 makes the row for 0 meaningful: the read must really store the zero.
      std::uint64_t back = 42;
      c.serial(r, back);
      EXPECT_EQ(back, values[i]);
    }
    // Seven bytes are not enough: the old value stays and nothing is read.
    const Bytes shortData{1, 2, 3, 4, 5, 6, 7};
    BitMemStream r(shortData, static_cast<int>(shortData.size()));
    std::uint64_t old = 42;
    c.serial(r, old);
    EXPECT_EQ(old, 42u) << c.name;
    // The first 32-bit half alone would fit in these 56 bits, so position 0 shows that the check
    // covers both halves before either is read.
    EXPECT_EQ(r.GetPosInBit(), 0) << c.name;
  }
}

}  // namespace
}  // namespace net
