#include "assets/encypt_bundle_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

class EncyptStreamTest : public ::testing::Test {
 protected:
  EncyptStreamTest() {
    stored = plain;
    stored[0] ^= EncyptBundleStream::KEY;
    std::ofstream(m_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));
  }
  ~EncyptStreamTest() override { EncyptBundleStream::KEY = engine::package::kDefaultKey; }

  // Reads the whole stream in chunks of `chunk` bytes.
  static std::vector<std::uint8_t> ReadAll(engine::Stream& s, int chunk) {
    std::vector<std::uint8_t> out(64);
    int at = 0;
    for (int n; (n = s.Read(out.data(), at, chunk)) > 0;) at += n;
    out.resize(static_cast<std::size_t>(at));
    return out;
  }

  std::vector<std::uint8_t> plain{'V', 'P', 'K', 'G', 1, 2, 3, 4, 5, 6, 7};
  std::vector<std::uint8_t> stored;
  testing_support::TempDir m_temp{"encypt"};
  std::string m_path = (m_temp / "package").string();
};

TEST_F(EncyptStreamTest, OnlyTheFirstReadRestoresItsFirstByte) {
  for (int chunk : {1, 3, 64}) {
    SCOPED_TRACE(chunk);
    EncyptBundleStream file(m_path);
    EXPECT_EQ(ReadAll(file, chunk), plain);
    EncyptMemoryStream memory(stored);
    EXPECT_EQ(ReadAll(memory, chunk), plain);
  }
}

TEST_F(EncyptStreamTest, EachNewStreamRestoresAgainAndSeekingIsTheBaseStreams) {
  EncyptBundleStream first(m_path);
  EncyptBundleStream second(m_path, engine::FileAccess::Read);
  std::uint8_t a = 0, b = 0;
  EXPECT_EQ(first.Read(&a, 0, 1), 1);
  EXPECT_EQ(second.Read(&b, 0, 1), 1);
  EXPECT_EQ(a, 'V');
  EXPECT_EQ(b, 'V');
  // A later read of byte 0 gives the stored byte: only the first read is changed.
  EXPECT_EQ(first.Seek(0, engine::SeekOrigin::Begin), 0);
  EXPECT_EQ(first.Read(&a, 0, 1), 1);
  EXPECT_EQ(a, stored[0]);
  EXPECT_EQ(first.Length(), static_cast<std::int64_t>(plain.size()));
}

TEST_F(EncyptStreamTest, OneKeySettingServesBothStreams) {
  EncyptBundleStream::KEY = 0x11;
  EXPECT_EQ(EncyptMemoryStream::KEY, 0x11);
  std::vector<std::uint8_t> bytes = plain;
  engine::package::Scramble(bytes, 0x11);
  EncyptMemoryStream memory(bytes);
  EXPECT_EQ(ReadAll(memory, 64), plain);
}

TEST_F(EncyptStreamTest, AMissingFileGivesAClosedStreamThatSaysWhy) {
  EncyptBundleStream missing(m_path + ".missing");
  EXPECT_TRUE(missing.IsClosed());
  EXPECT_EQ(missing.status().code(), static_cast<int>(engine::StreamCode::kCannotOpen));
  EXPECT_EQ(missing.status().message(), "Could not open file \"" + m_path + ".missing\"");
  std::uint8_t first = 0x42;
  EXPECT_EQ(missing.Read(&first, 0, 1), 0);
  EXPECT_EQ(first, 0x42);
  // An empty stream: nothing to restore, nothing touched.
  EncyptMemoryStream empty(std::vector<std::uint8_t>{});
  std::uint8_t byte = 0x42;
  EXPECT_EQ(empty.Read(&byte, 0, 1), 0);
  EXPECT_EQ(byte, 0x42);
}

}  // namespace
}  // namespace assets
