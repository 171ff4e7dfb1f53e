#include "widgets/lists/warp_list_support.h"

#include "engine/log.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace widgets {

void SetLocalOnAxis(engine::RectTransform* rect, int axis, float value) {
  engine::Vector3 local = rect->localPosition();
  float& on = axis == 0 ? local.x : local.y;
  const float delta = value - on;
  on = value;
  rect->set_localPosition(local);
  (axis == 0 ? rect->anchoredPosition.x : rect->anchoredPosition.y) += delta;
}

void SetLocalPosition(engine::RectTransform* rect, engine::Vector3 position) {
  const engine::Vector3 local = rect->localPosition();
  rect->anchoredPosition.x += position.x - local.x;
  rect->anchoredPosition.y += position.y - local.y;
  rect->set_localPosition(position);
}

std::shared_ptr<engine::Tween> TweenLocalOnAxis(engine::RectTransform* rect, int axis, float target,
                                                float duration) {
  const engine::Vector3 local = rect->localPosition();
  const float from = axis == 0 ? local.x : local.y;
  engine::Handle<engine::RectTransform> handle(rect);
  return engine::Tweens::To(
      rect,
      [handle, axis, from, target](float k) {
        if (engine::RectTransform* r = handle.get())
          SetLocalOnAxis(r, axis, from + (target - from) * k);
      },
      duration);
}

engine::GameObject* AddListChild(const std::string& listClass, engine::GameObject* tmpl,
                                 engine::Transform* parent) {
  if (!tmpl || !parent) {
    engine::Debug::LogError(listClass + ".addChild: goPrefab or parent is null");
    return nullptr;
  }
  engine::GameObject* clone = engine::Object::Instantiate(tmpl);
  if (!clone) return nullptr;
  clone->set_layer(parent->gameObject()->layer());
  clone->transform()->SetParent(parent, false);
  return clone;
}

std::string PartText(const engine::Component* part, const char* type) {
  if (!part) return "";
  return part->gameObject()->name() + " (" + type + ")";
}

std::string SetupErrorHead(const engine::Component* list) {
  return "异常:请检测<" + list->gameObject()->name() +
         ">是否设置了scrollRect、content和itemTemplate: ";
}

}  // namespace widgets
