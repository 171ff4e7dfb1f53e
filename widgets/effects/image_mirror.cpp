#include "widgets/effects/image_mirror.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "foundation/list_helpers.h"

namespace widgets {
namespace {

using engine::Image;
using engine::UIVertex;
using engine::Vector3;
using Verts = std::vector<UIVertex>;

struct Frame {
  float xMin, yMin, width, height, cx, cy;
};

Frame FrameOf(const Image& image) {
  const engine::Rect r = image.GetPixelAdjustedRect();
  return {r.x, r.y, r.width, r.height, r.x + r.width / 2, r.y + r.height / 2};
}

// Appends, for every vertex present now, a copy moved by `move`.
template <class F>
void AppendMirrored(Verts& v, F move) {
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    UIVertex copy = v[i];
    copy.position = move(copy.position);
    v.push_back(copy);
  }
}

void MirrorHorizontally(Verts& v, const Frame& f) {
  AppendMirrored(v, [&](Vector3 p) { return Vector3{2 * f.cx - p.x, p.y, p.z}; });
}
void MirrorVertically(Verts& v, const Frame& f) {
  AppendMirrored(v, [&](Vector3 p) { return Vector3{p.x, 2 * f.cy - p.y, p.z}; });
}
void MirrorThroughCentre(Verts& v, const Frame& f) {
  AppendMirrored(v, [&](Vector3 p) { return Vector3{2 * f.cx - p.x, 2 * f.cy - p.y, p.z}; });
}

void SqueezeLeft(Verts& v, const Frame& f) {
  for (UIVertex& u : v) u.position.x = (f.xMin + u.position.x) / 2;
}
void SqueezeUp(Verts& v, const Frame& f) {
  for (UIVertex& u : v) u.position.y = f.height / 2 + (f.yMin + u.position.y) / 2;
}
void ClampLeft(Verts& v, const Frame& f) {
  for (UIVertex& u : v) u.position.x = std::min(u.position.x, f.cx);
}
void ClampUp(Verts& v, const Frame& f) {
  for (UIVertex& u : v) u.position.y = std::max(u.position.y, f.cy);
}

// The engine's vector equality: squared distance below 1e-10.
bool Same(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }

void DropFlatTriangles(Verts& v) {
  std::size_t count = v.size() / 3;
  std::size_t i = 0;
  while (i < count) {
    const Vector3 a = v[3 * i].position, b = v[3 * i + 1].position, c = v[3 * i + 2].position;
    if (Same(a, b) || Same(b, c) || Same(a, c)) {
      --count;
      for (int k = 0; k < 3; ++k) v[3 * i + k] = v[3 * count + k];
      continue;  // the moved-in triangle is tested at the same place
    }
    ++i;
  }
  v.resize(count * 3);
}

// Flips the texture coordinates of the triangles in odd tile columns (`columns`) and/or rows.
void FlipOddTiles(Verts& v, const Image& image, const Frame& f, bool columns, bool rows) {
  const engine::Sprite* s = image.sprite.get();
  const float tileW = s->rect().width / image.pixelsPerUnit();
  const float tileH = s->rect().height / image.pixelsPerUnit();
  const auto inner = s->innerUV();
  auto odd = [](float at, float start, float size) {
    if (size <= 0) return false;
    const float index = std::floor((at - start) / size);
    return index > 0 && std::fmod(index, 2.0f) == 1.0f;
  };
  for (std::size_t t = 0; t + 2 < v.size(); t += 3) {
    float xLo = v[t].position.x, xHi = xLo, yLo = v[t].position.y, yHi = yLo;
    for (std::size_t k = t + 1; k < t + 3; ++k) {
      xLo = std::min(xLo, v[k].position.x);
      xHi = std::max(xHi, v[k].position.x);
      yLo = std::min(yLo, v[k].position.y);
      yHi = std::max(yHi, v[k].position.y);
    }
    const bool flipU = columns && odd((xHi + xLo) / 2, f.xMin, tileW);
    const bool flipV = rows && odd((yHi + yLo) / 2, f.yMin, tileH);
    for (std::size_t k = t; k < t + 3; ++k) {
      if (flipU) v[k].uv0.x = inner[0] + inner[2] - v[k].uv0.x;
      if (flipV) v[k].uv0.y = inner[1] + inner[3] - v[k].uv0.y;
    }
  }
}

}  // namespace

engine::Image* ImageMirror::image() const { return dynamic_cast<Image*>(graphic()); }

void ImageMirror::set_MirrorMode(MirrorModeType mode) {
  if (mode == mirrorMode) return;
  mirrorMode = mode;
  if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

void ImageMirror::OnEnable() {
  if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

bool ImageMirror::Transform(Verts& v, const Image& image) const {
  const Frame f = FrameOf(image);
  using M = MirrorModeType;
  switch (image.type) {
    case Image::Type::Simple:
      v.reserve(v.size() * (mirrorMode == M::Quarter ? 4 : 2));
      switch (mirrorMode) {
        case M::Horizontal:
          SqueezeLeft(v, f);
          MirrorHorizontally(v, f);
          return true;
        case M::Vertical:
          SqueezeUp(v, f);
          MirrorVertically(v, f);
          return true;
        case M::Quarter:
          SqueezeLeft(v, f);
          SqueezeUp(v, f);
          MirrorHorizontally(v, f);
          MirrorVertically(v, f);
          return true;
        case M::HorizontalInverse:
          SqueezeLeft(v, f);
          MirrorThroughCentre(v, f);
          return true;
        case M::VerticalInverse:
          SqueezeUp(v, f);
          MirrorThroughCentre(v, f);
          return true;
      }
      return false;
    case Image::Type::Sliced: {
      const bool left = mirrorMode != M::Vertical && mirrorMode != M::VerticalInverse;
      const bool up =
          mirrorMode == M::Vertical || mirrorMode == M::VerticalInverse || mirrorMode == M::Quarter;
      if (left) ClampLeft(v, f);
      if (up) ClampUp(v, f);
      DropFlatTriangles(v);
      switch (mirrorMode) {
        case M::Horizontal:
          MirrorHorizontally(v, f);
          break;
        case M::Vertical:
          MirrorVertically(v, f);
          break;
        case M::Quarter:
          MirrorHorizontally(v, f);
          MirrorVertically(v, f);
          break;
        case M::HorizontalInverse:
        case M::VerticalInverse:
          MirrorThroughCentre(v, f);
          break;
      }
      return true;
    }
    case Image::Type::Tiled:
      if (mirrorMode == M::HorizontalInverse || mirrorMode == M::VerticalInverse) return false;
      if (!image.sprite) return false;
      if (v.size() < 3) return true;
      FlipOddTiles(v, image, f, mirrorMode != M::Vertical, mirrorMode != M::Horizontal);
      return true;
    case Image::Type::Filled:
      return false;
  }
  return false;
}

void ImageMirror::ModifyMesh(engine::VertexHelper& vh) {
  if (!IsActive() || vh.currentVertCount() <= 0) return;
  const Image* img = image();
  if (!img) return;
  Verts verts = foundation::ListPool<UIVertex>::Get();
  vh.GetUIVertexStream(verts);
  if (Transform(verts, *img)) {
    vh.Clear();
    vh.AddUIVertexTriangleStream(verts);
  }
  foundation::ListPool<UIVertex>::Release(std::move(verts));
}

float ImageMirror::preferredWidth() const {
  const Image* img = image();
  if (!img) return 0;
  const bool twice =
      mirrorMode == MirrorModeType::Horizontal || mirrorMode == MirrorModeType::Quarter;
  return img->preferredWidth() * (twice ? 2 : 1);
}

float ImageMirror::preferredHeight() const {
  const Image* img = image();
  if (!img) return 0;
  const bool twice =
      mirrorMode == MirrorModeType::Vertical || mirrorMode == MirrorModeType::Quarter;
  return img->preferredHeight() * (twice ? 2 : 1);
}

void ImageMirror::SetNativeSize() {
  Image* img = image();
  if (!img || !img->sprite) return;
  const float w = img->sprite->rect().width / img->pixelsPerUnit();
  const float h = img->sprite->rect().height / img->pixelsPerUnit();
  auto* rect = gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) return;
  rect->anchorMax = rect->anchorMin;
  switch (mirrorMode) {
    case MirrorModeType::Horizontal:
      rect->sizeDelta = {2 * w, h};
      break;
    case MirrorModeType::Vertical:
      rect->sizeDelta = {w, 2 * h};
      break;
    case MirrorModeType::Quarter:
      rect->sizeDelta = {2 * w, 2 * h};
      break;
    case MirrorModeType::HorizontalInverse:
    case MirrorModeType::VerticalInverse:
      break;
  }
  img->SetVerticesDirty();
}

void ImageMirror::ReadTemplateData(const nlohmann::json& data) {
  if (auto it = data.find("mirrorMode"); it != data.end() && it->is_number_integer()) {
    const int m = it->get<int>();
    if (m >= 0 && m <= 4) mirrorMode = static_cast<MirrorModeType>(m);
  }
}

void ImageMirror::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  BaseMeshEffect::CopyFrom(source, map);
  mirrorMode = static_cast<const ImageMirror&>(source).mirrorMode;
}

void CircleImage::set_SegmentCount(int count) {
  if (count == segmentCount) return;
  segmentCount = count;
  SetVerticesDirty();
}

void CircleImage::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  const auto* rect = gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) return;
  const float width = rect->size().x, height = rect->size().y;
  const float radius = -(width * rect->pivot.x);
  const engine::Sprite* s = sprite.get();
  const auto outer = s ? s->outerUV() : std::array<float, 4>{0, 0, 0, 0};
  auto vertexAt = [&](float x, float y) {
    UIVertex v;
    v.position = {x, y, 0};
    v.color = color;
    v.uv0 = {(outer[0] + outer[2]) / 2 + (width != 0 ? x * (outer[2] - outer[0]) / width : 0),
             (outer[1] + outer[3]) / 2 + (height != 0 ? y * (outer[3] - outer[1]) / height : 0)};
    return v;
  };
  if (segmentCount + 1 <= 0) return;
  const float step =
      static_cast<float>(fillPercent) / 100.0f * 6.2831855f / static_cast<float>(segmentCount);
  const UIVertex centre = vertexAt(0, 0);
  UIVertex previous = centre;
  for (int k = 0; k <= segmentCount; ++k) {
    // With no segments the step is not a number; the single quad stays at the centre line.
    const float angle = k == 0 ? 0.0f : static_cast<float>(k) * step;
    const UIVertex p = vertexAt(radius * std::cos(angle), radius * std::sin(angle));
    const std::array<UIVertex, 4> quad{previous, p, centre, centre};
    vh.AddUIVertexQuad(quad);
    previous = p;
  }
}

void CircleImage::ReadTemplateData(const nlohmann::json& data) {
  Image::ReadTemplateData(data);
  if (auto it = data.find("segmentCount"); it != data.end() && it->is_number_integer())
    segmentCount = it->get<int>();
  if (auto it = data.find("fillPercent"); it != data.end() && it->is_number_integer())
    fillPercent = it->get<int>();
}

void CircleImage::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  Image::CopyFrom(source, map);
  const auto& s = static_cast<const CircleImage&>(source);
  segmentCount = s.segmentCount;
  fillPercent = s.fillPercent;
}

}  // namespace widgets
