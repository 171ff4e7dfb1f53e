#include "widgets/lists/loop_list_view.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace widgets {

bool LoopListView::InitListView(int itemTotalCount, ItemProvider provider,
                                const LoopListViewInitParam* initParam) {
  if (m_inited) {
    engine::Debug::LogError("LoopListView.InitListView method can be called only once.");
    return false;
  }
  m_scroll = engine::Handle<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
  if (!m_scroll || !m_scroll->content()) {
    engine::Debug::LogError("LoopListView: the list needs a scroll view with a content");
    return false;
  }
  LoopListViewInitParam p = initParam ? *initParam : LoopListViewInitParam{};
  if (p.mDistanceForRecycle0 <= p.mDistanceForNew0 ||
      p.mDistanceForRecycle1 <= p.mDistanceForNew1) {
    engine::Debug::LogError("LoopListView: a recycle distance must be above its creation distance");
    return false;
  }
  m_param = p;
  m_provider = std::move(provider);
  m_inited = true;
  SetListItemCount(itemTotalCount, true);
  return true;
}

float LoopListView::ItemSize(const std::string& name) const {
  for (const ItemPrefabConfData& d : mItemPrefabDataList)
    if (d.mItemPrefab && d.mItemPrefab->name() == name) {
      auto* rect = engine::RectTransform::Of(d.mItemPrefab->transform());
      return (rect ? rect->height() : 0) + d.mPadding;
    }
  return m_param.mItemDefaultWithPaddingSize;
}

// Every item is as tall as the first template (with its padding).
float LoopListView::Stride() const {
  if (mItemPrefabDataList.empty() || !mItemPrefabDataList.front().mItemPrefab)
    return m_param.mItemDefaultWithPaddingSize;
  const float s = ItemSize(mItemPrefabDataList.front().mItemPrefab->name());
  return s > 0 ? s : m_param.mItemDefaultWithPaddingSize;
}

void LoopListView::SetListItemCount(int itemCount, bool resetPos) {
  m_itemTotalCount = std::max(itemCount, 0);
  if (m_scroll)
    if (engine::RectTransform* c = m_scroll->content()) {
      c->sizeDelta.y = Stride() * static_cast<float>(m_itemTotalCount);
      if (resetPos) c->anchoredPosition.y = 0;
    }
  for (int i = static_cast<int>(m_shown.size()) - 1; i >= 0; --i)
    if (LoopListViewItem* item = m_shown[i].get(); item && item->ItemIndex >= m_itemTotalCount) {
      Recycle(item);
      m_shown.erase(m_shown.begin() + i);
    }
}

void LoopListView::ResetListView(bool resetPos) {
  for (auto& h : m_shown)
    if (LoopListViewItem* item = h.get()) Recycle(item);
  m_shown.clear();
  if (resetPos && m_scroll)
    if (engine::RectTransform* c = m_scroll->content()) c->anchoredPosition.y = 0;
}

void LoopListView::RefreshAllShownItem() {
  std::vector<int> indices;
  for (auto& h : m_shown)
    if (LoopListViewItem* item = h.get()) indices.push_back(item->ItemIndex);
  ResetListView(false);
  for (int index : indices) {
    if (!m_provider) break;
    if (LoopListViewItem* item = m_provider(this, index)) {
      item->ItemIndex = index;
      engine::SetUILocalPosition(item->transform(), {0, -Stride() * static_cast<float>(index), 0});
      m_shown.emplace_back(item);
    }
  }
}

void LoopListView::MovePanelToItemIndex(int itemIndex, float offset) {
  if (!m_scroll) return;
  engine::RectTransform* c = m_scroll->content();
  if (!c) return;
  itemIndex = std::clamp(itemIndex, 0, std::max(m_itemTotalCount - 1, 0));
  m_scroll->StopMovement();
  c->anchoredPosition.y = Stride() * static_cast<float>(itemIndex) - offset;
}

LoopListViewItem* LoopListView::NewListViewItem(const std::string& itemPrefabName) {
  auto& pool = m_pools[itemPrefabName];
  while (!pool.empty()) {
    LoopListViewItem* item = pool.back().get();
    pool.pop_back();
    if (!item) continue;
    item->gameObject()->SetActive(true);
    return item;
  }
  engine::GameObject* prefab = nullptr;
  for (const ItemPrefabConfData& d : mItemPrefabDataList)
    if (d.mItemPrefab && d.mItemPrefab->name() == itemPrefabName) prefab = d.mItemPrefab.get();
  engine::RectTransform* c = m_scroll ? m_scroll->content() : nullptr;
  if (!prefab || !c) return nullptr;
  engine::GameObject* go = engine::Object::Instantiate(prefab);
  go->transform()->SetParent(c->transform(), false);
  go->SetActive(true);
  auto* item = go->AddComponent<LoopListViewItem>();
  item->ItemId = m_nextItemId++;
  item->ItemPrefabName = itemPrefabName;
  return item;
}

void LoopListView::Recycle(LoopListViewItem* item) {
  item->gameObject()->SetActive(false);
  item->ItemIndex = -1;
  m_pools[item->ItemPrefabName].emplace_back(item);
}

LoopListViewItem* LoopListView::GetShownItemByIndex(int i) const {
  if (i < 0 || i >= static_cast<int>(m_shown.size())) return nullptr;
  return m_shown[i].get();
}

void LoopListView::UpdateAllShownItemSnapData() {
  if (!m_scroll) return;
  engine::RectTransform* c = m_scroll->content();
  engine::RectTransform* view = m_scroll->viewport();
  if (!c || !view) return;
  const float centre = c->anchoredPosition.y + view->height() * 0.5f;
  const float stride = Stride();
  for (auto& h : m_shown)
    if (LoopListViewItem* item = h.get())
      item->DistanceWithViewPortSnapCenter =
          (static_cast<float>(item->ItemIndex) + 0.5f) * stride - centre;
}

void LoopListView::UpdateShown() {
  engine::RectTransform* c = m_scroll->content();
  engine::RectTransform* view = m_scroll->viewport();
  if (!c || !view) return;
  const float top = c->anchoredPosition.y;
  const float bottom = top + view->height();
  const float stride = Stride();
  // Items past the recycle distances go back to their pools.
  for (int i = static_cast<int>(m_shown.size()) - 1; i >= 0; --i) {
    LoopListViewItem* item = m_shown[i].get();
    if (!item) {
      m_shown.erase(m_shown.begin() + i);
      continue;
    }
    const float itemTop = stride * static_cast<float>(item->ItemIndex);
    if (itemTop + stride < top - m_param.mDistanceForRecycle0 ||
        itemTop > bottom + m_param.mDistanceForRecycle1) {
      Recycle(item);
      m_shown.erase(m_shown.begin() + i);
    }
  }
  // Indices within the creation distances get items.
  const int first =
      std::max(0, static_cast<int>(std::floor((top - m_param.mDistanceForNew0) / stride)));
  const int last =
      std::min(m_itemTotalCount - 1,
               static_cast<int>(std::floor((bottom + m_param.mDistanceForNew1) / stride)));
  for (int index = first; index <= last && m_provider; ++index) {
    bool shown = false;
    for (auto& h : m_shown)
      if (h && h->ItemIndex == index) shown = true;
    if (shown) continue;
    LoopListViewItem* item = m_provider(this, index);
    if (!item) continue;
    item->ItemIndex = index;
    engine::SetUILocalPosition(item->transform(), {0, -stride * static_cast<float>(index), 0});
    m_shown.emplace_back(item);
  }
  std::sort(m_shown.begin(), m_shown.end(), [](const auto& a, const auto& b) {
    return (a ? a->ItemIndex : -1) < (b ? b->ItemIndex : -1);
  });
}

void LoopListView::UpdateSnap() {
  engine::RectTransform* c = m_scroll->content();
  engine::RectTransform* view = m_scroll->viewport();
  if (!c || !view || m_itemTotalCount <= 0) return;
  const float stride = Stride();
  const float centre = c->anchoredPosition.y + view->height() * 0.5f;
  const int nearest =
      std::clamp(static_cast<int>(std::floor(centre / stride)), 0, m_itemTotalCount - 1);
  if (nearest != m_curSnapNearestItemIndex) {
    m_curSnapNearestItemIndex = nearest;
    LoopListViewItem* item = nullptr;
    for (auto& h : m_shown)
      if (h && h->ItemIndex == nearest) item = h.get();
    if (mOnSnapNearestChanged) mOnSnapNearestChanged(this, item);
  }
  if (!mItemSnapEnable || m_scroll->dragging() ||
      std::fabs(m_scroll->velocity.y) >= m_param.mSnapVecThreshold)
    return;
  const float target = (static_cast<float>(nearest) + 0.5f) * stride - view->height() * 0.5f;
  const float gap = target - c->anchoredPosition.y;
  if (std::fabs(gap) < m_param.mSnapFinishThreshold) return;
  m_scroll->StopMovement();
  c->anchoredPosition.y += gap * m_param.mSmoothDumpRate;
}

void LoopListView::LateUpdate() {
  if (!m_inited || !m_scroll) return;
  UpdateShown();
  UpdateSnap();
}

}  // namespace widgets
