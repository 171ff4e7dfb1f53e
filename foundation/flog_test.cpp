#include "foundation/flog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace foundation {
namespace {

struct FormatCase {
  const char* format;
  std::string expected;
};

class FLogFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FLogFormatTest, FillsPlaceholders) {
  EXPECT_EQ(FLog::Format(GetParam().format, {FormatArg(7), FormatArg("txt"), FormatArg(true),
                                             FormatArg(-2.5), FormatArg(4294967295u)}),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FLogFormatTest,
    ::testing::Values(FormatCase{"{0} --- {1} --- {2} --- {3}", "7 --- txt --- True --- -2.5"},
                      FormatCase{"msgId = {0}, callback error = {1}", "msgId = 7, callback error = txt"},
                      FormatCase{"{4}{0}{0}", "429496729577"},
                      FormatCase{"{{0}} {{{0}}}", "{0} {7}"},
                      FormatCase{"{0,5}|{1:x}", "7|txt"},           // alignment and format ignored
                      FormatCase{"missing {9} kept", "missing {9} kept"},
                      FormatCase{"bad {x} and {", "bad {x} and {"},
                      FormatCase{"open {0 and }", "open {0 and }"},
                      FormatCase{"lone } brace", "lone } brace"},
                      FormatCase{"", ""}));

TEST(FLogFormatTest, ValueKinds) {
  std::runtime_error error("went wrong");
  enum class Color { Red = 3 };
  const std::string s = "str";
  EXPECT_EQ(FLog::Format("{0}|{1}|{2}|{3}|{4}|{5}|{6}",
                         {FormatArg(error), FormatArg(Color::Red), FormatArg(s), FormatArg('c'),
                          FormatArg(0.1f), FormatArg(static_cast<long long>(-9000000000LL)),
                          FormatArg(nullptr)}),
            "went wrong|3|str|c|0.1|-9000000000|");
}

struct UrlCase {
  std::string text;
  bool upper;
  std::string expected;
};

class FLogUrlEncodeTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FLogUrlEncodeTest, EncodesLikeAFormPost) {
  EXPECT_EQ(FLog::UrlEncode(GetParam().text, "utf-8", GetParam().upper), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FLogUrlEncodeTest,
    ::testing::Values(UrlCase{"a b+", true, "a%2Bb%2B"},
                      UrlCase{"a b+", false, "a+b%2b"},
                      UrlCase{"AZaz09-_.!*()", false, "AZaz09-_.!*()"},
                      UrlCase{"{\"k\":1}", false, "%7b%22k%22%3a1%7d"},
                      UrlCase{"{\"k\":1}", true, "%7B%22k%22%3A1%7D"},
                      UrlCase{"\xC3\xA9", false, "%c3%a9"},               // é
                      UrlCase{"\xF0\x9F\x98\x80", false, "%f0%9f%98%80"},  // a whole emoji
                      UrlCase{"\xFF", false, "%ef%bf%bd"},                 // not UTF-8
                      UrlCase{"\xC3", false, "%ef%bf%bd"},                 // cut sequence
                      UrlCase{"\xED\xA0\x80", false, "%ef%bf%bd%ef%bf%bd%ef%bf%bd"},  // surrogate
                      UrlCase{"\r\n", false, "%0d%0a"},
                      UrlCase{"", true, ""}));

}  // namespace
}  // namespace foundation
