#include "widgets/text/sprite_graphic.h"

#include "engine/game_object.h"
#include "engine/ui/canvas_renderer.h"

namespace widgets {

engine::Texture2D* SpriteGraphic::mainTexture() const {
  const SpriteAsset* asset = m_spriteAsset.get();
  if (asset && asset->texSource) return asset->texSource.get();
  return engine::Texture2D::whiteTexture();
}

void SpriteGraphic::UpdateMaterial() {
  auto* renderer = GetComponent<engine::CanvasRenderer>();
  if (!renderer) renderer = gameObject()->AddComponent<engine::CanvasRenderer>();
  renderer->SetMaterial(materialForRendering());
  renderer->SetTexture(mainTexture());
}

void SpriteGraphic::OnPopulateMesh(engine::VertexHelper&) {}

void SpriteGraphic::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  engine::Graphic::CopyFrom(source, map);
  m_spriteAsset = static_cast<const SpriteGraphic&>(source).m_spriteAsset;
}

}  // namespace widgets
