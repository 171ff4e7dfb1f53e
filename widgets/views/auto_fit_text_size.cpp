#include "widgets/views/auto_fit_text_size.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/text_layout.h"

namespace widgets {

void AutoFitTextSize::SetSize() {
  if (!m_ChatText) {
    m_ChatText = GetComponent<engine::Text>();
    engine::Transform* parent = transform()->parent();
    m_bg_rect = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
  }
  engine::Text* text = m_ChatText.get();
  engine::RectTransform* bg = m_bg_rect.get();
  if (!text) return;
  const float w = text->preferredWidth();
  if (std::fabs(m_cur_size - w) <= 0.01f) return;
  m_cur_size = w;
  if (!bg) return;
  const float h0 = bg->size().y;
  auto* textRect = text->GetComponent<engine::RectTransform>();
  const float textWidth = textRect ? textRect->width() : 0;
  float width = w + m_offset_x;
  if (w + m_offset_x < m_min_size)
    width = m_min_size + m_offset_x;
  else if (m_multline && w + m_offset_x > textWidth)
    width = textWidth + m_offset_x;
  const float height = engine::TextLayout::PreferredHeight(*text) + m_offset_y;
  bg->sizeDelta = {width, height};
  if (m_Lower_corner_alignment) bg->anchoredPosition.y += (h0 - height) * -0.5f;
  if (!m_iscenter && textRect)
    textRect->anchoredPosition = {m_isFlip ? width - m_offset_x * 0.5f : m_offset_x * 0.5f,
                                  m_text_offset};
}

}  // namespace widgets
