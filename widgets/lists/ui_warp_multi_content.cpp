#include "widgets/lists/ui_warp_multi_content.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "widgets/lists/warp_list_support.h"

namespace widgets {

// --- UIWarpMultiContentItem ---------------------------------------------------------------------

void UIWarpMultiContentItem::set_Index(int index) {
  m_index = index;
  UIWarpMultiContent* owner = m_owner.get();
  if (auto* rect = transform()->GetComponent<engine::RectTransform>(); rect && owner)
    SetLocalPosition(rect, owner->getLocalPositionByIndex(index));
  gameObject()->set_name(index < 10 ? "0" + std::to_string(index) : std::to_string(index));
  if (owner && owner->onInitializeItem && m_index >= 0)
    owner->onInitializeItem(gameObject(), m_index, m_typeIdx);
}

void UIWarpMultiContentItem::RefreshData() {
  UIWarpMultiContent* owner = m_owner.get();
  if (owner && owner->onInitializeItem && m_index >= 0)
    owner->onInitializeItem(gameObject(), m_index, m_typeIdx);
}

// --- UIWarpMultiContent -------------------------------------------------------------------------

void UIWarpMultiContent::Awake() {
  if (!m_scrollPath.empty())
    if (engine::Transform* t = transform()->Find(m_scrollPath))
      scrollRect = t->GetComponent<engine::ScrollRect>();
  if (!m_contentPath.empty())
    if (engine::Transform* t = transform()->Find(m_contentPath))
      content = t->GetComponent<engine::RectTransform>();
  for (const std::string& path : m_templatePaths) {
    engine::Transform* t = transform()->Find(path);
    itemTemplates.emplace_back(t ? t->GetComponent<engine::RectTransform>() : nullptr);
  }
  m_listItem.clear();
  m_unUseItem.clear();
  for (const auto& t : itemTemplates)
    if (engine::RectTransform* r = t.get()) r->gameObject()->SetActive(false);
}

void UIWarpMultiContent::Start() {
  engine::ScrollRect* scroll = scrollRect.get();
  auto* view = scroll ? scroll->GetComponent<engine::RectTransform>() : nullptr;
  if (view) {
    const engine::Vector2 size = view->size();
    m_scrollRectSize = std::fabs(arrangement == Arrangement::Vertical ? size.y : size.x);
  }
  if (engine::RectTransform* c = content.get()) m_lastPos = c->anchoredPosition;
}

void UIWarpMultiContent::OnDestroy() {
  scrollRect = nullptr;
  content = nullptr;
  itemTemplates.clear();
  onInitializeItem = nullptr;
  m_listItem.clear();
  m_unUseItem.clear();
}

bool UIWarpMultiContent::HasTemplate(int templateIdx) const {
  return templateIdx >= 0 && templateIdx < static_cast<int>(itemTemplates.size());
}

bool UIWarpMultiContent::CheckTemplate(int templateIdx) const {
  if (HasTemplate(templateIdx)) return true;
  engine::Debug::LogError("Wrong template index ! templateIdx: " + std::to_string(templateIdx));
  return false;
}

float UIWarpMultiContent::TemplateSize(int templateIdx) const {
  if (!HasTemplate(templateIdx)) return 0;
  const engine::RectTransform* t = itemTemplates[static_cast<std::size_t>(templateIdx)].get();
  if (!t) return 0;
  return arrangement == Arrangement::Vertical ? t->sizeDelta.y : t->sizeDelta.x;
}

engine::Vector2 UIWarpMultiContent::ScrollViewSizeDelta() const {
  engine::ScrollRect* scroll = scrollRect.get();
  auto* view = scroll ? scroll->GetComponent<engine::RectTransform>() : nullptr;
  return view ? view->sizeDelta : engine::Vector2{};
}

int UIWarpMultiContent::parkedCount(int templateIdx) const {
  auto it = m_unUseItem.find(templateIdx);
  return it == m_unUseItem.end() ? 0 : static_cast<int>(it->second.size());
}

void UIWarpMultiContent::Init(const std::vector<int>& templateIdxArray) {
  engine::ScrollRect* scroll = scrollRect.get();
  engine::RectTransform* c = content.get();
  if (!scroll || !c || itemTemplates.empty()) {
    engine::Debug::LogError(SetupErrorHead(this) + PartText(scroll, "ScrollRect") + " _" +
                            PartText(c, "RectTransform") + "_" +
                            std::to_string(itemTemplates.size()));
    return;
  }
  m_lastPos = c->anchoredPosition;
  if (templateIdxArray.empty()) return;
  setDataCount(templateIdxArray);
  scroll->onValueChanged.RemoveAllListeners();
  engine::Handle<UIWarpMultiContent> self(this);
  scroll->onValueChanged.AddListener([self](engine::Vector2 position) {
    if (UIWarpMultiContent* list = self.get()) list->onValueChanged(position);
  });
  setUpdateRectItem(true);
}

void UIWarpMultiContent::setDataCount(const std::vector<int>& array) {
  if (!m_dataTemplateList.empty() && m_dataTemplateList == array) return;
  m_dataTemplateList = array;
  setUpdateContentSize();
}

void UIWarpMultiContent::setUpdateContentSize() {
  engine::RectTransform* c = content.get();
  if (!c) return;
  float sum = 0;
  for (std::size_t i = 0; i < m_dataTemplateList.size(); ++i) {
    const int t = m_dataTemplateList[i];
    if (!HasTemplate(t)) continue;
    sum += TemplateSize(t) + (i > 0 ? cellSpace : 0.0f);
  }
  const engine::Vector2 view = ScrollViewSizeDelta();
  if (arrangement == Arrangement::Vertical) {
    c->sizeDelta = {c->sizeDelta.x, sum};
    c->anchoredPosition = {m_lastPos.x, std::min(m_lastPos.y, std::max(sum - view.y, 0.0f))};
  } else if (arrangement == Arrangement::Horizontal) {
    c->sizeDelta = {sum, c->sizeDelta.y};
    c->anchoredPosition = {std::max(m_lastPos.x, view.x - sum), m_lastPos.y};
  }
}

int UIWarpMultiContent::getCurScrollPerLineIndex() const {
  const engine::RectTransform* c = content.get();
  if (!c) return 0;
  float a;
  if (arrangement == Arrangement::Vertical) {
    if (c->anchoredPosition.y < 0) return 0;
    a = c->anchoredPosition.y;
  } else if (arrangement == Arrangement::Horizontal) {
    a = std::fabs(c->anchoredPosition.x);
  } else {
    return 0;
  }
  const int count = static_cast<int>(m_dataTemplateList.size());
  for (int i = 0; i < count; ++i) {
    const int t = m_dataTemplateList[static_cast<std::size_t>(i)];
    if (!HasTemplate(t)) continue;
    a -= TemplateSize(t) + cellSpace;
    if (a <= 0) return i;
  }
  return count - 1;
}

int UIWarpMultiContent::GetEndDataIndex(int startDataIndex) const {
  const int count = static_cast<int>(m_dataTemplateList.size());
  float sum = 0;
  for (int i = startDataIndex + 1; i < count; ++i) {
    const int t = m_dataTemplateList[static_cast<std::size_t>(i)];
    if (CheckTemplate(t)) sum += TemplateSize(t);
    if (sum > m_scrollRectSize) return i + 1;
  }
  return count;
}

engine::Vector3 UIWarpMultiContent::getLocalPositionByIndex(int index) const {
  if (index <= 0) return {};
  float s = 0;
  const int count = static_cast<int>(m_dataTemplateList.size());
  for (int i = 0; i < index && i < count; ++i) {
    const int t = m_dataTemplateList[static_cast<std::size_t>(i)];
    if (CheckTemplate(t)) s += TemplateSize(t) + cellSpace;
  }
  if (arrangement == Arrangement::Vertical) return {0, -s, 0};
  if (arrangement == Arrangement::Horizontal) return {s, 0, 0};
  return {};
}

UIWarpMultiContentItem* UIWarpMultiContent::GetMatchItem(int dataIndex) const {
  for (const auto& h : m_listItem)
    if (UIWarpMultiContentItem* item = h.get(); item && item->Index() == dataIndex) return item;
  return nullptr;
}

void UIWarpMultiContent::setUpdateRectItem(bool isNeedRefreshData) {
  const int first = getCurScrollPerLineIndex();
  if (first < 0) return;
  if (first == m_curScrollPerLineIndex && !isNeedRefreshData) return;
  m_curScrollPerLineIndex = first;
  const int end = GetEndDataIndex(first);
  for (int i = static_cast<int>(m_listItem.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(m_listItem.size())) continue;
    UIWarpMultiContentItem* item = m_listItem[static_cast<std::size_t>(i)].get();
    if (item && (item->Index() < first || item->Index() >= end)) EnqueueItem(item);
  }
  const int count = static_cast<int>(m_dataTemplateList.size());
  for (int i = first; i < end && i < count; ++i) {
    const int t = m_dataTemplateList[static_cast<std::size_t>(i)];
    UIWarpMultiContentItem* item = GetMatchItem(i);
    if (item && item->TypeIdx() != t) {
      EnqueueItem(item);
      item = nullptr;
    }
    if (!item)
      CreateItem(i);
    else if (isNeedRefreshData)
      item->RefreshData();
  }
}

UIWarpMultiContentItem* UIWarpMultiContent::CreateItem(int dataIndex) {
  return DequeueItem(m_dataTemplateList[static_cast<std::size_t>(dataIndex)], dataIndex);
}

UIWarpMultiContentItem* UIWarpMultiContent::NewItem(int templateIdx) {
  engine::RectTransform* t = itemTemplates[static_cast<std::size_t>(templateIdx)].get();
  engine::GameObject* go = AddListChild("UIWarpMultiContent", t ? t->gameObject() : nullptr,
                                        content ? content->transform() : nullptr);
  return go ? go->AddComponent<UIWarpMultiContentItem>() : nullptr;
}

UIWarpMultiContentItem* UIWarpMultiContent::DequeueItem(int templateIdx, int dataIndex) {
  if (!CheckTemplate(templateIdx)) return nullptr;
  UIWarpMultiContentItem* item = nullptr;
  auto& queue = m_unUseItem[templateIdx];
  while (!item && !queue.empty()) {
    item = queue.front().get();
    queue.pop_front();
  }
  if (!item) item = NewItem(templateIdx);
  if (!item) return nullptr;
  item->gameObject()->SetActive(true);
  item->set_WarpContent(this);
  item->set_TypeIdx(templateIdx);
  engine::Handle<UIWarpMultiContentItem> handle(item);
  item->set_Index(dataIndex);
  if (handle) m_listItem.push_back(handle);
  return handle.get();
}

void UIWarpMultiContent::EnqueueItem(UIWarpMultiContentItem* item) {
  for (auto it = m_listItem.begin(); it != m_listItem.end(); ++it)
    if (it->get() == item) {
      m_listItem.erase(it);
      break;
    }
  item->set_Index(-1);
  item->gameObject()->SetActive(false);
  m_unUseItem[item->TypeIdx()].emplace_back(item);
}

void UIWarpMultiContent::onValueChanged(engine::Vector2 position) {
  if (arrangement == Arrangement::Vertical) {
    if (std::fabs(m_prePos.y - position.y) >= 0.001f) m_CloseScrollBarCounter = 0.5f;
  } else if (arrangement == Arrangement::Horizontal) {
    if (std::fabs(m_prePos.x - position.x) >= 0.001f) m_CloseScrollBarCounter = 0.5f;
  }
  m_prePos = position;
  setUpdateRectItem(false);
}

void UIWarpMultiContent::FindScrollBarGroups() {
  engine::ScrollRect* scroll = scrollRect.get();
  if (!scroll) return;
  if (!m_verticalCanvasGroup)
    if (engine::GameObject* bar = scroll->verticalScrollbar.get())
      m_verticalCanvasGroup = bar->GetComponent<engine::CanvasGroup>();
  if (!m_horizontalCanvasGroup)
    if (engine::GameObject* bar = scroll->horizontalScrollbar.get())
      m_horizontalCanvasGroup = bar->GetComponent<engine::CanvasGroup>();
}

void UIWarpMultiContent::OnEnable() {
  if (!HideScrollBarStatic) return;
  FindScrollBarGroups();
  for (auto* group : {m_verticalCanvasGroup.get(), m_horizontalCanvasGroup.get()})
    if (group) group->alpha = 0;
}

void UIWarpMultiContent::Update() {
  if (!HideScrollBarStatic) return;
  if (m_CloseScrollBarCounter >= 0)
    m_CloseScrollBarCounter -= static_cast<float>(engine::Time::deltaTime());
  FindScrollBarGroups();
  for (auto* group : {m_verticalCanvasGroup.get(), m_horizontalCanvasGroup.get()})
    if (group) group->alpha = m_CloseScrollBarCounter > 0 ? 1.0f : 0.0f;
}

void UIWarpMultiContent::Clear() {
  if (engine::RectTransform* c = content.get()) {
    if (arrangement != Arrangement::Horizontal)
      c->anchoredPosition.y = 0;
    else
      c->anchoredPosition.x = 0;
    m_lastPos = c->anchoredPosition;
  }
  for (int i = static_cast<int>(m_listItem.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(m_listItem.size())) continue;
    if (UIWarpMultiContentItem* item = m_listItem[static_cast<std::size_t>(i)].get())
      EnqueueItem(item);
  }
  m_listItem.clear();
}

void UIWarpMultiContent::JumpToIndex_Bottom(int index, bool isJumpToLast,
                                            std::function<void()> luafunc) {
  m_LuaJumpToLastCompleteFun = isJumpToLast ? std::move(luafunc) : nullptr;
  engine::RectTransform* c = content.get();
  if (!c) return;
  float sum = 0;
  const int count = static_cast<int>(m_dataTemplateList.size());
  for (int i = 0; i <= index && i < count; ++i) {
    const int t = m_dataTemplateList[static_cast<std::size_t>(i)];
    if (!HasTemplate(t)) continue;
    sum += TemplateSize(t) + (i > 0 ? cellSpace : 0.0f);
  }
  const engine::Vector2 view = ScrollViewSizeDelta();
  std::shared_ptr<engine::Tween> tween;
  if (arrangement == Arrangement::Vertical)
    tween = TweenLocalOnAxis(c, 1, std::max(sum - view.y, m_lastPos.y), 0.05f);
  else if (arrangement == Arrangement::Horizontal)
    tween = TweenLocalOnAxis(c, 0, std::min(view.x - sum, m_lastPos.x), 0.05f);
  else
    return;
  if (isJumpToLast) {
    engine::Handle<UIWarpMultiContent> self(this);
    tween->onComplete = [self] {
      if (UIWarpMultiContent* list = self.get()) list->JumpToLastComplete();
    };
  }
}

void UIWarpMultiContent::JumpToLastComplete() {
  setUpdateRectItem(true);
  if (m_LuaJumpToLastCompleteFun) m_LuaJumpToLastCompleteFun();
}

void UIWarpMultiContent::InsertItemBytemplateIdx(int dataIndex, int templateIdx) {
  if (!CheckTemplate(templateIdx)) return;
  UIWarpMultiContentItem* item = NewItem(templateIdx);
  if (!item) return;
  item->gameObject()->SetActive(true);
  item->set_WarpContent(this);
  item->set_TypeIdx(templateIdx);
  engine::Handle<UIWarpMultiContentItem> handle(item);
  item->set_Index(dataIndex);
  if (!handle) return;
  m_listItem.push_back(handle);
  const int last = static_cast<int>(m_listItem.size()) - 2;
  for (int i = std::max(dataIndex, 0); i <= last; ++i)
    if (UIWarpMultiContentItem* moved = m_listItem[static_cast<std::size_t>(i)].get())
      if (auto* rect = moved->transform()->GetComponent<engine::RectTransform>())
        SetLocalOnAxis(rect, 1, rect->localPosition().y - 300);
}

void UIWarpMultiContent::RemoveItemBydataIndex(int dataIndex) {
  const int last = static_cast<int>(m_listItem.size()) - 2;
  for (int i = std::max(dataIndex, 0); i <= last; ++i)
    if (UIWarpMultiContentItem* moved = m_listItem[static_cast<std::size_t>(i)].get())
      if (auto* rect = moved->transform()->GetComponent<engine::RectTransform>())
        SetLocalOnAxis(rect, 1, rect->localPosition().y + 300);
  for (auto it = m_listItem.begin(); it != m_listItem.end();) {
    UIWarpMultiContentItem* item = it->get();
    if (item && item->TypeIdx() == 1) {
      engine::Object::Destroy(item->gameObject());
      it = m_listItem.erase(it);
    } else {
      ++it;
    }
  }
}

void UIWarpMultiContent::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("arrangement"); it != d.end() && it->is_number_integer())
    arrangement = static_cast<Arrangement>(it->get<int>());
  if (auto it = d.find("cellSpace"); it != d.end() && it->is_number()) cellSpace = it->get<float>();
  if (auto it = d.find("HideScrollBarStatic"); it != d.end() && it->is_boolean())
    HideScrollBarStatic = it->get<bool>();
  if (auto it = d.find("scrollRect"); it != d.end() && it->is_string())
    m_scrollPath = it->get<std::string>();
  if (auto it = d.find("content"); it != d.end() && it->is_string())
    m_contentPath = it->get<std::string>();
  if (auto it = d.find("itemTemplates"); it != d.end() && it->is_array())
    for (const auto& p : *it)
      if (p.is_string()) m_templatePaths.push_back(p.get<std::string>());
}

void UIWarpMultiContent::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIWarpMultiContent&>(source);
  arrangement = s.arrangement;
  cellSpace = s.cellSpace;
  HideScrollBarStatic = s.HideScrollBarStatic;
  scrollRect = map.Map(s.scrollRect);
  content = map.Map(s.content);
  itemTemplates.clear();
  for (const auto& t : s.itemTemplates) itemTemplates.push_back(map.Map(t));
  m_scrollPath = s.m_scrollPath;
  m_contentPath = s.m_contentPath;
  m_templatePaths = s.m_templatePaths;
}

}  // namespace widgets
