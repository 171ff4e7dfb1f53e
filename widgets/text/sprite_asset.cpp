#include "widgets/text/sprite_asset.h"

#include <cctype>

namespace widgets {
namespace {

InlineSpriteInfor Quad(const SpriteAsset& asset, engine::Vector3 p, engine::Vector2 size,
                       engine::Rect r) {
  InlineSpriteInfor info;
  info.textpos = p;
  const float w = size.x, h = size.y;
  info.vertices = {p, p + engine::Vector3{w, h, 0}, p + engine::Vector3{w, 0, 0},
                   p + engine::Vector3{0, h, 0}};
  const engine::Texture2D* tex = asset.texSource.get();
  const float W = tex ? static_cast<float>(tex->width()) : 1;
  const float H = tex ? static_cast<float>(tex->height()) : 1;
  info.uv = {engine::Vector2{r.x / W, r.y / H},
             {(r.x + r.width) / W, (r.y + r.height) / H},
             {(r.x + r.width) / W, r.y / H},
             {r.x / W, (r.y + r.height) / H}};
  return info;
}

}  // namespace

std::unique_ptr<engine::Object> SpriteAsset::CopyPlain() const {
  auto copy = std::make_unique<SpriteAsset>(name());
  copy->texSource = texSource;
  copy->listSpriteInfor = listSpriteInfor;
  return copy;
}

InlineSpriteInfor MakeSpriteQuad(const SpriteAsset& asset, engine::Vector3 textpos,
                                 engine::Vector2 size, const std::string& name) {
  engine::Rect r;
  if (!asset.listSpriteInfor.empty()) r = asset.listSpriteInfor.front().rect;
  for (const SpriteInfor& s : asset.listSpriteInfor)
    if (s.name == name) r = s.rect;
  return Quad(asset, textpos, size, r);
}

InlineSpriteInfor MakeSpriteQuadById(const SpriteAsset& asset, engine::Vector3 textpos, float s,
                                     int id) {
  engine::Rect r;
  if (!asset.listSpriteInfor.empty()) r = asset.listSpriteInfor.front().rect;
  for (const SpriteInfor& info : asset.listSpriteInfor)
    if (info.ID == id) r = info.rect;
  return Quad(asset, textpos, {s, s}, r);
}

bool IsSheetPictureName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '-')) return false;
  }
  return true;
}

}  // namespace widgets
