// AvatarRtManager: the avatar camera's object, as far as the texture operations read it: the
// render texture the camera renders into (set by its owner; no camera renders here).
//
// Main thread only. Owned by its game object; the render texture is borrowed.
#pragma once

#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "ui/widget_components.h"

namespace widgets {

class AvatarRtManager : public engine::MonoBehaviour, public ui::IAvatarRtManager {
 public:
  engine::Handle<engine::RenderTexture> m_rendertexture;

  engine::Texture* renderTexture() const override { return m_rendertexture.get(); }
};

}  // namespace widgets
