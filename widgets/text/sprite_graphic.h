// SpriteGraphic: the picture layer of a rich text: a maskable UI graphic that draws the mesh the
// text builds and hands to its renderer, with the sheet texture of its sprite asset. It never
// builds a mesh of its own: enabling it or resizing its rectangle leaves the mesh as it is.
//
// Main thread only. Owned by its game object; the asset is borrowed.
#pragma once

#include "engine/handle.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"
#include "widgets/text/sprite_asset.h"

namespace widgets {

class SpriteGraphic : public engine::Graphic, public ui::ISpriteGraphic {
 public:
  engine::Handle<SpriteAsset> m_spriteAsset;
  // The asset's sheet texture; the engine's white texture without an asset or a texture.
  engine::Texture2D* mainTexture() const;
  // Pushes the material and the texture to the renderer on the object (added when missing).
  void UpdateMaterial();
  // Keeps the mesh the text set.
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

}  // namespace widgets
