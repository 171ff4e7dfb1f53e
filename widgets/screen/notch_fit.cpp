#include "widgets/screen/notch_fit.h"

#include "engine/camera.h"
#include "engine/transform.h"
#include "engine/ui/screen_space.h"
#include "engine/ui/ui_components.h"

namespace widgets {

void NotchFit::Init() {
  if (!m_android) m_android = std::make_unique<AndoridNotchFit>();
  m_android->InitNotchSetting();
}

int NotchFit::GetNotchPixelHeight() {
  if (!m_android) Init();
  return m_android->GetNotchPixelHeight();
}

void NotchFit::Fit(engine::RectTransform* rt, const engine::Camera* uiCam, int pixelHeight) {
  if (rt == nullptr) return;
  engine::Transform* t = rt->transform();
  engine::Vector2 screen = engine::RectTransformUtility::WorldToScreenPoint(uiCam, t->position());
  screen.y -= static_cast<float>(pixelHeight);
  const engine::RectTransform* parentRect = nullptr;
  if (engine::Transform* parent = t->parent())
    parentRect = parent->gameObject()->GetComponent<engine::RectTransform>();
  if (parentRect == nullptr) parentRect = rt;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(parentRect, screen, uiCam,
                                                                        local))
    return;
  engine::Vector3 position = t->localPosition();
  position.y = local.y;
  t->set_localPosition(position);
}

void NotchFit::Dispose() {
  if (m_android) m_android->Dispose();
  m_android.reset();
}

}  // namespace widgets
