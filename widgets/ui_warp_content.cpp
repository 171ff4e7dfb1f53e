#include "widgets/ui_warp_content.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/transform.h"

namespace widgets {

int UIWarpContent::MaxFirst() const { return std::max(0, m_count - std::max(viewCount, 0)); }

void UIWarpContent::Init(int count, bool resetPos) {
  m_pool.Setup(transform());
  m_count = std::max(count, 0);
  if (resetPos) m_first = 0;
  Refresh(true);
}

void UIWarpContent::Refresh(bool rebindAll) {
  m_first = std::clamp(m_first, 0, MaxFirst());
  const int last = std::min(m_count, m_first + std::max(viewCount, 0));
  if (rebindAll)
    m_pool.ReleaseAll();
  else
    m_pool.ReleaseUnless([&](int row) { return row >= m_first && row < last; });
  // Bind first, tell afterwards: a callback may change the list.
  std::vector<std::pair<engine::Handle<engine::GameObject>, int>> bound;
  for (int row = m_first; row < last; ++row) {
    if (m_pool.Bound(row)) continue;
    engine::GameObject* go = m_pool.Bind(row, 0);
    if (!go) continue;
    engine::Transform* tf = go->transform();
    tf->set_localPosition(m_arrangement == 1 ? engine::Vector3{row * cellWidth, 0, 0}
                                             : engine::Vector3{0, -row * cellHeight, 0});
    bound.emplace_back(go, row);
  }
  for (auto& [go, row] : bound)
    if (onInitializeItem && go) onInitializeItem(go.get(), row);
}

void UIWarpContent::InsertItem(int itemIndex) {
  if (itemIndex < 0 || itemIndex > m_count) return;
  ++m_count;
  Refresh(true);
}

void UIWarpContent::RemoveItem(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= m_count) return;
  --m_count;
  Refresh(true);
}

void UIWarpContent::JumpToIndex(int itemIndex) {
  m_first = itemIndex;
  Refresh(false);
}

void UIWarpContent::JumpToPosByPercent(float perVal) {
  if (std::isnan(perVal)) return;
  m_first = static_cast<int>(std::lround(std::clamp(perVal, 0.0f, 1.0f) * MaxFirst()));
  Refresh(false);
}

void UIWarpContent::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIWarpContent&>(source);
  viewCount = s.viewCount;
  cellWidth = s.cellWidth;
  cellHeight = s.cellHeight;
  m_arrangement = s.m_arrangement;
}

}  // namespace widgets
