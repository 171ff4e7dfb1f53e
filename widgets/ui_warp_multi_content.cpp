#include "widgets/ui_warp_multi_content.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace widgets {

void UIWarpMultiContent::Init(const std::vector<int>& typeArray) {
  m_pool.Setup(transform());
  m_types = typeArray;
  m_first = 0;
  Refresh(true);
}

void UIWarpMultiContent::Clear() {
  m_pool.DestroyAll();
  m_types.clear();
  m_first = 0;
}

void UIWarpMultiContent::Refresh(bool rebindAll) {
  const int count = static_cast<int>(m_types.size());
  const int shown = std::max(viewCount, 0);
  m_first = std::clamp(m_first, 0, std::max(0, count - shown));
  const int last = std::min(count, m_first + shown);
  if (rebindAll)
    m_pool.ReleaseAll();
  else
    m_pool.ReleaseUnless([&](int row) { return row >= m_first && row < last; });
  std::vector<std::tuple<engine::Handle<engine::GameObject>, int, int>> bound;
  for (int row = m_first; row < last; ++row) {
    if (m_pool.Bound(row)) continue;
    if (engine::GameObject* go = m_pool.Bind(row, m_types[row]))
      bound.emplace_back(go, row, m_types[row]);
  }
  for (auto& [go, row, tpl] : bound)
    if (onInitializeItem && go) onInitializeItem(go.get(), row, tpl);
}

void UIWarpMultiContent::JumpToIndex_Bottom(int itemIndex, bool isJumpToLast,
                                            std::function<void()> callback) {
  const int count = static_cast<int>(m_types.size());
  const int bottom = isJumpToLast ? count - 1 : itemIndex;
  m_first = bottom - std::max(viewCount, 0) + 1;
  Refresh(false);
  if (callback) callback();
}

void UIWarpMultiContent::InsertItemBytemplateIdx(int itemIndex, int templateIdx) {
  if (itemIndex < 0 || itemIndex > static_cast<int>(m_types.size())) return;
  m_types.insert(m_types.begin() + itemIndex, templateIdx);
  Refresh(true);
}

void UIWarpMultiContent::RemoveItemBydataIndex(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(m_types.size())) return;
  m_types.erase(m_types.begin() + itemIndex);
  Refresh(true);
}

void UIWarpMultiContent::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIWarpMultiContent&>(source);
  viewCount = s.viewCount;
}

}  // namespace widgets
