#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/bundle.h"
#include "foundation/md5_helper.h"
#include "foundation/number_formatter.h"
#include "testing/temp_dir.h"

namespace foundation {
namespace {

TEST(NumberFormatterTest, BytesWithUnits) {
  struct Case {
    std::int64_t num;
    const char* text;
  };
  const Case cases[] = {
      {0, "0B"},
      {999, "999B"},
      {1000, "0.977KB"},
      {1023, "0.999KB"},
      {1500, "1.46KB"},
      {1048576, "1MB"},
      {-5, "-5B"},
      {-5000, "-5000B"},
      {1073741824, "1GB"},
      {1024000, "0.977MB"},
      {1125899906842624LL * 1500, "1500PB"},  // past the last unit: the integer part
  };
  for (const Case& c : cases) EXPECT_EQ(NumberFormatter::ToBytesString(c.num), c.text) << c.num;
  EXPECT_EQ(NumberFormatter::ToBytesString(std::int32_t{-7}), "-7B");
  EXPECT_EQ(NumberFormatter::ToBytesString(std::uint32_t{1500}), "1.46KB");
  EXPECT_EQ(NumberFormatter::ToBytesString(std::uint64_t{1048576}), "1MB");
}

TEST(NumberFormatterTest, BriefNumbers) {
  const std::vector<int> pos{3, 6, 9};
  const std::vector<std::string> sign{"K", "M", "B"};
  struct Case {
    std::int64_t num;
    int integerCount;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {1234567, 1, 2, "1.23M"},
      {1234567, 2, 2, "1234.57K"},
      {999, 1, 2, "999"},
      {1000, 1, 2, "1K"},
      {1500, 1, 0, "2K"},
      {2500000000LL, 1, 1, "2.5B"},
      {2500000000000LL, 1, 1, "2500B"},
      {-5000, 1, 2, "-5000"},
      {1234, 1, -1, ""},
      {1234, 0, 2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberFormatter::BriefNumber(c.num, pos, sign, c.integerCount, c.decimals), c.text)
        << c.num << " " << c.integerCount;
  EXPECT_EQ(NumberFormatter::BriefNumber(1234, pos, {"K"}, 1, 2), "");
  EXPECT_EQ(NumberFormatter::BriefNumber(1234, {}, {}, 1, 2), "1234");

  struct PowCase {
    int b, e;
    double r;
  };
  for (const PowCase& c : {PowCase{2, 10, 1024}, PowCase{-2, 2, 0}, PowCase{2, -1, 0},
                           PowCase{7, 0, 1}, PowCase{0, 3, 0}})
    EXPECT_EQ(NumberFormatter::Pow(c.b, c.e), c.r);
}

TEST(StringHelperTest, ReplaceCountCutValidate) {
  struct Replace {
    const char *src, *oldV, *newV;
    std::size_t start;
    bool ok;
    const char* result;
  };
  const Replace replaces[] = {
      {"a-b-c", "-", "+", 0, true, "a+b-c"}, {"a-b-c", "-", "+", 2, true, "a-b+c"},
      {"", "-", "+", 0, false, ""},          {"abc", "", "+", 0, false, "abc"},
      {"ab", "abc", "+", 0, false, "ab"},    {"abc", "x", "+", 0, false, "abc"},
      {"abc", "a", "+", 9, false, "abc"},
  };
  for (const Replace& r : replaces) {
    std::string out = "junk";
    EXPECT_EQ(StringHelper::ReplaceFirst(r.src, r.oldV, r.newV, out, r.start), r.ok) << r.src;
    EXPECT_EQ(out, r.result);
  }
  struct Count {
    const char *src, *mark;
    std::size_t start;
    bool ok;
    int count;
  };
  for (const Count& c : {Count{"aaa", "aa", 0, true, 1}, Count{"a,b,c", ",", 0, true, 2},
                         Count{"a,b,c", ",", 2, true, 1}, Count{"", ",", 0, false, 0},
                         Count{"abc", "", 0, false, 0}, Count{"abc", "x", 7, true, 0}}) {
    int n = -1;
    EXPECT_EQ(StringHelper::CountString(c.src, c.mark, n, c.start), c.ok) << c.src;
    EXPECT_EQ(n, c.count) << c.src;
  }
  std::string cut;
  EXPECT_TRUE(StringHelper::DelLastChar("a/b/c", "/", cut));
  EXPECT_EQ(cut, "a/b");
  EXPECT_FALSE(StringHelper::DelLastChar("abc", "/", cut));
  EXPECT_EQ(cut, "abc");
  EXPECT_FALSE(StringHelper::DelLastChar("", "/", cut));
  EXPECT_EQ(cut, "");
  EXPECT_TRUE(StringHelper::QuickValidate("[0-9]+", "ab12"));
  EXPECT_FALSE(StringHelper::QuickValidate("^[0-9]+$", "ab12"));
  EXPECT_FALSE(StringHelper::QuickValidate(".*", ""));
  EXPECT_FALSE(StringHelper::QuickValidate("(", "abc"));  // invalid expression
}

TEST(MD5HelperTest, DigestsOfBytesFilesAndFolders) {
  EXPECT_EQ(MD5Helper::FormatMD5(MD5Helper::CreateMD5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Helper::FormatMD5(MD5Helper::CreateMD5("abc")), "900150983cd24fb0d6963f7d28e17f72");
  const std::uint8_t raw[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(MD5Helper::FormatMD5(raw), "000fa0ff");

  testing_support::TempDir dir("md5_helper");
  std::ofstream(dir / "abc.txt") << "abc";
  std::string md5 = "junk";
  EXPECT_TRUE(MD5Helper::BuildFileMd5((dir / "abc.txt").string(), md5));
  EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_FALSE(MD5Helper::BuildFileMd5((dir / "missing").string(), md5));
  EXPECT_EQ(md5, "");
  EXPECT_FALSE(MD5Helper::BuildFileMd5("", md5));

  // The same files made in opposite orders give the same folder digest: the digest of the file
  // digests in path order.
  testing_support::TempDir one("md5_dir_a"), two("md5_dir_b");
  const std::vector<std::pair<std::string, std::string>> files{
      {"a.txt", "abc"}, {"sub/b.bin", "x"}, {"z.txt", ""}, {"m/n/o.txt", "deep"}};
  auto make = [](const testing_support::TempDir& d, auto begin, auto end) {
    for (auto it = begin; it != end; ++it) {
      std::filesystem::create_directories((d / it->first).parent_path());
      std::ofstream(d / it->first) << it->second;
    }
  };
  make(one, files.begin(), files.end());
  make(two, files.rbegin(), files.rend());
  std::string d1, d2;
  ASSERT_TRUE(MD5Helper::BuildDirectoryMd5(one.str(), d1));
  ASSERT_TRUE(MD5Helper::BuildDirectoryMd5(two.str(), d2));
  EXPECT_EQ(d1, d2);
  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back((one / f.first).string());
  std::sort(paths.begin(), paths.end());
  std::string all;
  for (const auto& p : paths) {
    std::string m;
    ASSERT_TRUE(MD5Helper::BuildFileMd5(p, m));
    all += m;
  }
  EXPECT_EQ(d1, MD5Helper::FormatMD5(MD5Helper::CreateMD5(all)));
  EXPECT_FALSE(MD5Helper::BuildDirectoryMd5((dir / "nope").string(), d1));
  EXPECT_EQ(d1, "");
  EXPECT_FALSE(MD5Helper::BuildDirectoryMd5("", d1));
}

TEST(FileHelperTest, SaveLoadAndList) {
  testing_support::TempDir dir("file_helper");
  const std::vector<std::uint8_t> bytes{1, 2, 0, 255};
  const std::string deep = (dir / "x/y/data.bin").string();
  EXPECT_TRUE(FileHelper::SaveByteFile(deep, bytes));
  std::vector<std::uint8_t> back;
  EXPECT_TRUE(FileHelper::LoadByteFile(deep, back));
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(FileHelper::SaveByteFile(deep, std::vector<std::uint8_t>{9}));
  EXPECT_TRUE(FileHelper::LoadByteFile(deep, back));
  EXPECT_EQ(back, std::vector<std::uint8_t>{9});
  EXPECT_FALSE(FileHelper::LoadByteFile((dir / "none").string(), back));
  EXPECT_FALSE(FileHelper::LoadByteFile((dir / "x").string(), back));  // a folder
  std::ofstream(dir / "a.txt") << "1";
  std::ofstream(dir / "b.log") << "2";
  std::ofstream(dir / "x/c.txt") << "3";
  struct Case {
    const char* pattern;
    bool children;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.txt", false, {"a.txt"}},
      {"*.txt", true, {"a.txt", "x/c.txt"}},
      {"*", true, {"a.txt", "b.log", "x/c.txt", "x/y/data.bin"}},
      {"?.log", false, {"b.log"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list;
    EXPECT_TRUE(DirFileHelper::GetFileNames(dir.str(), c.pattern, c.children, list));
    std::vector<std::string> rel;
    for (const auto& p : list)
      rel.push_back(std::filesystem::relative(p, dir.path()).generic_string());
    std::sort(rel.begin(), rel.end());
    EXPECT_EQ(rel, c.names) << c.pattern;
  }
  std::vector<std::string> list{"stale"};
  EXPECT_FALSE(DirFileHelper::GetFileNames((dir / "none").string(), "*", true, list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(DirFileHelper::GetFileNames("", "*", true, list));
}

TEST(BundleTest, TypedValuesAndText) {
  Bundle b;
  b.SetValue("name", std::string("ann")).SetValue("level", 3).SetValue("ok", true);
  b.SetValue("tags", std::vector<std::string>{"x", "y"});
  EXPECT_TRUE(b.Contains("level"));
  EXPECT_TRUE(b.Contains<int>("level"));
  EXPECT_FALSE(b.Contains<std::string>("level"));
  EXPECT_EQ(b.GetValue<int>("name"), 0);  // holds a text
  EXPECT_EQ(b.GetValue<std::string>("name"), "ann");
  EXPECT_EQ(b.GetValue<bool>("missing"), false);
  EXPECT_EQ(b.ToString(), "[Bundle] : {name:ann, level:3, ok:True, tags:[x, y]}");
  b.SetValue("name", nullptr);  // null removes the key
  EXPECT_FALSE(b.Contains("name"));
  int* none = nullptr;
  b.SetValue("level", none);
  EXPECT_FALSE(b.Contains("level"));
  b.SetValue("f", 1.5f).RemoveValue("ok").RemoveValue("absent");
  EXPECT_EQ(b.ToString(), "[Bundle] : {tags:[x, y], f:1.5}");
  b.Clear();
  EXPECT_EQ(b.ToString(), "[Bundle] : {}");
}

TEST(BitHelperTest, EveryWidthAndIndexBounds) {
  std::uint8_t u8 = 0;
  EXPECT_FALSE(BitHelper::BitSetN(u8, 8));
  EXPECT_EQ(u8, 0);
  EXPECT_TRUE(BitHelper::BitSetN(u8, 7));
  EXPECT_EQ(u8, 0x80);
  EXPECT_FALSE(BitHelper::BitSetN(u8, -1));
  EXPECT_TRUE(BitHelper::BitResetN(u8, 7));
  EXPECT_EQ(u8, 0);
  EXPECT_TRUE(BitHelper::BitCheck(std::int64_t{-1}, 63));
  EXPECT_FALSE(BitHelper::BitCheck(std::int64_t{-1}, 64));
  std::int16_t s16 = 0;
  EXPECT_TRUE(BitHelper::BitSetN(s16, 15));
  EXPECT_EQ(s16, INT16_MIN);
  EXPECT_FALSE(BitHelper::BitResetN(s16, 16));
  std::int32_t s32 = -1;
  EXPECT_TRUE(BitHelper::BitResetN(s32, 31));
  EXPECT_EQ(s32, INT32_MAX);
  std::uint64_t u64 = 0;
  EXPECT_TRUE(BitHelper::BitSetN(u64, 63));
  EXPECT_EQ(u64, 1ull << 63);
  EXPECT_TRUE(BitHelper::BitCheck(std::uint32_t{4}, 2));
  EXPECT_FALSE(BitHelper::BitCheck(std::uint16_t{4}, 1));
}

}  // namespace
}  // namespace foundation
