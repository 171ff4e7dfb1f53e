#include "engine/ui/text_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TextGenerationSettings Settings(Vector2 extents, int anchor = 0) {
  TextGenerationSettings s;
  s.fontSize = 20;
  s.generationExtents = extents;
  s.pivot = {0, 1};  // origin at the upper left: x grows right, lines go down
  s.textAnchor = anchor;
  return s;
}

float Width(std::string_view text) {
  float w = 0;
  for (char c : text) w += TextGenerator::Advance(c, 20);
  return w;
}

TEST(TextGeneratorTest, FourVerticesPerCharacterMarkupAndLineFeedsIncludedPlusFourAtTheEnd) {
  struct Case {
    std::string text;
    int characters;
    int lines;
  };
  const std::vector<Case> cases = {
      {"", 0, 1},
      {"Hi", 2, 1},
      {"a\nb", 3, 2},
      {"<color=red>Hi</color>", 21, 1},
      {"x<quad name=smile size=56 width=1 />y", 37, 1},
      {"\xe4\xbd\xa0\xe5\xa5\xbd", 2, 1},  // two code points of three bytes each
      {"a\n\nb", 4, 3},
  };
  TextGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(gen.Populate(c.text, Settings({0, 0})));
    EXPECT_EQ(gen.characterCount(), c.characters);
    EXPECT_EQ(gen.vertexCount(), 4 * (c.characters + 1));
    EXPECT_EQ(gen.lineCount(), c.lines);
  }
}

TEST(TextGeneratorTest, GlyphQuadsFollowTheAdvancesMarkupTakesNoRoomPicturesReserveTheirSize) {
  TextGenerator gen;
  ASSERT_TRUE(gen.Populate("A<b>B</b><quad name=x size=30 width=2 />C", Settings({0, 0})));
  const auto& v = gen.verts();
  const float a = TextGenerator::Advance('A', 20), b = TextGenerator::Advance('B', 20);
  // A at 0; vertex order: upper left, upper right, lower right, lower left.
  EXPECT_FLOAT_EQ(v[0].position.x, 0);
  EXPECT_FLOAT_EQ(v[1].position.x, a);
  EXPECT_FLOAT_EQ(v[3].position.x, 0);
  EXPECT_GT(v[0].position.y, v[3].position.y);
  EXPECT_EQ(v[0].uv0.z, 'A');
  // "<b>" (characters 1..3): zero-size quads at the pen, not drawn.
  for (int i = 4; i < 16; ++i) {
    EXPECT_FLOAT_EQ(v[i].position.x, a) << i;
    EXPECT_EQ(v[i].uv0.w, 0) << i;
  }
  EXPECT_FLOAT_EQ(v[4 * 4 + 3].position.x, a);  // B
  // The picture tag starts at character 9: 60 wide, 30 high, standing on the baseline.
  const int q = 4 * 9;
  EXPECT_FLOAT_EQ(v[q + 3].position.x, a + b);
  EXPECT_FLOAT_EQ(v[q + 2].position.x, a + b + 60);
  EXPECT_FLOAT_EQ(v[q].position.y - v[q + 3].position.y, 30);
  EXPECT_EQ(v[q + 3].uv0, (Vector4f{}));
  // C follows the reserved room.
  const int c = 4 * (9 + 31);
  EXPECT_FLOAT_EQ(v[c + 3].position.x, a + b + 60);
  EXPECT_EQ(v[c].uv0.z, 'C');
  EXPECT_FLOAT_EQ(gen.preferredWidth(), a + b + 60 + TextGenerator::Advance('C', 20));
}

TEST(TextGeneratorTest, ColourTagsColourTheirCharactersUnknownTagsStayText) {
  TextGenerator gen;
  ASSERT_TRUE(gen.Populate("<color=#00ff0080>g</color>w<nope>", Settings({0, 0})));
  const auto& v = gen.verts();
  EXPECT_EQ(v[4 * 17].color, (Color32{0, 255, 0, 128}));
  EXPECT_EQ(v[4 * 26].color, (Color32{255, 255, 255, 255}));
  EXPECT_EQ(v[4 * 27].uv0.z, '<');  // not markup: drawn as characters
  EXPECT_GT(v[4 * 27 + 1].position.x, v[4 * 27].position.x);
}

TEST(TextGeneratorTest, LinesBreakAtLineFeedsAndWrapBeforeTheWordThatPassesTheWidth) {
  TextGenerator gen;
  const float width = Width("aaa bbb") + 1;  // "aaa bbb ccc" wraps before ccc
  ASSERT_TRUE(gen.Populate("aaa bbb ccc\nd", Settings({width, 200})));
  ASSERT_EQ(gen.lineCount(), 3);
  EXPECT_EQ(gen.lines()[0].startCharIdx, 0);
  EXPECT_EQ(gen.lines()[1].startCharIdx, 8);
  EXPECT_EQ(gen.lines()[2].startCharIdx, 12);
  const auto& v = gen.verts();
  const float h = TextGenerator::LineHeight(20);
  EXPECT_FLOAT_EQ(v[4 * 8 + 3].position.x, 0);  // c starts the second line
  EXPECT_NEAR(v[4 * 8 + 3].position.y, v[3].position.y - h, 1e-3);
  EXPECT_FLOAT_EQ(gen.preferredHeight(), 3 * h);
  // A word longer than the width breaks between characters.
  ASSERT_TRUE(gen.Populate("abcdef", Settings({Width("abc") + 0.5f, 200})));
  ASSERT_EQ(gen.lineCount(), 2);
  EXPECT_EQ(gen.lines()[1].startCharIdx, 3);
  EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abcdef", Settings({10, 10})), Width("abcdef"));
}

TEST(TextGeneratorTest, TheAnchorPlacesTheLinesInTheRectangle) {
  struct Case {
    int anchor;
    float left;  // x of the first character
    float top;   // top of the first line
  };
  const float w = Width("ab"), h = TextGenerator::LineHeight(20);
  // A 100 × 50 rectangle with its pivot at the upper left: x 0..100, y -50..0.
  const std::vector<Case> cases = {
      {0, 0, 0},
      {1, 50 - w / 2, 0},
      {2, 100 - w, 0},
      {4, 50 - w / 2, -25 + h / 2},
      {8, 100 - w, -50 + h},
  };
  TextGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    ASSERT_TRUE(gen.Populate("ab", Settings({100, 50}, c.anchor)));
    EXPECT_NEAR(gen.verts()[3].position.x, c.left, 1e-3);
    EXPECT_NEAR(gen.lines()[0].topY, c.top, 1e-3);
  }
}

TEST(TextGeneratorTest, CharacterIndexesCountCodePoints) {
  EXPECT_EQ(TextGenerator::CharacterCount("a\xe4\xbd\xa0"
                                          "b"),
            3);
  EXPECT_EQ(TextGenerator::CharacterIndex("a\xe4\xbd\xa0"
                                          "b",
                                          4),
            2);
}

}  // namespace
}  // namespace engine
