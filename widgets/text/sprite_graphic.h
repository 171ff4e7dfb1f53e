// SpriteGraphic: the picture layer of a rich text: a maskable UI graphic that draws the mesh the
// text builds and hands to its renderer, with the sheet texture of its sprite asset. It never
// builds a mesh of its own: enabling it or resizing its rectangle leaves the mesh as it is.
//
// A layout may describe the sheet instead of referencing one: template data
// {"sheet": {"texture": "<asset path of the sheet texture>", "pictures": [{"name": "coin",
// "id": 1, "rect": [x, y, width, height]}]}} (a picture without "rect" covers the whole
// texture). The graphic then loads the texture through the asset manager when it is enabled,
// makes the sheet its own and hands it to the rich text above it.
//
// Main thread only. Owned by its game object; an asset it was given is borrowed, a sheet it made
// is its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object_template.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"
#include "widgets/text/sprite_asset.h"

namespace widgets {

class SpriteGraphic : public engine::Graphic, public ui::ISpriteGraphic {
 public:
  void OnEnable() override;
  void ReadTemplateData(const nlohmann::json& data) override;
  engine::Handle<SpriteAsset> m_spriteAsset;
  // The asset's sheet texture; the engine's white texture without an asset or a texture.
  engine::Texture2D* mainTexture() const;
  // Pushes the material and the texture to the renderer on the object (added when missing).
  void UpdateMaterial();
  // Keeps the mesh the text set.
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  struct SheetPicture {
    std::string name;
    int id = 0;
    std::optional<engine::Rect> rect;
  };
  void SheetLoaded(engine::Texture2D* texture);
  std::string m_sheetTexture;
  std::vector<SheetPicture> m_sheetPictures;
  std::unique_ptr<SpriteAsset> m_ownSheet;
  bool m_sheetRequested = false;
  engine::Handle<engine::CanvasRenderer> m_renderer;  // the object's renderer, once looked up
};

}  // namespace widgets
