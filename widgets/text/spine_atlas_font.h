// SpineAtlasFont: a UI graphic that writes a short string with pictures from a skeletal
// animation atlas instead of a font: each character maps to a named region, and the regions
// stand side by side on one line, centred on the pivot line, optionally shrunk to the width of
// the rectangle (best fit). A character without a region is skipped.
//
// Main thread only. Owned by its game object; the atlas is borrowed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/spine_atlas.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"

namespace widgets {

struct SpineAtlasFontKV {
  char16_t c = 0;
  std::string region;
};

class SpineAtlasFont : public engine::Graphic {
 public:
  engine::Handle<engine::SpineAtlasAsset> atlasAsset;
  std::vector<SpineAtlasFontKV> regionMap;
  // 0 upper left .. 8 lower right; only the column is applied.
  int alignment = 0;
  // x: the gap between two characters in atlas pixels before scaling; y is not read.
  engine::Vector2 space;
  float fontScale = 1;
  bool bestFit = false;
  float bestFitMax = 1;
  std::string str;

  const std::string& content() const { return str; }
  // Sets the text and rebuilds the mesh.
  void set_content(std::string value);
  // The main texture of the atlas's first material, or null.
  engine::Texture* mainTexture() const;
  // Does nothing.
  void Refresh() {}
  // The region name of the first entry for the character, or nothing.
  std::optional<std::string> GetRegionFromChar(char16_t c) const;
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  // One picture centred on (x, y), 2 × width × scale by 2 × height × scale.
  void DrawRegion(engine::VertexHelper& vh, const engine::AtlasRegion& region, float x, float y,
                  float scale) const;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  const engine::AtlasRegion* RegionOf(char16_t c) const;
};

}  // namespace widgets
