#include "engine/camera.h"

#include <cmath>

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

void Camera::Render() const {
  if (targetTexture) UIRenderer::RenderCamera(*this);
}

void Camera::LateUpdate() { Render(); }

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
  targetTexture = s.targetTexture;
}

namespace {
[[maybe_unused]] const bool m_cameraRegistered =
    (ComponentRegistry::Register<Camera>("Camera"), true);
}  // namespace

}  // namespace engine
