#include "widgets/auto_fit_text_size.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"

namespace widgets {

void AutoFitTextSize::SetSize() {
  auto* text = GetComponent<engine::Text>();
  if (!text) return;
  float width = text->preferredWidth();
  if (std::fabs(width - m_width) <= 0.01f) return;
  m_width = width;
  engine::Transform* parent = transform()->parent();
  auto* background = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
  if (background) background->sizeDelta.x = width;
}

}  // namespace widgets
