// UITexture: shows a texture by name on the raw image of its object through the installed
// texture loader (set at the panel manager's set-up), and drives the grey blend ("_Lerp"), the
// colour ("_Color") and float properties of a material copy of its own.
//
// Main thread only. Owned by its game object; the material copy is its own, the textures belong
// to the asset manager.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/seam.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class UITexture : public engine::Behaviour, public ui::IUITexture {
 public:
  // (texture name, callback with the texture, the raw image); empty: nothing loads.
  using TextureLoader = std::function<void(
      const std::string&, std::function<void(engine::Texture2D*)>, engine::RawImage*)>;
  static inline engine::Seam<TextureLoader> loadTextureRes{"UITexture.loadTextureRes"};

  void SetTexture(const std::string& texName, std::function<void()> callback) override;
  void ShowTexture(engine::Texture* texture) override;
  void SetMaterialTexture(engine::Texture* texture) override;
  void Lerp(float value) override;
  void SetGreyColor(float r, float g, float b, float a) override;
  void SetMaterialAttributeByAttributeName(const std::string& name, float value) override;
  void SetTextureMaterial(const std::string& name) override;
  void ClearTexrueRef() override;

 private:
  engine::RawImage* Raw() const { return GetComponent<engine::RawImage>(); }
  // The raw image's own material copy, made on first need.
  engine::Material* OwnMaterial();
};

}  // namespace widgets
