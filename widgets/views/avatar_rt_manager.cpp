#include "widgets/views/avatar_rt_manager.h"

namespace widgets {

std::unique_ptr<engine::RenderTexture> AvatarRtManager::CreatRenderTexture() const {
  int width = 1024, height = 1024;
  if (textureSize.x > 0 && textureSize.y > 0) {
    width = static_cast<int>(textureSize.x);
    height = static_cast<int>(textureSize.y);
  }
  // 8-bit-per-channel ARGB is the stand-in's only colour format.
  return std::make_unique<engine::RenderTexture>(width, height, 16);
}

void AvatarRtManager::OnEnable() {
  m_avatarcamera = GetComponent<engine::Camera>();
  engine::Camera* camera = m_avatarcamera.get();
  if (!camera) return;
  m_owned = CreatRenderTexture();
  m_rendertexture = m_owned.get();
  camera->targetTexture = m_owned.get();
}

void AvatarRtManager::OnDisable() {
  if (engine::Camera* camera = m_avatarcamera.get()) camera->targetTexture = nullptr;
  m_rendertexture = nullptr;
  // Nothing else holds it: a texture forgotten here would stay on the device for good.
  m_owned.reset();
}

}  // namespace widgets
