// SpineAtlasAsset: the skeletal animation runtime's texture atlas as an asset: its materials
// (the first one's main texture is the atlas page) and its named regions, each with its packed
// size in pixels, the texture coordinates of two opposite corners and its rotation in degrees.
//
// Main thread only. The asset owns its regions; its materials are borrowed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace engine {

struct AtlasRegion {
  std::string name;
  int width = 0;
  int height = 0;
  // (u, v) at one corner, (u2, v2) at the opposite one.
  float u = 0, v = 0, u2 = 0, v2 = 0;
  int degrees = 0;
};

class SpineAtlasAsset final : public Object {
 public:
  explicit SpineAtlasAsset(std::string name = {}) : Object(Kind::Plain, std::move(name)) {}
  std::vector<Handle<Material>> materials;
  std::vector<AtlasRegion> regions;
  // The first region of that name, or null.
  const AtlasRegion* FindRegion(const std::string& name) const {
    for (const AtlasRegion& r : regions)
      if (r.name == name) return &r;
    return nullptr;
  }

 protected:
  std::unique_ptr<Object> CopyPlain() const override {
    auto copy = std::make_unique<SpineAtlasAsset>(name());
    copy->materials = materials;
    copy->regions = regions;
    return copy;
  }
};

}  // namespace engine
