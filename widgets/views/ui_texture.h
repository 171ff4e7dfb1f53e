// UITexture: shows a texture on the raw image of its object, loaded by name through the installed
// texture loader (set at the panel manager's set-up) or handed over as a render texture; blends
// the image to grey through a fresh copy of its material ("_Lerp": 0 grey, 1 full colour), tints
// it ("_Color") and sets named float properties, and drops the asset reference of its texture.
//
// Main thread only. Owned by its game object. Each material copy belongs to the raw image, which
// frees the copy it held before; the textures belong to the asset manager. A load that comes back
// after the view is gone does nothing.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/seam.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class UITexture : public engine::MonoBehaviour, public ui::IUITexture {
 public:
  // LoadTextureRes: (texName, callBack with the texture or none, img).
  using TextureLoader = std::function<void(
      const std::string&, std::function<void(engine::Texture2D*)>, engine::RawImage*)>;
  static inline engine::Seam<TextureLoader> loadTextureRes{"UITexture.loadTextureRes"};

  // The raw image on this object; none once this view is destroyed.
  engine::RawImage* rawImage();

  void SetTexture(const std::string& tex, std::function<void()> func) override;
  void OnTextureLoadComplete(engine::Texture2D* texture);
  void ShowTexture(engine::Texture* texture) override;
  void SetMaterialTexture(engine::Texture* texture) override;
  void Lerp(float value) override;
  void SetGreyColor(float r, float g, float b, float a) override;
  void SetMaterialAttributeByAttributeName(const std::string& attributeName, float value) override;
  void SetTextureMaterial(const std::string& MaterialName) override;
  void ClearTexrueRef() override;

  void OnDestroy() override;

 private:
  std::function<void()> m_funcTextureLoadDone;
  engine::Handle<engine::RawImage> m_RawImage;
};

}  // namespace widgets
