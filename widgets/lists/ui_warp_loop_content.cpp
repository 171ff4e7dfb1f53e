#include "widgets/lists/ui_warp_loop_content.h"

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "widgets/lists/warp_list_support.h"

namespace widgets {

// --- UIWarpLoopContentItem ----------------------------------------------------------------------

engine::RectTransform* UIWarpLoopContentItem::rectTransform() const {
  return transform()->GetComponent<engine::RectTransform>();
}

void UIWarpLoopContentItem::set_Index(int index) {
  m_index = index;
  UIWarpLoopContent* owner = m_owner.get();
  if (engine::RectTransform* rect = rectTransform(); rect && owner) {
    const engine::Vector3 p = owner->getLocalPositionByIndex(index);
    rect->anchoredPosition = {p.x, p.y};
  }
  gameObject()->set_name(std::to_string(index));
  if (owner && owner->onInitializeItem && dataIndex >= 0)
    owner->onInitializeItem(gameObject(), m_index, dataIndex);
}

void UIWarpLoopContentItem::RefreshData() {
  UIWarpLoopContent* owner = m_owner.get();
  if (owner && owner->onInitializeItem && dataIndex >= 0)
    owner->onInitializeItem(gameObject(), m_index, dataIndex);
}

// --- UIWarpLoopContent --------------------------------------------------------------------------

void UIWarpLoopContent::Awake() {
  if (!m_contentPath.empty())
    if (engine::Transform* t = transform()->Find(m_contentPath))
      content = t->GetComponent<engine::RectTransform>();
  if (!m_templatePath.empty())
    if (engine::Transform* t = transform()->Find(m_templatePath))
      itemTemplate = t->GetComponent<engine::RectTransform>();
  m_scrollRect = GetComponent<engine::ScrollRect>();
  engine::ScrollRect* scroll = m_scrollRect.get();
  if (!scroll) {
    engine::Debug::LogError("UIWarpLoopContent must be placed on a ScrollRect: " +
                            gameObject()->name());
    return;
  }
  scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
  if (engine::RectTransform* c = content.get()) {
    c->anchorMin = c->anchorMax = {0.5f, 0.5f};
    c->anchoredPosition = {0, 0};
  }
  m_listItem.clear();
  m_unUseItem.clear();
  if (engine::RectTransform* t = itemTemplate.get()) t->gameObject()->SetActive(false);
  auto* own = GetComponent<engine::RectTransform>();
  const engine::Vector2 viewSize = own ? own->size() : engine::Vector2{};
  const engine::RectTransform* tmpl = itemTemplate.get();
  if (vertical()) {
    scroll->horizontal = false;
    scroll->vertical = true;
    m_scrollRectSize = std::fabs(viewSize.y);
    m_templateSize = tmpl ? tmpl->sizeDelta.y : 0;
  } else {
    scroll->horizontal = true;
    scroll->vertical = false;
    m_scrollRectSize = std::fabs(viewSize.x);
    m_templateSize = tmpl ? tmpl->sizeDelta.x : 0;
  }
}

void UIWarpLoopContent::OnDestroy() {
  m_scrollRect = nullptr;
  content = nullptr;
  itemTemplate = nullptr;
  onInitializeItem = nullptr;
  m_listItem.clear();
  m_unUseItem.clear();
}

int UIWarpLoopContent::DataIndexOf(int itemIndex) const {
  const int r = itemIndex % m_dataCount;
  return r < 0 ? r + m_dataCount : r;
}

void UIWarpLoopContent::Init(int count) {
  engine::ScrollRect* scroll = m_scrollRect.get();
  engine::RectTransform* c = content.get();
  engine::RectTransform* tmpl = itemTemplate.get();
  if (!scroll || !c || !tmpl) {
    engine::Debug::LogError(SetupErrorHead(this) + PartText(scroll, "ScrollRect") + " _" +
                            PartText(c, "RectTransform") + "_" + std::to_string(count));
    return;
  }
  if (count < 1) return;
  const float fcount = static_cast<float>(count);
  if (m_templateSize * fcount < m_scrollRectSize) {
    const float s = (m_scrollRectSize - m_templateSize * fcount) / fcount;
    m_cellSpace = s >= defaultCellSpace ? std::fmin(s, m_scrollRectSize) : defaultCellSpace;
  } else {
    m_cellSpace = defaultCellSpace;
  }
  const float length = m_scrollRectSize + step() * (fcount - 1);
  if (isEndless) {
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    c->anchorMin = c->anchorMax = {0.5f, 0.5f};
    c->anchoredPosition = {0, 0};
  } else {
    scroll->movementType = engine::ScrollRect::MovementType::Elastic;
    c->anchoredPosition = {0, 0};
    auto* parent = c->transform()->parent();
    auto* parentRect = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
    const engine::Vector2 parentSize = parentRect ? parentRect->size() : engine::Vector2{};
    if (vertical()) {
      c->anchorMin = c->anchorMax = {0.5f, 1};
      c->sizeDelta.y = length - parentSize.y * (c->anchorMax.y - c->anchorMin.y);
      tmpl->anchorMin = tmpl->anchorMax = {0.5f, 1};
    } else {
      c->anchorMin = c->anchorMax = {0, 0.5f};
      c->sizeDelta.x = length - parentSize.x * (c->anchorMax.x - c->anchorMin.x);
      tmpl->anchorMin = tmpl->anchorMax = {0, 0.5f};
    }
  }
  if (count != m_dataCount) {
    m_dataCount = count;
    c->anchoredPosition = {0, 0};
  }
  scroll->onValueChanged.RemoveAllListeners();
  engine::Handle<UIWarpLoopContent> self(this);
  scroll->onValueChanged.AddListener([self](engine::Vector2 position) {
    if (UIWarpLoopContent* list = self.get()) list->onValueChanged(position);
  });
  setUpdateRectItem(true);
  if (m_curDataIndex == -1) SetCenter(0, true);
}

int UIWarpLoopContent::GetCurStartIndex() const {
  const engine::RectTransform* c = content.get();
  if (!c || step() <= 0) return 0;
  const engine::Vector2 a = c->anchoredPosition;
  if (arrangement == Arrangement::Vertical)
    return static_cast<int>(std::floor((a.y - m_scrollRectSize / 2) / step() + 0.5f));
  if (arrangement == Arrangement::Horizontal)
    return static_cast<int>(std::floor(0.5f - (a.x + m_scrollRectSize / 2) / step()));
  return 0;
}

int UIWarpLoopContent::GetEndIndex(int startIndex) const {
  if (step() <= 0) return startIndex;
  return startIndex + static_cast<int>(std::ceil(m_scrollRectSize / step())) + 1;
}

int UIWarpLoopContent::GetCenterIndex() const {
  const engine::RectTransform* c = content.get();
  int index = 0;
  if (c && step() > 0) {
    const engine::Vector2 a = c->anchoredPosition;
    if (arrangement == Arrangement::Vertical)
      index = static_cast<int>(std::floor(a.y / step() + 0.5f));
    else if (arrangement == Arrangement::Horizontal)
      index = static_cast<int>(std::floor(0.5f - a.x / step()));
  }
  if (!isEndless) {
    if (index > m_dataCount - 1) index = m_dataCount - 1;
    if (index < 0) index = 0;
  }
  return index;
}

engine::Vector3 UIWarpLoopContent::getLocalPositionByIndex(int index) const {
  const float at = step() * static_cast<float>(index);
  if (arrangement == Arrangement::Horizontal)
    return isEndless ? engine::Vector3{at, 0, 0} : engine::Vector3{m_scrollRectSize / 2 + at, 0, 0};
  if (arrangement == Arrangement::Vertical)
    return isEndless ? engine::Vector3{0, -at, 0}
                     : engine::Vector3{0, -m_scrollRectSize / 2 - at, 0};
  return {};
}

UIWarpLoopContentItem* UIWarpLoopContent::GetMatchItem(int index) const {
  for (const auto& h : m_listItem)
    if (UIWarpLoopContentItem* item = h.get(); item && item->Index() == index) return item;
  return nullptr;
}

void UIWarpLoopContent::setUpdateRectItem(bool isNeedRefreshData) {
  engine::RectTransform* c = content.get();
  if (!c) return;
  const int start = GetCurStartIndex();
  const int end = GetEndIndex(start);
  for (int i = static_cast<int>(m_listItem.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(m_listItem.size())) continue;
    UIWarpLoopContentItem* item = m_listItem[static_cast<std::size_t>(i)].get();
    if (item && (item->Index() < start || item->Index() >= end)) EnqueueItem(item);
  }
  // With no elements there is nothing to show, endless or not.
  if (m_dataCount > 0) {
    for (int i = start; i < end; ++i) {
      if (!isEndless && (i < 0 || i >= m_dataCount)) continue;
      if (UIWarpLoopContentItem* item = GetMatchItem(i)) {
        if (isNeedRefreshData) item->RefreshData();
      } else {
        DequeueItem(i);
      }
    }
  }
  OnSelected(GetMatchItem(GetCenterIndex()));
  if (!m_isOnDrag && !m_tweener && (c = content.get())) {
    const engine::Vector2 now = c->anchoredPosition;
    const float dx = now.x - m_curContentPos.x;
    const float dy = now.y - m_curContentPos.y;
    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    const double dt = engine::Time::deltaTime();
    const double speed = distance == 0 ? 0
                         : dt > 0      ? distance / dt
                                       : std::numeric_limits<double>::infinity();
    if (speed < 100) {
      if (engine::ScrollRect* scroll = m_scrollRect.get()) scroll->StopMovement();
      SetCenter(GetCenterIndex(), false);
    }
  }
  if ((c = content.get())) m_curContentPos = c->anchoredPosition;
}

UIWarpLoopContentItem* UIWarpLoopContent::DequeueItem(int itemIdx) {
  UIWarpLoopContentItem* item = nullptr;
  while (!item && !m_unUseItem.empty()) {
    item = m_unUseItem.front().get();
    m_unUseItem.pop_front();
  }
  if (!item) {
    engine::GameObject* go =
        AddListChild("UIWarpLoopContent", itemTemplate ? itemTemplate->gameObject() : nullptr,
                     content ? content->transform() : nullptr);
    if (!go) return nullptr;
    item = go->AddComponent<UIWarpLoopContentItem>();
  }
  item->gameObject()->SetActive(true);
  item->set_WarpContent(this);
  item->dataIndex = DataIndexOf(itemIdx);
  engine::Handle<UIWarpLoopContentItem> handle(item);
  item->set_Index(itemIdx);
  if (handle) m_listItem.push_back(handle);
  return handle.get();
}

void UIWarpLoopContent::EnqueueItem(UIWarpLoopContentItem* item) {
  for (auto it = m_listItem.begin(); it != m_listItem.end(); ++it)
    if (it->get() == item) {
      m_listItem.erase(it);
      break;
    }
  item->dataIndex = -1;
  item->set_Index(-1);
  item->gameObject()->SetActive(false);
  m_unUseItem.emplace_back(item);
}

void UIWarpLoopContent::OnSelected(UIWarpLoopContentItem* item) {
  if (!item) return;
  if (item == m_curItem.get() && item->dataIndex == m_curDataIndex) return;
  m_curItem = item;
  m_curDataIndex = item->dataIndex;
  if (onSelectIndex) onSelectIndex(item->gameObject(), item->Index(), item->dataIndex);
}

void UIWarpLoopContent::SetCenter(int centerIdx, bool isJumpTo) {
  KillTweener();
  engine::RectTransform* c = content.get();
  if (!c) return;
  const float duration = isJumpTo ? 0.001f : moveDuration;
  const engine::Vector3 local = c->localPosition();
  const float offset = step() * static_cast<float>(centerIdx);
  if (vertical())
    m_tweener = TweenLocalOnAxis(c, 1, (local.y - c->anchoredPosition.y) + offset, duration);
  else
    m_tweener = TweenLocalOnAxis(c, 0, (local.x - c->anchoredPosition.x) - offset, duration);
  std::weak_ptr<engine::Tween> mine = m_tweener;
  engine::Handle<UIWarpLoopContent> self(this);
  m_tweener->onComplete = [self, mine] {
    UIWarpLoopContent* list = self.get();
    if (list && list->m_tweener && list->m_tweener == mine.lock()) list->KillTweener();
  };
}

void UIWarpLoopContent::SelectIndex(int itemIndex, bool isJumpTo) {
  SetCenter(itemIndex, isJumpTo);
}

void UIWarpLoopContent::KillTweener() {
  if (!m_tweener) return;
  setUpdateRectItem(false);
  if (m_tweener) m_tweener->Kill();
  m_tweener = nullptr;
}

void UIWarpLoopContent::OnBeginDrag(const engine::PointerEventData&) {
  m_isOnDrag = true;
  KillTweener();
}

void UIWarpLoopContent::OnDrag(const engine::PointerEventData&) { m_isOnDrag = true; }

void UIWarpLoopContent::OnEndDrag(const engine::PointerEventData& data) {
  m_isOnDrag = false;
  const float length = std::sqrt(data.delta.x * data.delta.x + data.delta.y * data.delta.y);
  if (length < 0.01f) setUpdateRectItem(false);
}

void UIWarpLoopContent::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  switch (kind) {
    case engine::PointerEvent::BeginDrag:
      return OnBeginDrag(data);
    case engine::PointerEvent::Drag:
      return OnDrag(data);
    case engine::PointerEvent::EndDrag:
      return OnEndDrag(data);
    default:
      return;
  }
}

void UIWarpLoopContent::onValueChanged(engine::Vector2) { setUpdateRectItem(false); }

void UIWarpLoopContent::Clear() {
  if (engine::RectTransform* c = content.get()) c->anchoredPosition = {0, 0};
  for (int i = static_cast<int>(m_listItem.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(m_listItem.size())) continue;
    if (UIWarpLoopContentItem* item = m_listItem[static_cast<std::size_t>(i)].get())
      EnqueueItem(item);
  }
  m_listItem.clear();
  m_curItem = nullptr;
  m_curDataIndex = -1;
}

void UIWarpLoopContent::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("arrangement"); it != d.end() && it->is_number_integer())
    arrangement = static_cast<Arrangement>(it->get<int>());
  if (auto it = d.find("defaultCellSpace"); it != d.end() && it->is_number())
    defaultCellSpace = it->get<float>();
  if (auto it = d.find("isEndless"); it != d.end() && it->is_boolean()) isEndless = it->get<bool>();
  if (auto it = d.find("moveDuration"); it != d.end() && it->is_number())
    moveDuration = it->get<float>();
  if (auto it = d.find("content"); it != d.end() && it->is_string())
    m_contentPath = it->get<std::string>();
  if (auto it = d.find("itemTemplate"); it != d.end() && it->is_string())
    m_templatePath = it->get<std::string>();
}

void UIWarpLoopContent::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIWarpLoopContent&>(source);
  arrangement = s.arrangement;
  defaultCellSpace = s.defaultCellSpace;
  isEndless = s.isEndless;
  moveDuration = s.moveDuration;
  content = map.Map(s.content);
  itemTemplate = map.Map(s.itemTemplate);
  m_contentPath = s.m_contentPath;
  m_templatePath = s.m_templatePath;
}

}  // namespace widgets
