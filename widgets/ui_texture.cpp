#include "widgets/ui_texture.h"

#include "assets/asset_manager.h"
#include "engine/handle.h"

namespace widgets {

void UITexture::SetTexture(const std::string& texName, std::function<void()> callback) {
  engine::RawImage* raw = Raw();
  if (!loadTextureRes || !raw) return;
  engine::Handle<engine::RawImage> image(raw);
  loadTextureRes(
      texName,
      [image, callback](engine::Texture2D* tex) {
        if (!image || !tex) return;
        image->texture = tex;
        if (callback) callback();
      },
      raw);
}

void UITexture::ShowTexture(engine::Texture* texture) {
  if (engine::RawImage* raw = Raw()) raw->texture = texture;
}

void UITexture::SetMaterialTexture(engine::Texture* texture) {
  if (engine::RawImage* raw = Raw()) raw->texture = texture;
}

engine::Material* UITexture::OwnMaterial() {
  engine::RawImage* raw = Raw();
  if (!raw) return nullptr;
  return raw->AdoptMaterial(std::make_unique<engine::Material>(*raw->materialForRendering()));
}

void UITexture::Lerp(float value) {
  if (engine::Material* m = OwnMaterial()) m->SetFloat("_Lerp", value);
}

void UITexture::SetGreyColor(float r, float g, float b, float a) {
  if (engine::RawImage* raw = Raw()) raw->materialForRendering()->SetColor("_Color", {r, g, b, a});
}

void UITexture::SetMaterialAttributeByAttributeName(const std::string& name, float value) {
  engine::RawImage* raw = Raw();
  if (raw && raw->materialForRendering()->HasProperty(name))
    raw->materialForRendering()->SetFloat(name, value);
}

void UITexture::SetTextureMaterial(const std::string& /*name*/) { OwnMaterial(); }

void UITexture::ClearTexrueRef() {
  engine::RawImage* raw = Raw();
  if (!raw || !raw->texture) return;
  if (assets::AssetManager::HasInstance() && !assets::AssetManager::IsReleased())
    assets::AssetManager::Instance()->RemoveAssetRef(raw->gameObject(), raw->texture.get());
}

}  // namespace widgets
