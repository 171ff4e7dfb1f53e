// The sprite-sheet types of rich texts with inline pictures: SpriteAsset (one sheet texture and
// its named rectangles), SpriteInfor (one picture of the sheet), SpriteTagInfor (one frame of a
// picture tag of a text) and InlineSpriteInfor (the quad of one picture frame).
//
// Main thread only. A SpriteAsset is an engine object owned by whoever made or loaded it; the
// other types are values.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/texture.h"

namespace widgets {

struct SpriteInfor {
  int ID = 0;
  std::string name;
  engine::Vector2 pivot;
  // In texture pixels.
  engine::Rect rect;
  engine::Handle<engine::Sprite> sprite;
};

class SpriteAsset final : public engine::Object {
 public:
  explicit SpriteAsset(std::string name = {}) : engine::Object(Kind::Plain, std::move(name)) {}
  engine::Handle<engine::Texture2D> texSource;
  std::vector<SpriteInfor> listSpriteInfor;

 protected:
  std::unique_ptr<engine::Object> CopyPlain() const override;
};

struct SpriteTagInfor {
  std::string name;
  // Character index of the tag in the laid-out text.
  int index = 0;
  engine::Vector2 size;
  // Characters of the whole tag.
  int Length = 0;
};

struct InlineSpriteInfor {
  // The lower-left corner.
  engine::Vector3 textpos;
  // Lower left, upper right, lower right, upper left.
  std::array<engine::Vector3, 4> vertices{};
  std::array<engine::Vector2, 4> uv{};
  std::array<int, 6> triangles{};
};

// The quad of one frame: anchored at `textpos`, (w, h) wide and high, showing the rectangle of
// the sheet picture named `name` (the sheet's first picture when none is so named; the last of
// several so named wins).
InlineSpriteInfor MakeSpriteQuad(const SpriteAsset& asset, engine::Vector3 textpos,
                                 engine::Vector2 size, const std::string& name);
// The same with the picture chosen by ID (the last picture of that ID wins).
InlineSpriteInfor MakeSpriteQuadById(const SpriteAsset& asset, engine::Vector3 textpos, float s,
                                     int id);

// Whether a picture name (or name fragment) taken from a text may select sheet pictures: a
// plain name of letters, digits, '_' and '-'. A name that reads as a path or an address
// ("../x", "a/b", "http://..", "c:\\x") is refused, so text from other players can never steer
// a picture lookup outside the sheet.
bool IsSheetPictureName(std::string_view name);

}  // namespace widgets
