#include "widgets/text/test_text.h"

#include <gtest/gtest.h>

#include <string>

#include "widgets/text/text_fixture_test.h"

namespace widgets {
namespace {

using testing_text::RichTextTest;

TEST_F(RichTextTest, TestTextLinksAreBlueUnderlinedBelowAndLogTheirClicks) {
  auto* t = MakeText<TestText>("go <a href=shop>Shop</a>", false);
  engine::RebuildGraphicMesh(*t);
  EXPECT_EQ(t->text, "go <a href=shop>Shop</a>");  // the stored text keeps its markup
  ASSERT_EQ(t->m_HrefInfos.size(), 1u);
  EXPECT_EQ(t->m_HrefInfos[0].startIndex, 4 * 15);
  const engine::Rect box = t->m_HrefInfos[0].boxes.at(0);
  EXPECT_FLOAT_EQ(box.x, Advance('g') + Advance('o') + Advance(' '));
  const auto& v = t->GetComponent<engine::CanvasRenderer>()->uiVertices();
  const std::size_t chars = std::string("go <color=blue>Shop</color>").size();
  ASSERT_EQ(v.size(), 4 * chars + 4);
  EXPECT_EQ(v[4 * chars + 3].position, (engine::Vector3{box.x, box.y - 4, 0}));  // below
  EXPECT_EQ(v[4 * 15].color, (engine::Color32{0, 0, 255, 255}));
  EXPECT_TRUE(t->ClickAt({box.x + 1, box.y + 1}));
  EXPECT_FALSE(t->ClickAt({box.x - 1, box.y + 1}));
  EXPECT_EQ(log().Count("!!!!!!!!!!!!!!!!!!!!!!!OnPointerClick  shop"), 1);
}

TEST_F(RichTextTest, TestTextBoxesStartAgainOnTheNextLine) {
  std::string filler;
  while ((static_cast<float>(filler.size()) + 1) * Advance('a') < 400 - 3 * Advance('w'))
    filler += 'a';
  auto* t = MakeText<TestText>(filler + " <a href=two>ww ww</a>", false);
  engine::RebuildGraphicMesh(*t);
  ASSERT_EQ(t->m_HrefInfos[0].boxes.size(), 2u);
  EXPECT_FLOAT_EQ(t->m_HrefInfos[0].boxes[1].x, 0);
}

}  // namespace
}  // namespace widgets
