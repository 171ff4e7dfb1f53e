#include "engine/ui/screen_space.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/transform.h"

namespace engine {

void CanvasScaler::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("matchWidthOrHeight"); it != d.end() && it->is_number())
    matchWidthOrHeight = it->get<float>();
  auto it = d.find("referenceResolution");
  if (it != d.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() &&
      (*it)[1].is_number())
    referenceResolution = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

void CanvasScaler::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const CanvasScaler&>(source);
  referenceResolution = s.referenceResolution;
  matchWidthOrHeight = s.matchWidthOrHeight;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 world) {
  if (!cam) return {world.x, world.y};
  const Vector3 p = cam->WorldToScreenPoint(world);
  return {p.x, p.y};
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect,
                                                              Vector2 screen, const Camera* cam,
                                                              Vector2& local) {
  if (!rect) return false;
  const Transform* t = rect->transform();
  const Vector3 origin = t->position();
  Vector3 world{screen.x, screen.y, origin.z};
  if (cam) {
    const float depth = origin.z - cam->transform()->position().z;
    world = cam->ScreenToWorldPoint({screen.x, screen.y, depth});
  }
  const Vector3 scale = t->lossyScale();
  local = {scale.x != 0 ? (world.x - origin.x) / scale.x : 0,
           scale.y != 0 ? (world.y - origin.y) / scale.y : 0};
  return true;
}

namespace {
[[maybe_unused]] const bool m_scalerRegistered =
    (ComponentRegistry::Register<CanvasScaler>("CanvasScaler"), true);
}  // namespace

}  // namespace engine
