#include "widgets/text/inlie_sprite_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/transform.h"
#include "widgets/text/text_fixture_test.h"

namespace widgets {
namespace {

using testing_text::RichTextTest;

// A shared picture layer "layer" (its SpriteGraphic shows the sheet) at the world origin.
class SharedLayerTest : public RichTextTest {
 protected:
  SharedLayerTest() {
    engine::GameObject* layer = engine::GameObject::Create("layer");
    layer->AddComponent<engine::RectTransform>();
    layer->AddComponent<SpriteGraphic>()->m_spriteAsset = &sheet;
    manager = layer->AddComponent<SpriteGraphicManager>();
  }
  InlieSpriteText* Text(const std::string& name, const std::string& str, engine::Vector3 at) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {400, 100};
    rt->pivot = {0, 1};
    go->transform()->set_position(at);
    auto* t = go->AddComponent<InlieSpriteText>();
    t->fontSize = 20;
    t->text = str;
    return t;
  }
  const engine::UIMeshData& Mesh() {
    return *manager->GetComponent<engine::CanvasRenderer>()->mesh();
  }
  SpriteGraphicManager* manager = nullptr;
};

TEST_F(SharedLayerTest, TextsShareOneMeshThatFollowsThemEveryTenthOfASecond) {
  InlieSpriteText* a = Text("a", "x<quad name=bar size=20 width=2 />", {100, 0, 0});
  InlieSpriteText* b = Text("b", "<quad name=cat size=10 width=1 />", {0, 50, 0});
  Step(0);
  ASSERT_EQ(manager->listSprite.size(), 2u);
  EXPECT_EQ(Mesh().vertices.size(), 8u);
  EXPECT_EQ(Mesh().triangles, (std::vector<int>{0, 1, 2, 1, 0, 3, 4, 5, 6, 5, 4, 7}));
  // Each picture at its text's place relative to the manager; size × width wide, size high.
  auto picture = [&](const InlieSpriteText* t) {
    for (const InlineSpriteInfor& q : manager->listSprite)
      if (q.uv[0] == (t == a ? engine::Vector2{0.75f, 0} : engine::Vector2{0, 0.5f})) return q;
    ADD_FAILURE() << "no picture";
    return InlineSpriteInfor{};
  };
  const InlineSpriteInfor qa = picture(a);
  EXPECT_FLOAT_EQ(qa.textpos.x, 100 + Advance('x'));
  EXPECT_EQ(qa.vertices[1], (qa.textpos + engine::Vector3{40, 20, 0}));
  const InlineSpriteInfor qb = picture(b);
  EXPECT_FLOAT_EQ(qb.textpos.x, 0);
  EXPECT_EQ(qb.vertices[1], (qb.textpos + engine::Vector3{10, 10, 0}));
  // Vertex 0 is blanked too (a tag that starts the text).
  EXPECT_EQ(b->GetComponent<engine::CanvasRenderer>()->uiVertices()[0].uv0, (engine::Vector4f{}));
  // Moving a text moves its picture at the next gathering; disabling one removes its picture.
  b->transform()->set_position({0, 80, 0});
  Step(0.1);
  EXPECT_FLOAT_EQ(picture(b).textpos.y, qb.textpos.y + 30);
  a->set_enabled(false);
  Step(0.1);
  EXPECT_EQ(manager->listSprite.size(), 1u);
  EXPECT_EQ(Mesh().vertices.size(), 4u);
}

TEST_F(SharedLayerTest, LinksArePlainAndBlueAndAColouredLinkStaysText) {
  InlieSpriteText* t = Text("t", "go <a href=shop>Shop</a> or <a href=x color=5>X</a>", {});
  Step(0);
  EXPECT_EQ(t->m_OutputText, "go <color=blue>Shop</color> or <a href=x color=5>X</a>");
  ASSERT_EQ(t->m_HrefInfos.size(), 1u);
  EXPECT_EQ(t->m_HrefInfos[0].startIndex, 4 * 15);
  EXPECT_EQ(t->m_HrefInfos[0].endIndex, 4 * 19 - 1);
  std::vector<std::string> clicked;
  t->onHrefClick().AddListener([&](const std::string& n) { clicked.push_back(n); });
  const engine::Rect box = t->m_HrefInfos[0].boxes.at(0);
  EXPECT_TRUE(t->ClickAt({box.x + 1, box.y + 1}));
  EXPECT_EQ(clicked, (std::vector<std::string>{"shop"}));
}

TEST_F(RichTextTest, NumberedPicturesTakeFourSpacesEach) {
  root = engine::GameObject::Create("numbered");
  auto* rt = root->AddComponent<engine::RectTransform>();
  rt->sizeDelta = {400, 100};
  rt->pivot = {0, 1};
  auto* text = root->AddComponent<engine::Text>();
  text->fontSize = 20;
  text->text = "ab<sprite=2/>cd";
  engine::GameObject* layer = engine::GameObject::Create("sprites", root->transform());
  layer->AddComponent<engine::RectTransform>();
  layer->AddComponent<SpriteGraphic>();
  auto* m = root->AddComponent<InlineSpriteManager>();
  m->m_spriteAsset = &sheet;
  auto* demo = root->AddComponent<TextInlineSpriteDemo>();
  demo->lsManager = m;
  Step(0);  // the demo starts: SaveTextfor
  EXPECT_EQ(text->text, "ab    cd");
  ASSERT_EQ(m->listSprite.size(), 1u);
  const InlineSpriteInfor& q = m->listSprite[0];
  const float s = 4 * Advance(' ');
  EXPECT_FLOAT_EQ(q.textpos.x, Advance('a') + Advance('b'));
  EXPECT_FLOAT_EQ(q.textpos.y, -engine::TextGenerator::LineHeight(20));
  EXPECT_EQ(q.vertices[1], (q.textpos + engine::Vector3{s, s, 0}));
  EXPECT_EQ(q.uv[0], (engine::Vector2{0.25f, 0}));  // the picture whose ID is 2: smile_1
  EXPECT_EQ(log().Count("sprite index:2"), 1);
  EXPECT_EQ(log().Count("value:<sprite=2/>cd"), 1);
  auto* r = layer->GetComponent<engine::CanvasRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mesh()->vertices.size(), 4u);
  // A second pass keeps the first pass's picture; without a sheet nothing happens.
  text->text = "<sprite=9/>";
  m->SaveTextfor();
  EXPECT_EQ(m->listSprite.size(), 2u);
  EXPECT_EQ(m->listSprite[1].uv[0], (engine::Vector2{0, 0}));  // no ID 9: the first picture
  m->m_spriteAsset = nullptr;
  text->text = "zz<sprite=1/>";
  m->SaveTextfor();
  EXPECT_EQ(text->text, "");
}

}  // namespace
}  // namespace widgets
