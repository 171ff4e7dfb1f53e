#include "widgets/text/inlie_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_renderer.h"
#include "ui/panel_manager.h"
#include "widgets/text/text_fixture_test.h"

namespace widgets {
namespace {

using testing_text::RichTextTest;

class InlieTextTest : public RichTextTest {
 protected:
  InlieText* Make(const std::string& str, bool withLayer = true) {
    text = MakeText<InlieText>(str, withLayer);
    Step(0);  // the mesh is rebuilt at the end of the frame
    return text;
  }
  const engine::UIMeshData* PictureMesh() const {
    auto* r = graphic->GetComponent<engine::CanvasRenderer>();
    return r ? r->mesh() : nullptr;
  }
  InlieText* text = nullptr;
};

TEST_F(InlieTextTest, PictureTagsBecomeQuadsOverTheirPlaceholders) {
  struct Case {
    std::string str;
    std::vector<std::string> frames;  // of the one tag; empty: no picture
    float side;
  };
  const std::vector<Case> cases = {
      {"ab<quad name=smile size=56 width=1 />c", {"smile_0", "smile_1", "smile_2"}, 56},
      {"ab<quad name=smile size=20 width=2 />c", {"smile_0", "smile_1", "smile_2"}, 40},
      {"ab<quad name=a size=10 width=1 />c", {"bar", "cat"}, 10},  // every name holding a
      {"ab<quad name=nope size=10 width=1 />c", {}, 0},
      {"ab<quad name=coin size=10 width=1 />c", {"icons/coin.png"}, 10},
      // A name from the text that reads as a path or an address selects nothing.
      {"ab<quad name=icons/coin size=10 width=1 />c", {}, 0},
      {"ab<quad name=coin.png size=10 width=1 />c", {}, 0},
      {"ab<quad name=http://x/coin size=10 width=1 />c", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.str);
    Make(c.str);
    ASSERT_EQ(text->listTagInfor.size(), c.frames.empty() ? 0u : 1u);
    ASSERT_EQ(text->listSprite.size(), text->listTagInfor.size());
    if (c.frames.empty()) {
      root->SetActive(false);
      engine::Object::DestroyImmediate(root);
      continue;
    }
    const SpriteTagInfor& tag = text->listTagInfor[0];
    EXPECT_EQ(tag.index, 2);
    EXPECT_EQ(tag.Length, static_cast<int>(c.str.size()) - 3);
    std::vector<std::string> names;
    for (const SpriteTagInfor& f : text->m_AnimSpiteTag[0]) names.push_back(f.name);
    EXPECT_EQ(names, c.frames);
    // Anchored at the lower left of the tag's first character quad.
    const auto& drawn = text->drawnVertices();
    const engine::Vector3 ll = drawn[4 * 2 + 3].position;
    const InlineSpriteInfor& q = text->listSprite[0];
    EXPECT_EQ(q.textpos, ll);
    EXPECT_EQ(q.vertices[1], (ll + engine::Vector3{c.side, c.side, 0}));
    EXPECT_EQ(q.vertices[2], (ll + engine::Vector3{c.side, 0, 0}));
    EXPECT_EQ(q.vertices[3], (ll + engine::Vector3{0, c.side, 0}));
    EXPECT_FLOAT_EQ(ll.x, Advance('a') + Advance('b'));
    // The placeholder is blanked; the characters around it are not.
    for (int v = 8; v < 4 * (2 + tag.Length); ++v) EXPECT_EQ(drawn[v].uv0.w, 0) << v;
    EXPECT_GT(drawn[4 * (2 + tag.Length)].uv0.w, 0);
    EXPECT_EQ(drawn.size(), 4 * c.str.size());  // no link: the characters only
    // The picture mesh: 4 vertices, triangles (0, 1, 2) and (1, 0, 3).
    const engine::UIMeshData* mesh = PictureMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 1, 0, 3}));
    root->SetActive(false);
    engine::Object::DestroyImmediate(root);
  }
}

TEST_F(InlieTextTest, FramesTakeTheirSheetRectanglesAndChangeEveryTenthOfASecond) {
  Make("<quad name=smile size=16 width=1 />");
  ASSERT_EQ(text->listSprite.size(), 1u);
  // smile_0 is the sheet's first cell: uv (0, 0) .. (0.25, 0.5).
  EXPECT_EQ(text->listSprite[0].uv[0], (engine::Vector2{0, 0}));
  EXPECT_EQ(text->listSprite[0].uv[1], (engine::Vector2{0.25f, 0.5f}));
  // Shown frame after each step of 0.1 s: frames 0, 1, 2, then frame 0 for five steps.
  const std::vector<float> left = {0, 0.25f, 0.5f, 0, 0, 0, 0, 0, 0, 0.25f, 0.5f, 0};
  for (std::size_t step = 0; step < left.size(); ++step) {
    Step(0.1);
    EXPECT_FLOAT_EQ(text->listSprite[0].uv[0].x, left[step]) << step;
    EXPECT_FLOAT_EQ(PictureMesh()->uv[0].x, left[step]) << step;
  }
  // Below 0.1 s nothing changes.
  const int sets = graphic->GetComponent<engine::CanvasRenderer>()->meshSetCount();
  Step(0.05);
  EXPECT_EQ(graphic->GetComponent<engine::CanvasRenderer>()->meshSetCount(), sets);
}

// The material refresh of every redraw reaches the layer's renderer, also one that replaced a
// destroyed one.
TEST_F(InlieTextTest, EachRedrawGivesTheLayersRendererTheSheet) {
  Make("<quad name=smile size=16 width=1 />");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto* r = graphic->GetComponent<engine::CanvasRenderer>();
    ASSERT_NE(r, nullptr);
    r->SetTexture(nullptr);
    r->SetMaterial(nullptr);
    Step(0.1);
    EXPECT_EQ(r->texture(), graphic->mainTexture());
    EXPECT_EQ(r->material(), graphic->materialForRendering());
    EXPECT_EQ(r->mesh()->vertices.size(), 4u);
    engine::Object::DestroyImmediate(r);
    text->m_spriteCanvasRenderer = graphic->gameObject()->AddComponent<engine::CanvasRenderer>();
  }
}

TEST_F(InlieTextTest, LinksBecomeColouredTextWithBoxesAndUnderlines) {
  struct Case {
    std::string color;
    std::string tag;
  };
  const std::vector<Case> cases = {
      {"0", "<color=blue>"}, {"1", "<color=Silver>"}, {"2", "<color=White>"},
      {"3", "<color=Lime>"}, {"4", "<color=blue>"},   {"5", "<color=Purple>"},
      {"6", "<color=red>"},  {"9", "<color=blue>"},   {"5.5", "<color=Purple>"},
      {"6%", "<color=red>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Make("go <a href=shop color=" + c.color + ">Shop</a> now");
    EXPECT_EQ(text->m_OutputText, "go " + c.tag + "Shop</color> now");
    ASSERT_EQ(text->m_HrefInfos.size(), 1u);
    const int s = 3 + static_cast<int>(c.tag.size());
    EXPECT_EQ(text->m_HrefInfos[0].startIndex, 4 * s);
    EXPECT_EQ(text->m_HrefInfos[0].endIndex, 4 * (s + 4) - 1);
    EXPECT_EQ(text->m_HrefInfos[0].name, "shop");
    root->SetActive(false);
    engine::Object::DestroyImmediate(root);
  }

  Make("go <a href=shop color=5>Shop</a> now");
  ASSERT_EQ(text->m_HrefInfos[0].boxes.size(), 1u);
  const engine::Rect box = text->m_HrefInfos[0].boxes[0];
  const float x0 = Advance('g') + Advance('o') + Advance(' ');
  EXPECT_FLOAT_EQ(box.x, x0);
  EXPECT_NEAR(box.width, Advance('S') + Advance('h') + Advance('o') + Advance('p'), 1e-3);
  // One underline after the characters: blue, 0.2 × font size high, on the box's bottom.
  auto* r = root->GetComponent<engine::CanvasRenderer>();
  const int chars = static_cast<int>(text->m_OutputText.size());
  ASSERT_EQ(r->uiVertices().size(), static_cast<std::size_t>(4 * chars + 4));
  const engine::UIVertex* u = &r->uiVertices()[4 * static_cast<std::size_t>(chars)];
  EXPECT_EQ(u[0].position, (engine::Vector3{box.x, box.y, 0}));
  EXPECT_EQ(u[2].position, (engine::Vector3{box.x + box.width, box.y + 4, 0}));
  EXPECT_EQ(u[0].color, (engine::Color32{0, 0, 255, 255}));
  // Drawn as a blue band: in an 800 × 200 picture the text's rectangle hangs from the middle
  // (its pivot, the upper left, at the pixel (400, 100) from the bottom left).
  {
    auto pic = engine::UIRenderer::Render(800, 200);
    const int x = 400 + static_cast<int>(box.x + box.width / 2);
    const int y = 100 + static_cast<int>(std::floor(box.y + 2));
    const engine::Color32 band = pic->GetPixel(x, 200 - 1 - y);
    EXPECT_EQ(band.r, 0);
    EXPECT_GT(band.b, 200);
    const engine::Color32 under = pic->GetPixel(x, 200 - 1 - (y - 6));  // below the band
    EXPECT_LT(under.b, 100);
  }
  // Clicks: inside the box the name, outside nothing; the text got its click logger.
  std::vector<std::string> clicked;
  text->onHrefClick().AddListener([&](const std::string& name) { clicked.push_back(name); });
  EXPECT_TRUE(text->ClickAt({box.x + 1, box.y + 1}));
  EXPECT_FALSE(text->ClickAt({box.x - 1, box.y + 1}));
  EXPECT_FALSE(text->ClickAt({box.x + box.width, box.y + 1}));  // right edge excluded
  EXPECT_EQ(clicked, (std::vector<std::string>{"shop"}));
  ASSERT_NE(root->GetComponent<TestClickInlineText>(), nullptr);
  EXPECT_EQ(log().Count("点击了 shop"), 1);
  // Through the pointer: the text's rectangle sits at the world origin.
  engine::PointerEventData data;
  data.position = {box.x + 2, box.y + 2};
  EXPECT_TRUE(engine::UIInput::Pointer(root, engine::PointerEvent::Click, data));
  EXPECT_EQ(clicked.size(), 2u);
}

TEST_F(InlieTextTest, ALinkThatWrapsGetsOneBoxPerLineAndTheGapHitsNeither) {
  // "aaaa " fills most of a line: the link's second word goes to the next line.
  const float width = 400;
  std::string filler;
  while ((static_cast<float>(filler.size()) + 1) * Advance('a') < width - 3 * Advance('w'))
    filler += 'a';
  Make(filler + " <a href=two color=0>ww ww</a>");
  ASSERT_EQ(text->m_HrefInfos[0].boxes.size(), 2u);
  const engine::Rect first = text->m_HrefInfos[0].boxes[0];
  const engine::Rect second = text->m_HrefInfos[0].boxes[1];
  EXPECT_FLOAT_EQ(second.x, 0);  // the first character quad of the second line
  EXPECT_LT(second.yMax(), first.yMin() + 1e-3);
  int clicks = 0;
  text->onHrefClick().AddListener([&](const std::string&) { ++clicks; });
  EXPECT_TRUE(text->ClickAt({first.x + 1, first.y + 1}));
  EXPECT_TRUE(text->ClickAt({second.x + 1, second.y + 1}));
  EXPECT_FALSE(text->ClickAt({second.x + 1, (second.yMax() + first.yMin()) / 2 + 50}));
  EXPECT_EQ(clicks, 2);
  auto* r = root->GetComponent<engine::CanvasRenderer>();
  EXPECT_EQ(r->uiVertices().size(), 4 * text->m_OutputText.size() + 8);  // two underlines
}

TEST_F(InlieTextTest, PlainTextsAndTextsWithoutSheetOrLayer) {
  Make("plain words");
  EXPECT_EQ(text->m_OutputText, "plain words");
  EXPECT_TRUE(text->listTagInfor.empty());
  EXPECT_TRUE(text->m_HrefInfos.empty());
  EXPECT_EQ(root->GetComponent<TestClickInlineText>(), nullptr);
  // The empty picture mesh is still redrawn every 0.1 s.
  auto* r = graphic->GetComponent<engine::CanvasRenderer>();
  const int sets = r->meshSetCount();
  Step(0.1);
  Step(0.1);
  EXPECT_EQ(r->meshSetCount(), sets + 2);
  EXPECT_TRUE(r->mesh()->vertices.empty());
  root->SetActive(false);
  engine::Object::DestroyImmediate(root);

  // Without a layer (so without a sheet) no tag gets a picture; links still work.
  Make("x<quad name=smile size=9 width=1 /><a href=k color=1>k</a>", false);
  EXPECT_TRUE(text->listTagInfor.empty());
  ASSERT_EQ(text->m_HrefInfos.size(), 1u);
  EXPECT_EQ(text->m_HrefInfos[0].boxes.size(), 1u);
  Step(0.1);  // the animation has nothing to draw on
}

TEST_F(InlieTextTest, ChatPicturesFromThePanelOperationAreDrawnWhereTheVerticesSay) {
  text = MakeText<InlieText>("");
  root->GetComponent<engine::RectTransform>()->anchoredPosition = {-200, 50};
  ui::PanelManager::ShowInlieSpriteText("hi <#smile> there", text);
  EXPECT_EQ(text->text, "hi <quad name=smile size=56 width=1 /> there");
  Step(0);
  ASSERT_EQ(text->listSprite.size(), 1u);
  const InlineSpriteInfor q = text->listSprite[0];
  // The software drawing: the text's rectangle fills a 400 × 100 picture, its pivot at the upper
  // left, so a local point (x, y) is the picture's pixel (x, 100 + y) from the bottom.
  auto pic = engine::UIRenderer::Render(400, 100);
  auto at = [&](float x, float y) {
    return pic->GetPixel(static_cast<int>(x), 100 - 1 - static_cast<int>(100 + y));
  };
  EXPECT_EQ(at(q.textpos.x + 28, q.textpos.y + 28), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(at(q.textpos.x - 10, q.textpos.y + 50), (engine::Color32{0, 0, 0, 255}));
  // The glyphs before the picture are drawn: some pixel of "hi" is lit.
  bool lit = false;
  for (int x = 0; x < static_cast<int>(q.textpos.x); ++x)
    for (int y = -30; y < 0; ++y) lit = lit || at(static_cast<float>(x), static_cast<float>(y)).r;
  EXPECT_TRUE(lit);
}

// A redraw builds the pictures' mesh over the last one: what it gives is what a fresh build
// gives, whether the pictures became more, fewer or none.
TEST(PictureMeshTest, ABuildOverAnEarlierMeshEqualsAFreshOne) {
  auto quad = [](float x) {
    InlineSpriteInfor s;
    s.vertices = {engine::Vector3{x, 0, 0}, engine::Vector3{x + 1, 1, 0},
                  engine::Vector3{x + 1, 0, 0}, engine::Vector3{x, 1, 0}};
    s.uv = {engine::Vector2{0, 0}, engine::Vector2{1, 1}, engine::Vector2{1, 0},
            engine::Vector2{0, 1}};
    return s;
  };
  const std::vector<std::vector<InlineSpriteInfor>> sequence = {
      {quad(0), quad(2), quad(4)}, {quad(6)}, {}, {quad(8), quad(10)}, {quad(12)}};
  engine::UIMeshData mesh;
  mesh.colors.push_back(engine::Color32{1, 2, 3, 4});  // pictures' meshes carry no colours
  for (std::size_t k = 0; k < sequence.size(); ++k) {
    SCOPED_TRACE(k);
    BuildPictureMesh(sequence[k], mesh);
    const engine::UIMeshData fresh = PictureMesh(sequence[k]);
    EXPECT_EQ(mesh.vertices.size(), 4 * sequence[k].size());
    EXPECT_EQ(mesh.vertices, fresh.vertices);
    EXPECT_EQ(mesh.uv, fresh.uv);
    EXPECT_EQ(mesh.triangles, fresh.triangles);
    EXPECT_TRUE(mesh.colors.empty());
  }
}

}  // namespace
}  // namespace widgets
