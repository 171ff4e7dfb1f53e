#include "widgets/text/spine_atlas_font.h"

#include <algorithm>
#include <array>

#include "engine/ui/text_generator.h"

namespace widgets {
namespace {

// The characters of UTF-8 text as 16-bit units (code points above the basic plane are cut).
std::u16string Units(const std::string& s) {
  std::u16string out;
  for (char32_t cp : engine::TextGenerator::CodePoints(s)) out.push_back(static_cast<char16_t>(cp));
  return out;
}

}  // namespace

void SpineAtlasFont::set_content(std::string value) {
  str = std::move(value);
  engine::RebuildGraphicMesh(*this);
}

engine::Texture* SpineAtlasFont::mainTexture() const {
  const engine::SpineAtlasAsset* atlas = atlasAsset.get();
  if (!atlas || atlas->materials.empty() || !atlas->materials.front()) return nullptr;
  return atlas->materials.front()->mainTexture.get();
}

std::optional<std::string> SpineAtlasFont::GetRegionFromChar(char16_t c) const {
  for (const SpineAtlasFontKV& kv : regionMap)
    if (kv.c == c) return kv.region;
  return std::nullopt;
}

const engine::AtlasRegion* SpineAtlasFont::RegionOf(char16_t c) const {
  const engine::SpineAtlasAsset* atlas = atlasAsset.get();
  if (!atlas) return nullptr;
  std::optional<std::string> name = GetRegionFromChar(c);
  return name ? atlas->FindRegion(*name) : nullptr;
}

void SpineAtlasFont::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  if (str.empty()) return;
  if (bestFit) fontScale = std::min(fontScale, bestFitMax);
  const std::u16string chars = Units(str);
  std::vector<const engine::AtlasRegion*> regions;
  for (char16_t c : chars)
    if (const engine::AtlasRegion* r = RegionOf(c)) regions.push_back(r);
  float total = 0;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    if (k > 0) total += space.x * fontScale;
    total += fontScale * static_cast<float>(regions[k]->width) * 2;
  }
  float scale = fontScale, ratio = 1;
  auto* rt = GetComponent<engine::RectTransform>();
  const float width = rt ? rt->sizeDelta.x : 0;
  if (bestFit && total > width) {
    ratio = width / total;
    scale = fontScale * ratio;
  }
  const int column = std::clamp(alignment, 0, 8) % 3;
  float x = column == 0 ? 0 : column == 1 ? -0.5f * total * ratio : -total * ratio;
  const float y = 0;
  for (const engine::AtlasRegion* r : regions) {
    x += scale * static_cast<float>(r->width);
    DrawRegion(vh, *r, x, y, scale);
    x += scale * static_cast<float>(r->width) + scale * space.x;
  }
}

void SpineAtlasFont::DrawRegion(engine::VertexHelper& vh, const engine::AtlasRegion& region,
                                float x, float y, float scale) const {
  const float W = static_cast<float>(region.width) * scale;
  const float H = static_cast<float>(region.height) * scale;
  const float uA = region.u, vA = region.v, uB = region.u2, vB = region.v2;
  using UV = std::array<float, 2>;
  // Texture coordinates of vertices 0, 1, 2 and 5 by rotation; 3 repeats 0, 4 repeats 2.
  std::array<UV, 4> uv{};
  switch (region.degrees) {
    case 0:
      uv = {UV{uA, vB}, UV{uB, vB}, UV{uB, vA}, UV{uA, vA}};
      break;
    case 90:
      uv = {UV{uB, vB}, UV{uB, vA}, UV{uA, vA}, UV{uA, vB}};
      break;
    case 180:
      uv = {UV{uB, vA}, UV{uA, vA}, UV{uA, vB}, UV{uB, vB}};
      break;
    case 270:
      uv = {UV{uA, vA}, UV{uA, vB}, UV{uB, vB}, UV{uB, vA}};
      break;
    default:
      break;  // each vertex keeps the coordinates of the one before it: all zero
  }
  const std::array<engine::Vector3, 6> pos = {engine::Vector3{x - W, y - H, 0},
                                              {x + W, y - H, 0},
                                              {x + W, y + H, 0},
                                              {x - W, y - H, 0},
                                              {x + W, y + H, 0},
                                              {x - W, y + H, 0}};
  const std::array<UV, 6> uvs = {uv[0], uv[1], uv[2], uv[0], uv[2], uv[3]};
  const int i0 = vh.currentVertCount();
  for (std::size_t k = 0; k < 6; ++k) {
    engine::UIVertex v = engine::UIVertex::simpleVert();
    v.position = pos[k];
    v.color = color;
    v.uv0 = {uvs[k][0], uvs[k][1], 0, 0};
    vh.AddVert(v);
  }
  vh.AddTriangle(i0, i0 + 1, i0 + 2);
  vh.AddTriangle(i0 + 3, i0 + 4, i0 + 5);
}

void SpineAtlasFont::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  engine::Graphic::CopyFrom(source, map);
  const auto& s = static_cast<const SpineAtlasFont&>(source);
  atlasAsset = s.atlasAsset;
  regionMap = s.regionMap;
  alignment = s.alignment;
  space = s.space;
  fontScale = s.fontScale;
  bestFit = s.bestFit;
  bestFitMax = s.bestFitMax;
  str = s.str;
}

}  // namespace widgets
