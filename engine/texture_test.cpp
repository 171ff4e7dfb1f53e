#include "engine/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/stream.h"

namespace engine {
namespace {

TEST(TextureTest, PngRoundTripKeepsEveryPixel) {
  Texture2D t(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      t.SetPixel(x, y, {std::uint8_t(x * 80), std::uint8_t(y * 200), 7, std::uint8_t(255 - x)});
  Texture2D back(0, 0);
  ASSERT_TRUE(back.LoadImage(t.EncodeToPNG()));
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.GetRawTextureData(), t.GetRawTextureData());
  EXPECT_EQ(back.GetPixel(99, -5), back.GetPixel(2, 0));  // clamped to the edges
}

TEST(TextureTest, RefusesBytesThatAreNoImageOrTooLarge) {
  Texture2D t(1, 1);
  t.SetPixel(0, 0, {1, 2, 3, 4});
  std::vector<std::uint8_t> huge = Texture2D(1, 1).EncodeToPNG();
  // Claim 60000 × 60000 pixels in the header (IHDR width and height).
  huge[16] = 0, huge[17] = 0, huge[18] = 0xEA, huge[19] = 0x60;
  huge[20] = 0, huge[21] = 0, huge[22] = 0xEA, huge[23] = 0x60;
  for (const auto& bytes :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}, huge}) {
    EXPECT_FALSE(t.LoadImage(bytes));
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.GetPixel(0, 0), (Color32{1, 2, 3, 4}));
  }
  EXPECT_EQ(Texture2D::whiteTexture()->GetPixel(1, 1), (Color32{255, 255, 255, 255}));
}

TEST(TextureTest, SpriteReadsNullOnceItsTextureIsGone) {
  auto texture = std::make_unique<Texture2D>(4, 4);
  auto sprite = Sprite::Create(texture.get(), {1, 1, 2, 2}, 0, 1, "s");
  EXPECT_EQ(sprite->texture(), texture.get());
  texture.reset();
  EXPECT_EQ(sprite->texture(), nullptr);
}

TEST(StreamTest, MemoryStreamReadsSeeksAndCloses) {
  MemoryStream s(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  std::uint8_t buf[8] = {};
  EXPECT_EQ(s.Read(buf, 2, 3), 3);
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(buf[4], 3);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Read(buf, 0, 8), 2);
  EXPECT_EQ(s.Read(buf, 0, 8), 0);
  EXPECT_EQ(s.Seek(-2, SeekOrigin::End), 3);
  EXPECT_EQ(s.Seek(-9, SeekOrigin::Current), -1);
  EXPECT_EQ(s.Read(buf, -1, 2), 0);
  s.Close();
  EXPECT_TRUE(s.IsClosed());
  EXPECT_EQ(s.Read(buf, 0, 1), 0);
}

TEST(StreamTest, FileStreamOverAMissingFileIsClosedAndSaysWhy) {
  FileStream s("/nonexistent/file.bundle");
  EXPECT_TRUE(s.IsClosed());
  EXPECT_EQ(s.status().code(), static_cast<int>(StreamCode::kCannotOpen));
  EXPECT_EQ(s.status().message(), "Could not open file \"/nonexistent/file.bundle\"");
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Seek(0, SeekOrigin::Begin), -1);
  std::uint8_t byte = 0;
  EXPECT_EQ(s.Read(&byte, 0, 1), 0);
  // An opened stream says nothing is wrong, also after it is closed.
  MemoryStream memory(std::vector<std::uint8_t>{1});
  memory.Close();
  EXPECT_TRUE(memory.status().ok());
}

}  // namespace
}  // namespace engine
