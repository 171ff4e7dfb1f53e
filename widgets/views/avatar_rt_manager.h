// AvatarRtManager: gives the avatar camera on its object a render texture of its own while it is
// enabled (textureSize when both of its parts are above 0, else 1024 x 1024; 16-bit depth; 8-bit
// ARGB); the panel manager's SetRT and SetMatRT show it in a texture widget, found by the camera
// object's name. When disabled the camera stops rendering into it and the texture is freed (the
// widgets showing it then show none); each enable makes a new one.
//
// Main thread only. Owned by its game object, it owns the render texture; the camera is borrowed.
#pragma once

#include <memory>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "ui/widget_components.h"

namespace widgets {

class AvatarRtManager : public engine::MonoBehaviour, public ui::IAvatarRtManager {
 public:
  engine::Handle<engine::RenderTexture> m_rendertexture;
  engine::Handle<engine::Camera> m_avatarcamera;
  engine::Vector2 textureSize;

  std::unique_ptr<engine::RenderTexture> CreatRenderTexture() const;

  engine::Texture* renderTexture() const override { return m_rendertexture.get(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<engine::RenderTexture> m_owned;
};

}  // namespace widgets
