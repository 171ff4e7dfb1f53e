#include "net/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Frame(std::uint32_t n, std::uint8_t fill) {
  Bytes f{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  f.insert(f.end(), n, fill);
  return f;
}

// Feeds `bytes` as receives of at most `piece` bytes, each asking for no more than is missing.
struct Fed {
  std::vector<Bytes> bodies;
  std::vector<int> bufferSizes;  // after each frame
  int asks = 0;
  bool bad = false;
};
Fed Feed(FrameReader& reader, const Bytes& bytes, std::size_t piece) {
  Fed fed;
  std::size_t pos = 0;
  while (pos < bytes.size() && !fed.bad) {
    const std::size_t n =
        std::min({piece, static_cast<std::size_t>(reader.BytesLeft()), bytes.size() - pos});
    std::memcpy(reader.ReceiveBuffer() + reader.ReceivePos(), bytes.data() + pos, n);
    pos += n;
    ++fed.asks;
    switch (reader.Received(static_cast<int>(n))) {
      case FrameReader::Step::kMore:
        break;
      case FrameReader::Step::kFrame:
        fed.bodies.emplace_back(reader.Body().begin(), reader.Body().end());
        fed.bufferSizes.push_back(reader.BufferSize());
        break;
      case FrameReader::Step::kBadLength:
        fed.bad = true;
        break;
    }
  }
  return fed;
}

TEST(FrameReaderTest, FramesComeOutWholeWhateverTheReceivesAndTheBufferGrowsOnlyForALargerBody) {
  Bytes bytes;
  for (const Bytes& f : {Frame(10, 1), Frame(100, 2), Frame(30, 3)}) {
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, bytes.size()}) {
    SCOPED_TRACE(piece);
    FrameReader reader(64, 1000);
    const Fed fed = Feed(reader, bytes, piece);
    ASSERT_EQ(fed.bodies.size(), 3u);
    EXPECT_EQ(fed.bodies[0], Bytes(10, 1));
    EXPECT_EQ(fed.bodies[1], Bytes(100, 2));
    EXPECT_EQ(fed.bodies[2], Bytes(30, 3));
    // 64 bytes, then a new buffer of 100 + 4 that the smaller frame after it reuses.
    EXPECT_EQ(fed.bufferSizes, (std::vector<int>{64, 104, 104}));
    // Merged frames are still taken one piece at a time: a length, then a body.
    if (piece == bytes.size()) EXPECT_EQ(fed.asks, 6);
    EXPECT_TRUE(reader.IsReadingSize());
  }
}

TEST(FrameReaderTest, ALengthOutOfRangeIsABrokenStreamAndGrowsNothing) {
  struct Case {
    std::int64_t length;
    bool bad;
  };
  for (const Case& c : {Case{0, true}, Case{-1, true}, Case{INT32_MIN, true}, Case{1001, true},
                        Case{1000, false}, Case{1, false}}) {
    SCOPED_TRACE(c.length);
    FrameReader reader(64, 1000);
    const auto v = static_cast<std::uint32_t>(c.length);
    const Bytes size{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    const Fed fed = Feed(reader, size, 4);
    EXPECT_EQ(fed.bad, c.bad);
    if (c.bad) {
      EXPECT_EQ(reader.BadLength(), static_cast<std::int32_t>(v));
      EXPECT_EQ(reader.BufferSize(), 64);
      EXPECT_TRUE(reader.IsReadingSize());
    } else {
      EXPECT_EQ(reader.BytesLeft(), c.length);
    }
  }
}

// A completed frame is handed over by swapping buffers: the receiver gets the frame as it
// travelled (length, then body), and the reader goes on in whatever buffer it got back, however
// small or stale.
TEST(FrameReaderTest, AFrameIsHandedOverWholeAndTheReaderGoesOnInTheBufferItGets) {
  Bytes bytes;
  for (const Bytes& f : {Frame(10, 1), Frame(100, 2), Frame(3, 3), Frame(60, 4)}) {
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  const std::vector<Bytes> given = {Bytes{}, Bytes(4, 0xEE), Bytes(300, 0xEE), Bytes(2, 0xEE)};
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, bytes.size()}) {
    SCOPED_TRACE(piece);
    FrameReader reader(64, 1000);
    std::vector<Bytes> taken;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      const std::size_t n =
          std::min({piece, static_cast<std::size_t>(reader.BytesLeft()), bytes.size() - pos});
      ASSERT_LE(reader.ReceivePos() + static_cast<int>(n), reader.BufferSize());
      std::memcpy(reader.ReceiveBuffer() + reader.ReceivePos(), bytes.data() + pos, n);
      pos += n;
      const FrameReader::Step step = reader.Received(static_cast<int>(n));
      ASSERT_NE(step, FrameReader::Step::kBadLength);
      if (step != FrameReader::Step::kFrame) continue;
      const std::size_t bodyLength = reader.Body().size();
      Bytes buffer = given[taken.size() % given.size()];
      EXPECT_EQ(reader.SwapFrameBuffer(buffer), static_cast<int>(bodyLength));
      EXPECT_TRUE(reader.Body().empty());
      EXPECT_TRUE(reader.IsReadingSize());
      buffer.resize(4 + bodyLength);
      taken.push_back(std::move(buffer));
    }
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0], Frame(10, 1));
    EXPECT_EQ(taken[1], Frame(100, 2));
    EXPECT_EQ(taken[2], Frame(3, 3));
    EXPECT_EQ(taken[3], Frame(60, 4));
  }
}

// A reset (a new connection) drops whatever part of a frame was in: the next bytes are read as a
// length again, wherever the reset came.
TEST(FrameReaderTest, AResetStartsOverAtALengthWhereverItComes) {
  const Bytes first = Frame(20, 1);
  for (std::size_t in : {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{9}}) {
    SCOPED_TRACE(in);
    FrameReader reader(64, 1000);
    ASSERT_TRUE(Feed(reader, Bytes(first.begin(), first.begin() + in), 1).bodies.empty());
    reader.Reset();
    EXPECT_TRUE(reader.IsReadingSize());
    EXPECT_EQ(reader.ReceivePos(), 0);
    EXPECT_EQ(reader.BytesLeft(), 4);
    const Fed fed = Feed(reader, Frame(6, 2), 64);
    ASSERT_EQ(fed.bodies.size(), 1u);
    EXPECT_EQ(fed.bodies[0], Bytes(6, 2));
  }
}

}  // namespace
}  // namespace net
