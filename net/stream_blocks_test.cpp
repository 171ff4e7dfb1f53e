// The counted blocks every stream kind takes from MemStream: SerialBufferWithSize and
// SerialMemStream, through each kind's own count and byte encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/bit_mem_stream.h"
#include "net/mem_stream.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Body(const MemStream& s) {
  return {s.Buffer().begin() + MemStream::kHeaderSize,
          s.Buffer().begin() + MemStream::kHeaderSize + s.Length()};
}

struct Kind {
  const char* name;
  std::unique_ptr<MemStream> (*writer)();
  std::unique_ptr<MemStream> (*reader)(const Bytes& body);
  Bytes count3;  // how the kind writes the count 3
};

const Kind kKinds[] = {
    {"MemStream",
     [] { return std::make_unique<MemStream>(false); },
     [](const Bytes& body) -> std::unique_ptr<MemStream> {
       return std::make_unique<MemStream>(body, static_cast<int>(body.size()), 0);
     },
     {3, 0, 0, 0}},
    {"BitMemStream",
     []() -> std::unique_ptr<MemStream> { return std::make_unique<BitMemStream>(false); },
     [](const Bytes& body) -> std::unique_ptr<MemStream> {
       return std::make_unique<BitMemStream>(body, static_cast<int>(body.size()));
     },
     {0, 0, 0, 3}},
};

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(StreamBlocksTest, BufferWithSizeWritesACountAndTheBytes) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto w = kind.writer();
    Bytes source{9, 1, 2, 3, 9};
    ASSERT_TRUE(w->SerialBufferWithSize(source, 1, 3).ok());
    EXPECT_EQ(Body(*w), Concat(kind.count3, {1, 2, 3}));
    EXPECT_EQ(source, (Bytes{9, 1, 2, 3, 9}));

    auto r = kind.reader(Body(*w));
    Bytes target(6, 0);
    ASSERT_TRUE(r->SerialBufferWithSize(target, 2, 4).ok()) << "a count below len";
    EXPECT_EQ(target, (Bytes{0, 0, 1, 2, 3, 0}));
    EXPECT_EQ(r->GetPos(), MemStream::kHeaderSize + 7);
  }
}

TEST(StreamBlocksTest, BufferWithSizeRefusesBadCountsAndRanges) {
  struct Case {
    const char* name;
    Bytes body;  // after the kind's count 3; empty body: no count at all
    bool withCount;
    std::size_t bufSize;
    std::uint32_t start, len;
    StreamCode code;
  };
  const Case cases[] = {
      {"no count", {}, false, 8, 0, 8, StreamCode::kCountOutOfStream},
      {"count above len", {1, 2, 3}, true, 8, 0, 2, StreamCode::kBadRange},
      {"count past the data", {1, 2}, true, 8, 0, 8, StreamCode::kCountOutOfStream},
      {"count past the buffer", {1, 2, 3}, true, 4, 2, 8, StreamCode::kBadRange},
  };
  for (const auto& kind : kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      auto r = kind.reader(c.withCount ? Concat(kind.count3, c.body) : c.body);
      Bytes buf(c.bufSize, 0xEE);
      auto status = r->SerialBufferWithSize(buf, c.start, c.len);
      EXPECT_EQ(CodeOf<StreamCode>(status), c.code);
      EXPECT_EQ(buf, Bytes(c.bufSize, 0xEE)) << "the buffer is untouched";
    }
    // Writing a range outside the caller's buffer writes nothing.
    auto w = kind.writer();
    Bytes small{1, 2};
    EXPECT_EQ(CodeOf<StreamCode>(w->SerialBufferWithSize(small, 1, 2)), StreamCode::kBadRange);
    EXPECT_EQ(CodeOf<StreamCode>(w->SerialBufferWithSize(small, 0xFFFFFFFFu, 2)),
              StreamCode::kBadRange);
    EXPECT_EQ(w->Length(), 0u) << kind.name;
  }
}

TEST(StreamBlocksTest, MemStreamCarriesAnotherStreamsBody) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    MemStream inner(false);
    for (std::uint8_t b : {1, 2, 3}) inner.Serial(b);

    auto w = kind.writer();
    ASSERT_TRUE(w->SerialMemStream(inner).ok());
    EXPECT_EQ(Body(*w), Concat(kind.count3, {1, 2, 3}));
    EXPECT_EQ(inner.Length(), 3u) << "the written stream is left as it was";

    // Into a reading stream of either kind: the bytes become its data, rewound.
    for (const auto& targetKind : kKinds) {
      SCOPED_TRACE(std::string("into ") + targetKind.name);
      auto r = kind.reader(Body(*w));
      auto target = targetKind.reader(Bytes(20, 0xEE));
      ASSERT_TRUE(r->SerialMemStream(*target).ok());
      EXPECT_EQ(target->DataSize(), MemStream::kHeaderSize + 3);
      EXPECT_EQ(target->GetPos(), MemStream::kHeaderSize);
      EXPECT_EQ(target->Length(), 3u);
      Bytes got;
      for (int i = 0; i < 4; ++i) {
        std::uint8_t b = 0;
        target->Serial(b);
        if (i < 3) got.push_back(b);
        if (i == 3) EXPECT_EQ(b, 0) << "nothing past the carried bytes";
      }
      EXPECT_EQ(got, (Bytes{1, 2, 3}));
    }
  }
}

TEST(StreamBlocksTest, MemStreamOffTheByteBoundaryAndOfItself) {
  BitMemStream w(false);
  bool lead = true;
  w.SerialBit(lead);
  MemStream inner(false);
  std::uint8_t b = 0xAB;
  inner.Serial(b);
  ASSERT_TRUE(w.SerialMemStream(inner).ok());
  EXPECT_EQ(w.Length(), 6u) << "a bit, 32 bits of count and 8 bits of data: 41 bits";

  BitMemStream r(w.WirteToByteArray(), static_cast<int>(w.Length()));
  lead = false;
  r.SerialBit(lead);
  MemStream target(true);
  ASSERT_TRUE(r.SerialMemStream(target).ok());
  EXPECT_TRUE(lead);
  EXPECT_EQ(Body(target), (Bytes{0xAB}));

  // A stream written into itself carries the body it had before.
  MemStream self(false);
  std::uint8_t x = 7;
  self.Serial(x);
  ASSERT_TRUE(self.SerialMemStream(self).ok());
  EXPECT_EQ(Body(self), (Bytes{7, 1, 0, 0, 0, 7}));

  // A stream whose buffer is shorter than the length slot carries nothing.
  for (Bytes tiny : {Bytes{}, Bytes{1, 2}}) {
    MemStream shortStream(std::move(tiny));
    MemStream out(false);
    ASSERT_TRUE(out.SerialMemStream(shortStream).ok());
    EXPECT_EQ(Body(out), (Bytes{0, 0, 0, 0}));
  }
}

TEST(StreamBlocksTest, MemStreamRefusesBadCounts) {
  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {
      {"no count", {}},
      {"count cut short", {3, 0}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"count past the data", {4, 0, 0, 0, 1, 2, 3}},
      {"the largest count", {0xFF, 0xFF, 0xFF, 0x7F, 1}},
  };
  for (const auto& kind : kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      Bytes body = c.body;
      if (std::string(kind.name) == "BitMemStream" && body.size() >= 4) {
        std::reverse(body.begin(), body.begin() + 4);  // the bit stream's count is big-endian
      }
      auto r = kind.reader(body);
      MemStream target(Bytes{0, 0, 0, 0, 5});
      EXPECT_EQ(CodeOf<StreamCode>(r->SerialMemStream(target)), StreamCode::kCountOutOfStream);
      EXPECT_EQ(target.Buffer(), (Bytes{0, 0, 0, 0, 5})) << "the target is untouched";
      EXPECT_EQ(target.GetPos(), 0);
    }
  }
}

}  // namespace
}  // namespace net
