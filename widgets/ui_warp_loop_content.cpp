#include "widgets/ui_warp_loop_content.h"

#include <tuple>
#include <vector>

#include "engine/time.h"

namespace widgets {

int UIWarpLoopContent::DataOf(int position) const {
  int r = position % m_count;
  return r < 0 ? r + m_count : r;
}

void UIWarpLoopContent::Init(int dataCount) {
  m_pool.Setup(transform());
  m_pool.ReleaseAll();
  m_count = dataCount > 0 ? dataCount : 0;
  m_selected = 0;
  m_moving = false;
  if (m_count > 0) MoveTo(0);
}

void UIWarpLoopContent::Clear() {
  m_pool.DestroyAll();
  m_count = 0;
  m_selected = 0;
  m_moving = false;
}

void UIWarpLoopContent::MoveTo(int position) {
  m_selected = position;
  const int shown = viewCount > 0 ? viewCount : 1;
  const int from = position - shown / 2;
  const int to = from + shown;
  m_pool.ReleaseUnless([&](int p) { return p >= from && p < to; });
  std::vector<std::tuple<engine::Handle<engine::GameObject>, int>> bound;
  for (int p = from; p < to; ++p) {
    if (m_pool.Bound(p)) continue;
    if (engine::GameObject* go = m_pool.Bind(p, 0)) bound.emplace_back(go, p);
  }
  for (auto& [go, p] : bound)
    if (onInitializeItem && go) onInitializeItem(go.get(), p, DataOf(p));
  if (onSelectIndex)
    if (engine::GameObject* go = m_pool.Bound(position))
      onSelectIndex(go, position, DataOf(position));
}

void UIWarpLoopContent::SelectIndex(int itemIndex, bool isJumpTo) {
  if (m_count <= 0) return;
  if (isJumpTo || moveDuration <= 0) {
    m_moving = false;
    MoveTo(itemIndex);
    return;
  }
  m_moving = true;
  m_target = itemIndex;
  m_moveClock = 0;
}

void UIWarpLoopContent::Update() {
  if (!m_moving) return;
  m_moveClock += static_cast<float>(engine::Time::deltaTime());
  if (m_moveClock < moveDuration) return;
  m_moving = false;
  MoveTo(m_target);
}

void UIWarpLoopContent::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIWarpLoopContent&>(source);
  viewCount = s.viewCount;
  moveDuration = s.moveDuration;
}

}  // namespace widgets
