#include "widgets/text/test_text.h"

#include <algorithm>

#include "engine/log.h"

namespace widgets {

void TestText::OnPopulateMesh(engine::VertexHelper& vh) {
  std::string stored = std::move(text);
  text = RewriteLinkMarkup(stored, false, m_HrefInfos);
  engine::Text::OnPopulateMesh(vh);
  text = std::move(stored);

  const int count = vh.currentVertCount();
  engine::UIVertex p;
  for (HrefInfo& h : m_HrefInfos) {
    h.boxes.clear();
    if (h.startIndex >= count) continue;
    vh.PopulateUIVertex(p, h.startIndex);
    float x0 = p.position.x, y0 = p.position.y, x1 = x0, y1 = y0;
    for (int v = h.startIndex + 1; v < h.endIndex && v < count; ++v) {
      vh.PopulateUIVertex(p, v);
      const engine::Vector3 q = p.position;
      if (v % 4 == 0 && q.x <= x0) {
        h.boxes.push_back({x0, y0, x1 - x0, y1 - y0});
        x0 = x1 = q.x;
        y0 = y1 = q.y;
      } else {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
      }
    }
    h.boxes.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  if (m_HrefInfos.empty()) return;
  auto* rt = GetComponent<engine::RectTransform>();
  m_underline.Populate("_", GetGenerationSettings(rt ? rt->size() : engine::Vector2{}));
  const auto& tpl = m_underline.verts();
  if (tpl.size() < 4) return;
  const float band = 0.2f * static_cast<float>(fontSize);
  for (const HrefInfo& h : m_HrefInfos) {
    for (const engine::Rect& box : h.boxes) {
      const engine::Vector3 start{box.x, box.y, 0}, end{box.x + box.width, box.y, 0};
      const std::array<engine::Vector3, 4> pos{start, end, end - engine::Vector3{0, band, 0},
                                               start - engine::Vector3{0, band, 0}};
      for (std::size_t k = 0; k < 4; ++k) {
        m_TempVerts[k] = tpl[k];
        m_TempVerts[k].position = pos[k];
        m_TempVerts[k].color = {0, 0, 255, 255};
      }
      vh.AddUIVertexQuad(m_TempVerts);
    }
  }
}

bool TestText::ClickAt(engine::Vector2 local) {
  const HrefInfo* h = LinkAt(m_HrefInfos, local);
  if (h) engine::Debug::Log("!!!!!!!!!!!!!!!!!!!!!!!OnPointerClick  " + h->name);
  return h != nullptr;
}

void TestText::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (kind != engine::PointerEvent::Click || !raycastTarget) return;
  engine::Vector2 local;
  if (ScreenToLocal(*this, data.position, local)) ClickAt(local);
}

}  // namespace widgets
