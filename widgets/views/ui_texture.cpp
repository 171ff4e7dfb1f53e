#include "widgets/views/ui_texture.h"

#include <memory>
#include <utility>

#include "assets/asset_manager.h"

namespace widgets {

engine::RawImage* UITexture::rawImage() {
  if (!IsAlive()) return nullptr;
  if (!m_RawImage) m_RawImage = GetComponent<engine::RawImage>();
  return m_RawImage.get();
}

void UITexture::SetTexture(const std::string& tex, std::function<void()> func) {
  if (!loadTextureRes) return;
  m_funcTextureLoadDone = std::move(func);
  engine::Handle<UITexture> self(this);
  loadTextureRes(
      tex,
      [self](engine::Texture2D* texture) {
        if (UITexture* view = self.get()) view->OnTextureLoadComplete(texture);
      },
      rawImage());
}

void UITexture::OnTextureLoadComplete(engine::Texture2D* texture) {
  engine::RawImage* raw = rawImage();
  if (!raw || !texture) return;
  raw->texture = texture;
  if (m_funcTextureLoadDone) {
    std::function<void()> done = m_funcTextureLoadDone;
    done();
  }
}

void UITexture::ShowTexture(engine::Texture* texture) {
  if (engine::RawImage* raw = rawImage()) raw->texture = texture;
}

void UITexture::SetMaterialTexture(engine::Texture* texture) { ShowTexture(texture); }

void UITexture::Lerp(float value) {
  engine::RawImage* raw = rawImage();
  if (!raw) return;
  // A fresh copy each call; the raw image frees the copy it held before.
  raw->AdoptMaterial(std::make_unique<engine::Material>(*raw->materialForRendering()))
      ->SetFloat("_Lerp", value);
}

void UITexture::SetGreyColor(float r, float g, float b, float a) {
  if (engine::RawImage* raw = rawImage())
    raw->materialForRendering()->SetColor("_Color", {r, g, b, a});
}

void UITexture::SetMaterialAttributeByAttributeName(const std::string& attributeName, float value) {
  engine::RawImage* raw = rawImage();
  if (raw && raw->materialForRendering()->HasProperty(attributeName))
    raw->materialForRendering()->SetFloat(attributeName, value);
}

void UITexture::SetTextureMaterial(const std::string& /*MaterialName*/) {
  if (engine::RawImage* raw = rawImage())
    raw->AdoptMaterial(std::make_unique<engine::Material>(*raw->materialForRendering()));
}

void UITexture::ClearTexrueRef() {
  engine::RawImage* raw = rawImage();
  if (!raw || !raw->texture) return;
  if (assets::AssetManager::HasInstance() && !assets::AssetManager::IsReleased())
    assets::AssetManager::Instance()->RemoveAssetRef(raw->gameObject(), raw->texture.get());
}

void UITexture::OnDestroy() {
  if (engine::RawImage* raw = m_RawImage ? m_RawImage.get() : GetComponent<engine::RawImage>())
    raw->texture = nullptr;
}

}  // namespace widgets
