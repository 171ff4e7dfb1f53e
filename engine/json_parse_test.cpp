#include "engine/json_parse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using ::testing::HasSubstr;

// `levels` arrays, one inside the other, around `inner`.
std::string NestedArrays(int levels, const std::string& inner = "") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// `levels` objects, each the member "a" of the one outside it.
std::string NestedObjects(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "{\"a\":";
  text += "1";
  text.append(levels, '}');
  return text;
}

TEST(ParseJson, NestingUpToTheBoundParsesAndPastItIsRefusedBeforeItIsBuilt) {
  struct Case {
    const char* name;
    std::string text;
    int maxDepth;
    JsonCode code;
  };
  const Case cases[] = {
      {"scalar at bound 0", "5", 0, JsonCode::kOk},
      {"array at bound 0", "[]", 0, JsonCode::kTooDeep},
      {"arrays at the bound", NestedArrays(64), 64, JsonCode::kOk},
      {"arrays one past", NestedArrays(65), 64, JsonCode::kTooDeep},
      {"objects at the bound", NestedObjects(64), 64, JsonCode::kOk},
      {"objects one past", NestedObjects(65), 64, JsonCode::kTooDeep},
      {"siblings do not add up", "[" + NestedArrays(3) + "," + NestedArrays(3) + "]", 4,
       JsonCode::kOk},
      {"mixed one past", R"({"a":[{"b":[1]}]})", 3, JsonCode::kTooDeep},
      {"a hostile depth", NestedArrays(100000), 64, JsonCode::kTooDeep},
      {"a hostile depth, unclosed", std::string(100000, '['), 64, JsonCode::kTooDeep},
      {"a hostile depth inside a member", R"({"ok":1,"x":)" + NestedObjects(100000) + "}", 256,
       JsonCode::kTooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<nlohmann::json> parsed = ParseJson(c.text, c.maxDepth);
    EXPECT_EQ(static_cast<JsonCode>(parsed.code()), c.code) << parsed.message();
    if (c.code == JsonCode::kTooDeep)
      EXPECT_EQ(parsed.message(), "nests deeper than " + std::to_string(c.maxDepth) + " levels");
    if (c.code == JsonCode::kOk) {
      ASSERT_TRUE(parsed.ok());
      EXPECT_EQ(*parsed, nlohmann::json::parse(c.text)) << "the same document as the library's";
    }
  }
}

TEST(ParseJson, MalformedTextGivesTheParsersReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "parse error at line 1, column 1"}, {"{\"a\": 1} trailing", "parse error"},
      {"{\n\"a\": tru\n}", "invalid literal"}, {"[1,]", "syntax error"},
      {"[1e999]", "number overflow"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    Result<nlohmann::json> parsed = ParseJson(text, 64);
    EXPECT_EQ(static_cast<JsonCode>(parsed.code()), JsonCode::kMalformed);
    EXPECT_THAT(parsed.message(), HasSubstr(reason));
    EXPECT_THAT(parsed.message(), ::testing::Not(HasSubstr("[json.exception")));
  }
}

}  // namespace
}  // namespace engine
