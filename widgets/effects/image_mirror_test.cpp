// The image mesh effects: the mirror's vertices by image type and mode, its layout sizes and
// native size, and the circle image's disc.
#include "widgets/effects/image_mirror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::Image;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using Mode = ImageMirror::MirrorModeType;

class ImageMirrorTest : public testing_support::EngineTest {
 protected:
  // An image over 0..100 × 0..50 (pivot lower left) on a 64 × 32 texture's sprite of 40 × 20
  // pixels, with a mirror.
  ImageMirrorTest() : m_tex(64, 32), m_sprite(engine::Sprite::Create(&m_tex, {0, 0, 40, 20})) {
    engine::GameObject* go = engine::GameObject::Create("img");
    rect = go->AddComponent<engine::RectTransform>();
    rect->pivot = {0, 0};
    rect->sizeDelta = {100, 50};
    image = go->AddComponent<Image>();
    image->sprite = m_sprite.get();
    mirror = go->AddComponent<ImageMirror>();
  }
  std::vector<UIVertex> Mesh() {
    engine::VertexHelper vh;
    image->BuildMesh(vh);
    std::vector<UIVertex> list;
    vh.GetUIVertexStream(list);
    return list;
  }
  static std::vector<Vector2> Positions(const std::vector<UIVertex>& v) {
    std::vector<Vector2> out;
    for (const auto& u : v) out.push_back({u.position.x, u.position.y});
    return out;
  }

  engine::Texture2D m_tex;
  std::unique_ptr<engine::Sprite> m_sprite;
  engine::RectTransform* rect = nullptr;
  Image* image = nullptr;
  ImageMirror* mirror = nullptr;
};

TEST_F(ImageMirrorTest, SimpleImageVerticesByMode) {
  // The image's own quad as triangles (0,1,2)(2,3,0): lower left, upper left, upper right,
  // upper right, lower right, lower left.
  struct Case {
    Mode mode;
    std::vector<Vector2> positions;
  };
  const std::vector<Case> cases = {
      {Mode::Horizontal,
       {{0, 0},
        {0, 50},
        {50, 50},
        {50, 50},
        {50, 0},
        {0, 0},
        {100, 0},
        {100, 50},
        {50, 50},
        {50, 50},
        {50, 0},
        {100, 0}}},
      {Mode::Vertical,
       {{0, 25},
        {0, 50},
        {100, 50},
        {100, 50},
        {100, 25},
        {0, 25},
        {0, 25},
        {0, 0},
        {100, 0},
        {100, 0},
        {100, 25},
        {0, 25}}},
      {Mode::HorizontalInverse,
       {{0, 0},
        {0, 50},
        {50, 50},
        {50, 50},
        {50, 0},
        {0, 0},
        {100, 50},
        {100, 0},
        {50, 0},
        {50, 0},
        {50, 50},
        {100, 50}}},
      {Mode::VerticalInverse,
       {{0, 25},
        {0, 50},
        {100, 50},
        {100, 50},
        {100, 25},
        {0, 25},
        {100, 25},
        {100, 0},
        {0, 0},
        {0, 0},
        {0, 25},
        {100, 25}}},
  };
  for (const Case& c : cases) {
    mirror->mirrorMode = c.mode;
    const auto mesh = Mesh();
    EXPECT_EQ(Positions(mesh), c.positions) << static_cast<int>(c.mode);
    ASSERT_EQ(mesh.size(), 12u);
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(mesh[i].uv0, mesh[i + 6].uv0) << "the copy keeps the texture coordinates";
  }
}

TEST_F(ImageMirrorTest, QuarterGivesFourCopies) {
  mirror->mirrorMode = Mode::Quarter;
  const auto mesh = Mesh();
  ASSERT_EQ(mesh.size(), 24u);
  auto box = [&](std::size_t first) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (std::size_t i = first; i < first + 6; ++i) {
      x0 = std::min(x0, mesh[i].position.x);
      x1 = std::max(x1, mesh[i].position.x);
      y0 = std::min(y0, mesh[i].position.y);
      y1 = std::max(y1, mesh[i].position.y);
    }
    return std::vector<float>{x0, y0, x1, y1};
  };
  EXPECT_EQ(box(0), (std::vector<float>{0, 25, 50, 50})) << "upper left: the squeezed image";
  EXPECT_EQ(box(6), (std::vector<float>{50, 25, 100, 50})) << "upper right";
  EXPECT_EQ(box(12), (std::vector<float>{0, 0, 50, 25})) << "lower left";
  EXPECT_EQ(box(18), (std::vector<float>{50, 0, 100, 25})) << "lower right";
}

TEST_F(ImageMirrorTest, SlicedClampsDropsFlatTrianglesThenMirrors) {
  image->type = Image::Type::Sliced;
  m_sprite->border[0] = 10;  // left
  m_sprite->border[2] = 10;  // right
  m_sprite->border[1] = m_sprite->border[3] = 5;
  mirror->mirrorMode = Mode::Horizontal;
  const auto mesh = Mesh();
  // Nine quads; clamped at x 50 the right column is flat (its 6 triangles go), the left and
  // centre columns keep 12 triangles, mirrored: 24.
  ASSERT_EQ(mesh.size(), 72u);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_LE(mesh[i].position.x, 50);
  for (std::size_t i = 36; i < 72; ++i) EXPECT_GE(mesh[i].position.x, 50);
  // The left border keeps its 10 units, on both sides.
  bool leftBorder = false, rightBorder = false;
  for (const auto& v : mesh) {
    leftBorder = leftBorder || v.position.x == 10;
    rightBorder = rightBorder || v.position.x == 90;
  }
  EXPECT_TRUE(leftBorder && rightBorder);
}

TEST_F(ImageMirrorTest, TiledFlipsOddColumnsAndLeavesInverseModesAlone) {
  image->type = Image::Type::Tiled;
  rect->sizeDelta = {140, 20};  // 3.5 tiles of 40
  mirror->mirrorMode = Mode::Horizontal;
  const auto mesh = Mesh();
  ASSERT_EQ(mesh.size(), 24u) << "four tiles, not mirrored";
  const float uMax = 40.0f / 64;
  for (std::size_t tile = 0; tile < 4; ++tile) {
    // Vertex 0 of each tile is its lower-left corner: u 0 normally, uMax when flipped.
    const float u = mesh[tile * 6].uv0.x;
    EXPECT_FLOAT_EQ(u, tile % 2 == 1 ? uMax : 0) << "column " << tile;
  }
  for (Mode m : {Mode::HorizontalInverse, Mode::VerticalInverse}) {
    mirror->mirrorMode = m;
    mirror->set_enabled(false);
    const auto plain = Mesh();
    mirror->set_enabled(true);
    const auto same = Mesh();
    EXPECT_EQ(Positions(same), Positions(plain));
    for (std::size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].uv0, plain[i].uv0);
  }
}

TEST_F(ImageMirrorTest, FilledImageIsLeftAsBuilt) {
  image->type = Image::Type::Filled;
  EXPECT_EQ(Mesh().size(), 6u);
}

TEST_F(ImageMirrorTest, LayoutSizesNativeSizeAndDirtyMarks) {
  // Sprite 40 × 20 pixels at 100 pixels per unit: 40 × 20 units.
  struct Case {
    Mode mode;
    float w, h;
    Vector2 native;
  };
  const Case cases[] = {{Mode::Horizontal, 80, 20, {80, 20}},
                        {Mode::Vertical, 40, 40, {40, 40}},
                        {Mode::Quarter, 80, 40, {80, 40}},
                        {Mode::HorizontalInverse, 40, 20, {100, 50}},
                        {Mode::VerticalInverse, 40, 20, {100, 50}}};
  for (const Case& c : cases) {
    rect->sizeDelta = {100, 50};
    rect->anchorMin = {0.2f, 0.3f};
    rect->anchorMax = {0.8f, 0.9f};
    mirror->mirrorMode = c.mode;
    EXPECT_EQ(mirror->preferredWidth(), c.w);
    EXPECT_EQ(mirror->preferredHeight(), c.h);
    const int dirty = image->verticesDirtyCount;
    mirror->SetNativeSize();
    EXPECT_EQ(rect->sizeDelta, c.native) << static_cast<int>(c.mode);
    EXPECT_EQ(rect->anchorMax, rect->anchorMin);
    EXPECT_EQ(image->verticesDirtyCount, dirty + 1);
  }
  EXPECT_EQ(mirror->flexibleWidth(), -1);
  const int dirty = image->verticesDirtyCount;
  mirror->set_MirrorMode(Mode::VerticalInverse);
  EXPECT_EQ(image->verticesDirtyCount, dirty) << "same mode";
  mirror->set_MirrorMode(Mode::Vertical);
  EXPECT_EQ(image->verticesDirtyCount, dirty + 1);
}

class CircleImageTest : public testing_support::EngineTest {
 protected:
  CircleImage* Make(float width, float pivotX) {
    engine::GameObject* go = engine::GameObject::Create("circle");
    auto* r = go->AddComponent<engine::RectTransform>();
    r->sizeDelta = {width, width};
    r->pivot = {pivotX, 0.5f};
    return go->AddComponent<CircleImage>();
  }
};

TEST_F(CircleImageTest, QuarterDiscOfThirtySixSlices) {
  CircleImage* c = Make(100, 0.5f);
  c->fillPercent = 25;
  c->color = {10, 20, 30, 255};
  engine::VertexHelper vh;
  c->BuildMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 37 * 4);
  const float step = 25.0f / 100.0f * 6.2831855f / 36.0f;
  for (int k = 0; k <= 36; ++k) {
    const float angle = static_cast<float>(k) * step;
    const Vector3 p{-50 * std::cos(angle), -50 * std::sin(angle), 0};
    EXPECT_EQ(vh.vertex(4 * k + 1).position, p) << k;
    EXPECT_EQ(vh.vertex(4 * k + 2).position, (Vector3{0, 0, 0}));
    EXPECT_EQ(vh.vertex(4 * k + 3).position, (Vector3{0, 0, 0}));
    if (k > 0) EXPECT_EQ(vh.vertex(4 * k).position, vh.vertex(4 * k - 3).position);
  }
  EXPECT_EQ(vh.vertex(0).position, (Vector3{0, 0, 0})) << "the first quad is empty";
  EXPECT_EQ(vh.vertex(1).position.x, -50) << "angle 0 on the left";
  EXPECT_EQ(vh.vertex(7).color, (engine::Color32{10, 20, 30, 255}));
  EXPECT_EQ(vh.vertex(1).uv0, (engine::Vector4f{0, 0})) << "no sprite: all coordinates zero";
}

TEST_F(CircleImageTest, TextureCoordinatesFollowTheSpriteAndNoSegmentsDrawNothing) {
  engine::Texture2D tex(100, 100);
  auto sprite = engine::Sprite::Create(&tex, {0, 0, 50, 100});
  CircleImage* c = Make(100, 0.5f);
  c->sprite = sprite.get();
  c->segmentCount = 4;
  engine::VertexHelper vh;
  c->BuildMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 20);
  EXPECT_EQ(vh.vertex(2).uv0, (engine::Vector4f{0.25f, 0.5f})) << "the centre";
  EXPECT_EQ(vh.vertex(1).uv0, (engine::Vector4f{0, 0.5f})) << "the left edge";

  c->segmentCount = 0;
  c->BuildMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(std::isnan(vh.vertex(i).position.x));
    EXPECT_EQ(vh.vertex(i).position.y, 0) << "a flat line: nothing visible";
  }
  c->segmentCount = -3;
  c->BuildMesh(vh);
  EXPECT_EQ(vh.currentVertCount(), 0);

  const int dirty = c->verticesDirtyCount;
  c->set_SegmentCount(-3);
  c->set_SegmentCount(12);
  EXPECT_EQ(c->verticesDirtyCount, dirty + 1);
}

}  // namespace
}  // namespace widgets
