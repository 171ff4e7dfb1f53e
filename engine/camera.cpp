#include "engine/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

Camera* Camera::main() {
  for (Camera* c : Object::FindObjectsOfType<Camera>())
    if (c->enabled() && c->gameObject()->name() == kMainCameraName) return c;
  return nullptr;
}

float Camera::PixelsPerUnit(float distance) const {
  const float h = static_cast<float>(Screen::height());
  if (orthographic) return orthographicSize > 0 ? h / (2 * orthographicSize) : 1.0f;
  const float d = distance > 0 ? distance : 1.0f;
  const float half = d * std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
  return half > 0 ? h / (2 * half) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Vector3 eye = transform()->position();
  const float distance = world.z - eye.z;
  const float ppu = PixelsPerUnit(distance);
  return {(world.x - eye.x) * ppu + static_cast<float>(Screen::width()) / 2,
          (world.y - eye.y) * ppu + static_cast<float>(Screen::height()) / 2, distance};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Vector3 eye = transform()->position();
  const float ppu = PixelsPerUnit(screen.z);
  return {(screen.x - static_cast<float>(Screen::width()) / 2) / ppu + eye.x,
          (screen.y - static_cast<float>(Screen::height()) / 2) / ppu + eye.y, eye.z + screen.z};
}

float Camera::aspect() const {
  if (m_aspect > 0) return m_aspect;
  const int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Matrix4x4 placed =
      Matrix4x4::TRS(transform()->position(), transform()->rotation(), {1, 1, 1});
  return Matrix4x4::Scale({1, 1, -1}) * placed.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  if (!orthographic)
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
  const float h = orthographicSize, w = orthographicSize * aspect();
  return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }

int Camera::pixelHeight() const {
  return targetTexture ? targetTexture->height() : Screen::height();
}

void Camera::AddCommandBuffer(CameraEvent evt, CommandBuffer* buffer) {
  if (!buffer) return;
  auto& list = m_commandBuffers[evt];
  if (std::find(list.begin(), list.end(), buffer) == list.end()) list.push_back(buffer);
}

void Camera::RemoveCommandBuffer(CameraEvent evt, CommandBuffer* buffer) {
  auto it = m_commandBuffers.find(evt);
  if (it == m_commandBuffers.end()) return;
  std::erase(it->second, buffer);
  if (it->second.empty()) m_commandBuffers.erase(it);
}

std::vector<CommandBuffer*> Camera::GetCommandBuffers(CameraEvent evt) const {
  auto it = m_commandBuffers.find(evt);
  return it == m_commandBuffers.end() ? std::vector<CommandBuffer*>{} : it->second;
}

int Camera::commandBufferCount() const {
  int n = 0;
  for (const auto& [evt, list] : m_commandBuffers) n += static_cast<int>(list.size());
  return n;
}

void Camera::RunCommandBuffers(CameraEvent evt, RenderTexture* image) {
  for (CommandBuffer* buffer : GetCommandBuffers(evt)) {
    RenderTexture* active = image;
    auto resolve = [&](const RenderTargetIdentifier& id) -> RenderTexture* {
      switch (id.builtin) {
        case BuiltinRenderTextureType::CurrentActive:
          return active;
        case BuiltinRenderTextureType::CameraTarget:
          return image;
        case BuiltinRenderTextureType::None:
          break;
      }
      return id.texture.get();
    };
    for (const CommandBuffer::Command& c : buffer->commands()) {
      switch (c.kind) {
        case CommandBuffer::Command::Kind::SetRenderTarget:
          active = resolve(c.target);
          break;
        case CommandBuffer::Command::Kind::ClearRenderTarget:
          if (active && c.clearColor) {
            auto to8 = [](float v) {
              return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            const Color32 fill{to8(c.color[0]), to8(c.color[1]), to8(c.color[2]), to8(c.color[3])};
            for (int y = 0; y < active->height(); ++y)
              for (int x = 0; x < active->width(); ++x) active->SetPixel(x, y, fill);
          }
          break;
        case CommandBuffer::Command::Kind::Blit:
          Graphics::Blit(resolve(c.source), resolve(c.target), c.material.get(), c.pass);
          break;
        case CommandBuffer::Command::Kind::DrawMesh:
          break;
      }
    }
  }
}

void Camera::Render() {
  const int w = pixelWidth(), h = pixelHeight();
  RenderTexture* image = RenderTexture::GetTemporary(w, h, 24);
  UIRenderer::RenderCamera(*this, *image);
  RunCommandBuffers(CameraEvent::AfterForwardOpaque, image);
  RunCommandBuffers(CameraEvent::BeforeForwardAlpha, image);
  RunCommandBuffers(CameraEvent::AfterForwardAlpha, image);
  std::vector<IImageEffect*> effects;
  for (Component* c : gameObject()->GetComponents<Component>()) {
    auto* b = dynamic_cast<Behaviour*>(c);
    auto* e = dynamic_cast<IImageEffect*>(c);
    if (e && b && b->enabled()) effects.push_back(e);
  }
  RenderTexture* target = targetTexture.get();
  RenderTexture* current = image;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const bool last = i + 1 == effects.size();
    RenderTexture* next = last ? target : RenderTexture::GetTemporary(w, h);
    effects[i]->OnRenderImage(current, next);
    if (current != image) RenderTexture::ReleaseTemporary(current);
    current = next;
  }
  if (effects.empty()) Graphics::Blit(image, target);
  RunCommandBuffers(CameraEvent::AfterImageEffects, target);
  RenderTexture::ReleaseTemporary(image);
}

void Camera::LateUpdate() {
  if (targetTexture) Render();
}

void Camera::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("orthographic"); it != d.end() && it->is_boolean())
    orthographic = it->get<bool>();
  if (auto it = d.find("orthographicSize"); it != d.end() && it->is_number())
    orthographicSize = it->get<float>();
  if (auto it = d.find("fieldOfView"); it != d.end() && it->is_number())
    fieldOfView = it->get<float>();
}

void Camera::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const Camera&>(source);
  orthographic = s.orthographic;
  orthographicSize = s.orthographicSize;
  fieldOfView = s.fieldOfView;
  nearClipPlane = s.nearClipPlane;
  farClipPlane = s.farClipPlane;
  m_aspect = s.m_aspect;
  targetTexture = s.targetTexture;
  depthTextureMode = s.depthTextureMode;
}

namespace {
[[maybe_unused]] const bool m_cameraRegistered =
    (ComponentRegistry::Register<Camera>("Camera"), true);
}  // namespace

}  // namespace engine
