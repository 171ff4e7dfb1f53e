#include "widgets/views/follow_item.h"

#include "engine/ui/screen_space.h"

namespace widgets {

void FollowItem::SetFollowTarget(engine::Transform* target, engine::Vector3 worldOffset,
                                 engine::RectTransform* rectTrans, engine::Camera* uiCamera,
                                 engine::Camera* worldCamera) {
  m_target = target;
  m_worldOffset = worldOffset;
  m_rectTransform = rectTrans;
  m_uiCamera = uiCamera;
  m_worldCamera = worldCamera;
}

void FollowItem::RefreshPosition() {
  engine::Transform* target = m_target.get();
  engine::RectTransform* rect = m_rectTransform.get();
  if (!target || !rect) return;
  const engine::Vector3 world = target->position() + m_worldOffset;
  const engine::Vector2 screen =
      engine::RectTransformUtility::WorldToScreenPoint(m_worldCamera.get(), world);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, m_uiCamera.get(),
                                                                   m_canvasPos);
  transform()->set_localPosition({m_canvasPos.x, m_canvasPos.y, 0});
}

void FollowItem::Clear() {
  m_rectTransform = nullptr;
  m_uiCamera = nullptr;
  m_worldCamera = nullptr;
  m_target = nullptr;
  m_worldOffset = {0, 0, 0};
}

}  // namespace widgets
