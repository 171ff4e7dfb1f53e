// LiveRenderObjects: how many materials, render textures (and of those, lent temporaries) and
// meshes the engine holds now, for tests that check a component leaves none behind:
//
//   const auto before = testing_support::LiveRenderObjects::Now();
//   ... open and close the panel, step a frame so destroyed objects are freed ...
//   EXPECT_EQ(testing_support::LiveRenderObjects::Now(), before);
//
// Main thread only.
#pragma once

#include <ostream>

#include "engine/graphics.h"
#include "engine/material.h"

namespace testing_support {

struct LiveRenderObjects {
  int materials = 0;
  int renderTextures = 0;
  int temporaries = 0;
  int meshes = 0;

  static LiveRenderObjects Now() {
    return {engine::Material::LiveCount(), engine::RenderTexture::LiveCount(),
            engine::RenderTexture::TemporaryCount(), engine::Mesh::LiveCount()};
  }
  friend bool operator==(const LiveRenderObjects&, const LiveRenderObjects&) = default;
  friend std::ostream& operator<<(std::ostream& os, const LiveRenderObjects& l) {
    return os << "{materials " << l.materials << ", render textures " << l.renderTextures
              << " (temporaries " << l.temporaries << "), meshes " << l.meshes << "}";
  }
};

}  // namespace testing_support
