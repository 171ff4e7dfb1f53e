#include "widgets/lists/ui_page_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/tween.h"

namespace widgets {

// --- UIPageView ---------------------------------------------------------------------------------

void UIPageView::Init(TurnPageCallback callback) {
  m_turnPageCallback = std::move(callback);
  m_scrollRect = engine::Handle<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
  m_listPos.clear();
  engine::RectTransform* content = m_scrollRect ? m_scrollRect->content() : nullptr;
  const int n = content ? content->transform()->childCount() : 0;
  if (n < 2) return;
  m_stepWidth = 1.0f / static_cast<float>(n - 1);
  for (int i = 0; i < n; ++i) m_listPos.push_back(static_cast<float>(i) * m_stepWidth);
}

bool UIPageView::HasPages() const {
  engine::RectTransform* content = m_scrollRect ? m_scrollRect->content() : nullptr;
  return content && content->transform()->childCount() > 0;
}

void UIPageView::JumpTo(int index) {
  if (index < 0 || index >= static_cast<int>(m_listPos.size())) return;
  m_targetIndex = index;
  if (m_turnPageCallback) m_turnPageCallback(index);
}

void UIPageView::OnBeginDrag(const engine::PointerEventData&) {
  if (!HasPages()) return;
  m_isDraging = true;
  m_beginDragPos = m_scrollRect->normalizedPosition().x;
}

void UIPageView::OnEndDrag(const engine::PointerEventData&) {
  if (!HasPages()) return;
  const float p = m_scrollRect->normalizedPosition().x;
  const float b = m_beginDragPos;
  if (std::fabs(p - b) >= m_stepWidth * m_turnPageParam && !m_listPos.empty()) {
    int s = 0;
    for (int i = 1; i < static_cast<int>(m_listPos.size()); ++i)
      if (std::fabs(m_listPos[i] - b) < std::fabs(m_listPos[s] - b)) s = i;
    m_targetIndex = s;
    const int last = static_cast<int>(m_listPos.size()) - 1;
    if (p > b) {
      if (s < last) JumpTo(s + 1);
    } else if (s > 0) {
      JumpTo(s - 1);
    }
  }
  m_isDraging = false;
}

void UIPageView::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  if (kind == engine::PointerEvent::BeginDrag) OnBeginDrag(data);
  if (kind == engine::PointerEvent::EndDrag) OnEndDrag(data);
}

void UIPageView::Update() {
  if (m_isDraging || m_listPos.empty() || !m_scrollRect) return;
  engine::ScrollRect* view = m_scrollRect.get();
  const engine::Vector2 n = view->normalizedPosition();
  const float t = m_targetIndex >= 0 && m_targetIndex < static_cast<int>(m_listPos.size())
                      ? m_listPos[m_targetIndex]
                      : 0;
  const float k = std::clamp(static_cast<float>(engine::Time::deltaTime()) * m_speed, 0.0f, 1.0f);
  view->set_normalizedPosition({n.x + (t - n.x) * k, n.y});
}

// --- PassCardScrollView -------------------------------------------------------------------------

void PassCardScrollView::Start() {
  m_scrollRect = engine::Handle<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
  m_rtScrollRect = engine::Handle<engine::RectTransform>(GetComponent<engine::RectTransform>());
}

std::optional<std::string> PassCardScrollView::CalculateBottomIndex() const {
  engine::ScrollRect* view = m_scrollRect.get();
  engine::RectTransform* content = view ? view->content() : nullptr;
  engine::RectTransform* viewport = view ? view->viewport() : nullptr;
  if (!content || !viewport) return std::nullopt;
  const float e = -content->anchoredPosition.y - viewport->height();
  for (engine::Transform* child : content->transform()->children()) {
    auto* rect = child->GetComponent<engine::RectTransform>();
    if (!rect) continue;
    const float h = rect->height();
    const float y = rect->anchoredPosition.y;
    if (e + h <= y && y <= e + 2 * h) return child->gameObject()->name();
  }
  return std::nullopt;
}

void PassCardScrollView::JumpTo(int index, float time) {
  engine::ScrollRect* view = m_scrollRect.get();
  engine::RectTransform* content = view ? view->content() : nullptr;
  engine::RectTransform* viewport = view ? view->viewport() : nullptr;
  if (!content || !viewport) return;
  engine::RectTransform* card = nullptr;
  for (engine::Transform* child : content->transform()->children())
    if (child->gameObject()->name() == std::to_string(index)) {
      card = child->GetComponent<engine::RectTransform>();
      break;
    }
  if (!card) return;
  const float target =
      std::max(0.0f, -card->anchoredPosition.y - viewport->height() * 0.5f + card->height() * 0.5f);
  const engine::Vector2 from = content->anchoredPosition;
  engine::Tweens::To(
      content,
      [h = engine::Handle<engine::RectTransform>(content), from, target](float k) {
        if (engine::RectTransform* c = h.get())
          c->anchoredPosition = {from.x, from.y + (target - from.y) * k};
      },
      time);
}

}  // namespace widgets
