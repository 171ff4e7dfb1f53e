// The UI graphics' meshes: the graphic's quad, the image's simple, sliced and tiled meshes, and
// the mesh effects run after them.
#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"

namespace engine {
namespace {

constexpr double kMaxTiledVertices = 65000;

void AddQuad(VertexHelper& vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
             Vector2 uvMax) {
  const int start = vh.currentVertCount();
  vh.AddVert({posMin.x, posMin.y, 0}, color, {uvMin.x, uvMin.y});
  vh.AddVert({posMin.x, posMax.y, 0}, color, {uvMin.x, uvMax.y});
  vh.AddVert({posMax.x, posMax.y, 0}, color, {uvMax.x, uvMax.y});
  vh.AddVert({posMax.x, posMin.y, 0}, color, {uvMax.x, uvMin.y});
  vh.AddTriangle(start, start + 1, start + 2);
  vh.AddTriangle(start + 2, start + 3, start);
}

}  // namespace

Rect Graphic::GetPixelAdjustedRect() const {
  const auto* r = gameObject()->GetComponent<RectTransform>();
  if (!r) return {};
  const Vector2 size = r->size();
  return {-r->pivot.x * size.x, -r->pivot.y * size.y, size.x, size.y};
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const Rect r = GetPixelAdjustedRect();
  AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color, {0, 0}, {1, 1});
}

void Graphic::BuildMesh(VertexHelper& vh) {
  vh.Clear();
  OnPopulateMesh(vh);
  for (BaseMeshEffect* e : gameObject()->GetComponents<BaseMeshEffect>())
    if (e->IsActive()) e->ModifyMesh(vh);
}

float Image::pixelsPerUnit() const {
  const Sprite* s = sprite.get();
  return s ? s->pixelsPerUnit / 100.0f : 1.0f;
}

float Image::preferredWidth() const {
  const Sprite* s = sprite.get();
  return s ? s->rect().width / pixelsPerUnit() : 0;
}

float Image::preferredHeight() const {
  const Sprite* s = sprite.get();
  return s ? s->rect().height / pixelsPerUnit() : 0;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const Rect r = GetPixelAdjustedRect();
  const Sprite* s = sprite.get();
  const auto outer = s ? s->outerUV() : std::array<float, 4>{0, 0, 1, 1};
  const bool bordered =
      s && (s->border[0] > 0 || s->border[1] > 0 || s->border[2] > 0 || s->border[3] > 0);
  if (type == Type::Sliced && bordered) {
    const auto inner = s->innerUV();
    const float ppu = pixelsPerUnit();
    const float xs[4] = {r.xMin(), r.xMin() + s->border[0] / ppu, r.xMax() - s->border[2] / ppu,
                         r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + s->border[1] / ppu, r.yMax() - s->border[3] / ppu,
                         r.yMax()};
    const float us[4] = {outer[0], inner[0], inner[2], outer[2]};
    const float vs[4] = {outer[1], inner[1], inner[3], outer[3]};
    for (int x = 0; x < 3; ++x) {
      for (int y = 0; y < 3; ++y) {
        if (!fillCenter && x == 1 && y == 1) continue;
        AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, color, {us[x], vs[y]},
                {us[x + 1], vs[y + 1]});
      }
    }
    return;
  }
  if (type == Type::Tiled && s) {
    const auto inner = s->innerUV();
    const float tileW = s->rect().width / pixelsPerUnit();
    const float tileH = s->rect().height / pixelsPerUnit();
    if (tileW <= 0 || tileH <= 0) return;
    // As many tiles as one mesh can hold; beyond that the image is drawn as one quad.
    const double tiles = std::ceil(r.width / tileW) * std::ceil(r.height / tileH);
    if (tiles * 4 > kMaxTiledVertices) {
      Debug::LogWarning("Image: too many sprite tiles; drawn as one quad");
      AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color, {inner[0], inner[1]},
              {inner[2], inner[3]});
      return;
    }
    for (int row = 0; r.yMin() + static_cast<float>(row) * tileH < r.yMax(); ++row) {
      const float y0 = r.yMin() + static_cast<float>(row) * tileH;
      const float y1 = std::min(y0 + tileH, r.yMax());
      const float v1 = inner[1] + (inner[3] - inner[1]) * (y1 - y0) / tileH;
      for (int col = 0; r.xMin() + static_cast<float>(col) * tileW < r.xMax(); ++col) {
        const float x0 = r.xMin() + static_cast<float>(col) * tileW;
        const float x1 = std::min(x0 + tileW, r.xMax());
        const float u1 = inner[0] + (inner[2] - inner[0]) * (x1 - x0) / tileW;
        AddQuad(vh, {x0, y0}, {x1, y1}, color, {inner[0], inner[1]}, {u1, v1});
      }
    }
    return;
  }
  AddQuad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color, {outer[0], outer[1]},
          {outer[2], outer[3]});
}

}  // namespace engine
