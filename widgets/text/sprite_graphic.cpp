#include "widgets/text/sprite_graphic.h"

#include <nlohmann/json.hpp>

#include "assets/asset_load_request.h"
#include "assets/asset_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/canvas_renderer.h"
#include "widgets/text/inlie_text.h"

namespace widgets {

engine::Texture2D* SpriteGraphic::mainTexture() const {
  const SpriteAsset* asset = m_spriteAsset.get();
  if (asset && asset->texSource) return asset->texSource.get();
  return engine::Texture2D::whiteTexture();
}

void SpriteGraphic::UpdateMaterial() {
  // Redrawn every 0.1 s by the text: the renderer is looked up once, again only once it is gone.
  engine::CanvasRenderer* renderer = m_renderer.get();
  if (!renderer) {
    renderer = GetComponent<engine::CanvasRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<engine::CanvasRenderer>();
    m_renderer = renderer;
  }
  renderer->SetMaterial(materialForRendering());
  renderer->SetTexture(mainTexture());
}

void SpriteGraphic::ReadTemplateData(const nlohmann::json& data) {
  engine::Graphic::ReadTemplateData(data);
  auto sheet = data.find("sheet");
  if (sheet == data.end() || !sheet->is_object()) return;
  m_sheetTexture = sheet->value("texture", std::string());
  m_sheetPictures.clear();
  auto pictures = sheet->find("pictures");
  if (pictures == sheet->end() || !pictures->is_array()) return;
  for (const auto& p : *pictures) {
    if (!p.is_object()) continue;
    SheetPicture picture;
    picture.name = p.value("name", std::string());
    picture.id = p.value("id", 0);
    auto r = p.find("rect");
    if (r != p.end() && r->is_array() && r->size() == 4 && (*r)[0].is_number() &&
        (*r)[1].is_number() && (*r)[2].is_number() && (*r)[3].is_number())
      picture.rect = engine::Rect{(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(),
                                  (*r)[3].get<float>()};
    m_sheetPictures.push_back(std::move(picture));
  }
}

void SpriteGraphic::OnEnable() {
  if (m_sheetTexture.empty() || m_spriteAsset || m_sheetRequested) return;
  m_sheetRequested = true;
  engine::Handle<SpriteGraphic> self = this;
  assets::AssetManager::Instance()->LoadAssetAsync<engine::Texture2D>(
      m_sheetTexture, gameObject(), [self](assets::AssetLoadRequest* req) {
        if (!self) return;
        auto* texture = dynamic_cast<engine::Texture2D*>(req->asset());
        if (!texture) {
          engine::Debug::LogWarning("SpriteGraphic: no sheet texture " + self->m_sheetTexture);
          return;
        }
        self->SheetLoaded(texture);
      });
}

void SpriteGraphic::SheetLoaded(engine::Texture2D* texture) {
  m_ownSheet = std::make_unique<SpriteAsset>(m_sheetTexture);
  m_ownSheet->texSource = texture;
  const engine::Rect whole{0, 0, static_cast<float>(texture->width()),
                           static_cast<float>(texture->height())};
  for (const SheetPicture& p : m_sheetPictures)
    m_ownSheet->listSpriteInfor.push_back({p.id, p.name, {}, p.rect.value_or(whole), {}});
  m_spriteAsset = m_ownSheet.get();
  if (auto* text = GetComponentInParent<InlieText>(true)) {
    text->m_spriteAsset = m_spriteAsset;
    text->SetVerticesDirty();
  }
}

void SpriteGraphic::OnPopulateMesh(engine::VertexHelper&) {}

void SpriteGraphic::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  engine::Graphic::CopyFrom(source, map);
  const auto& s = static_cast<const SpriteGraphic&>(source);
  m_spriteAsset = s.m_ownSheet ? nullptr : s.m_spriteAsset;
  m_sheetTexture = s.m_sheetTexture;
  m_sheetPictures = s.m_sheetPictures;
}

}  // namespace widgets
