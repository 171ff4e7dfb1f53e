#include "widgets/lists/item_panel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "widgets/lists/warp_list_support.h"

namespace widgets {
namespace {

void Place(ObjectCache* item, float y) {
  if (auto* rect = item->transform()->GetComponent<engine::RectTransform>())
    SetLocalPosition(rect, {0, y, 1});
  else
    item->transform()->set_localPosition({0, y, 1});
}

}  // namespace

void ItemPanel::Awake() {
  if (!m_templatePath.empty())
    if (engine::Transform* t = transform()->Find(m_templatePath)) template_ = t->gameObject();
  if (!IsPage) return;
  m_mTrans = GetComponent<engine::RectTransform>();
  if (!itpScr) {
    if (engine::Transform* parent = transform()->parent()) {
      auto* scroll = parent->GetComponent<engine::ScrollRect>();
      itpScr = scroll ? scroll : parent->gameObject()->AddComponent<engine::ScrollRect>();
    }
  }
  engine::ScrollRect* scroll = itpScr.get();
  if (!scroll) return;
  engine::Handle<ItemPanel> self(this);
  const bool loop = IsLoop;
  scroll->onValueChanged.AddListener([self, loop](engine::Vector2 p) {
    ItemPanel* panel = self.get();
    if (!panel) return;
    if (loop)
      panel->scrollValueChangedLoop(p);
    else
      panel->scrollValueChanged(p);
  });
  engine::Handle<engine::ScrollRect> view(scroll);
  auto viewSize = [view] {
    auto* rect = view ? view->GetComponent<engine::RectTransform>() : nullptr;
    return rect ? rect->sizeDelta : engine::Vector2{};
  };
  auto anchored = [self] {
    auto* rect = self ? self->GetComponent<engine::RectTransform>() : nullptr;
    return rect ? rect->anchoredPosition : engine::Vector2{};
  };
  if (scroll->vertical) {
    IsToTop = [self, viewSize, anchored] {
      return self->cellValue * static_cast<float>(-self->m_curLastIdx) + anchored().y <
             -viewSize().y - self->cellValue;
    };
    IsToBottom = [view] { return view && view->normalizedPosition().y <= 0; };
  } else {
    IsToTop = [self, viewSize, anchored] {
      return self->cellValue * static_cast<float>(self->m_curLastIdx) - anchored().x <
             viewSize().x + self->cellValue;
    };
    IsToBottom = [view] { return view && view->normalizedPosition().x >= 1; };
  }
}

engine::GameObject* ItemPanel::ItemSource(const std::string& key) {
  if (m_preloadItemObj && key == m_curTemplatePath) return m_preloadItemObj.get();
  m_curTemplatePath = key;
  engine::GameObject* tmpl = template_.get();
  if (!tmpl) return nullptr;
  engine::GameObject* source = engine::Object::Instantiate(tmpl);
  tmpl->SetActive(false);
  m_preloadItemObj = source;
  return source;
}

void ItemPanel::ReturnAll() {
  ObjectCachePool* pool = ObjectCachePool::instance();
  for (auto& h : itemList)
    if (ObjectCache* item = h.get(); item && pool) pool->OcpStore(item);
  itemList.clear();
}

void ItemPanel::Refresh(ObjectCache* item, const ItemData& data, int index) {
  if (auto* panelItem = dynamic_cast<IPanelItem*>(item)) panelItem->ItemRefresh(data, index);
}

ObjectCache* ItemPanel::Show(const ItemData& data, int index, bool append) {
  ObjectCachePool* pool = ObjectCachePool::instance();
  engine::GameObject* source = m_preloadItemObj.get();
  if (!pool || !source) return nullptr;
  ObjectCache* item = pool->OcpNew(source->name(), source, transform(), {});
  if (!item) return nullptr;
  item->gameObject()->set_name(std::string(itemSlotName) + std::to_string(index));
  item->gameObject()->SetActive(true);
  if (append)
    itemList.emplace_back(item);
  else
    itemList.insert(itemList.begin(), engine::Handle<ObjectCache>(item));
  Refresh(item, data, index);
  return item;
}

void ItemPanel::ItpRefreshItem(const std::vector<ItemData>& itemDatas,
                               const std::string& loadTemplateKey, std::function<void()> overMethod,
                               int selectIdx) {
  m_isInit = false;
  m_mTrans = GetComponent<engine::RectTransform>();
  m_curLastIdx = -1;
  ReturnAll();
  if (!ItemSource(loadTemplateKey)) return;
  for (std::size_t i = 0; i < itemDatas.size(); ++i) Show(itemDatas[i], static_cast<int>(i));
  if (gameObject()->activeInHierarchy())
    StartCoroutine(
        WaitFinished(static_cast<int>(itemDatas.size()), std::move(overMethod), selectIdx));
}

engine::Routine ItemPanel::WaitFinished(int count, std::function<void()> overMethod,
                                        int selectIdx) {
  co_await engine::WaitForEndOfFrame{};
  m_curLastIdx += count;
  if (overMethod) overMethod();
  m_isInit = true;
  if (selectIdx >= 0 && selectIdx < static_cast<int>(itemList.size()))
    if (auto* item = dynamic_cast<IPanelItem*>(itemList[static_cast<std::size_t>(selectIdx)].get()))
      item->OnSelectItem();
}

void ItemPanel::ShowPage(int from, int to) {
  for (int i = from; i < to; ++i) {
    ++m_curLastIdx;
    Show((*m_itemDatas)[static_cast<std::size_t>(i)], m_curLastIdx);
  }
}

void ItemPanel::ItpAddRefreshItem(std::shared_ptr<std::vector<ItemData>> itemDatas,
                                  const std::string& loadTemplateKey,
                                  std::function<void()> overMethod) {
  m_isInit = false;
  m_mTrans = GetComponent<engine::RectTransform>();
  m_itemDatas = std::move(itemDatas);
  m_curLastIdx = -1;
  m_callBottomCallbackTime = 0;
  ReturnAll();
  if (!ItemSource(loadTemplateKey) || !m_itemDatas) return;
  const int count = static_cast<int>(m_itemDatas->size());
  ShowPage(0, IsPage ? std::min(pageCount, count) : count);
  if (overMethod) overMethod();
  m_isInit = true;
}

void ItemPanel::scrollValueChanged(engine::Vector2) {
  if (!m_itemDatas || static_cast<int>(m_itemDatas->size()) < pageCount || !m_isInit) return;
  if (!IsToBottom || !IsToBottom()) return;
  const int count = static_cast<int>(m_itemDatas->size());
  const int start = m_curLastIdx + 1;
  if (start < count && ItemSource(m_curTemplatePath))
    ShowPage(start, std::min(count, start + pageCount));
  const float now = static_cast<float>(engine::Time::time());
  if (toBottomCallback && now - m_callBottomCallbackTime >= static_cast<float>(callMaxTime)) {
    m_callBottomCallbackTime = now;
    toBottomCallback();
  }
}

void ItemPanel::AddItemToBottom(const ItemData& itemData, const std::string& loadTemplateKey) {
  if (!itemList.empty()) {
    if (ObjectCachePool* pool = ObjectCachePool::instance())
      if (ObjectCache* first = itemList.front().get()) pool->OcpStore(first);
    itemList.erase(itemList.begin());
  }
  if (!ItemSource(loadTemplateKey)) return;
  ++m_curLastIdx;
  const float y = -cellValue * static_cast<float>(itemList.size());
  if (ObjectCache* item = Show(itemData, m_curLastIdx)) Place(item, y);
}

void ItemPanel::ItpLoopRefreshItem(std::shared_ptr<std::vector<ItemData>> itemDatas,
                                   const std::string& loadTemplateKey,
                                   std::function<void()> overMethod) {
  m_itemDatas = std::move(itemDatas);
  m_mTrans = GetComponent<engine::RectTransform>();
  m_isInit = false;
  m_curLastIdx = -1;
  ReturnAll();
  if (!ItemSource(loadTemplateKey) || !m_itemDatas) return;
  const int count = static_cast<int>(m_itemDatas->size());
  const int n = IsPage ? std::min(pageCount, count) : count;
  LoopItemsToShowBottom(std::vector<ItemData>(m_itemDatas->begin(), m_itemDatas->begin() + n),
                        overMethod);
}

void ItemPanel::SetHeight() {
  if (engine::RectTransform* rect = m_mTrans.get())
    rect->sizeDelta.y = cellValue * static_cast<float>(m_curLastIdx + 1);
}

void ItemPanel::LoopItemsToShowBottom(const std::vector<ItemData>& objs,
                                      const std::function<void()>& cb) {
  ObjectCachePool* pool = ObjectCachePool::instance();
  for (const ItemData& obj : objs) {
    ++m_curLastIdx;
    ObjectCache* item = Show(obj, m_curLastIdx);
    if (item) Place(item, -cellValue * static_cast<float>(m_curLastIdx));
    if (static_cast<int>(itemList.size()) > pageCount) {
      if (ObjectCache* first = itemList.front().get(); first && pool) pool->OcpStore(first);
      itemList.erase(itemList.begin());
    }
  }
  if (cb) cb();
  SetHeight();
  m_isInit = true;
}

void ItemPanel::LoopItemsToShowTop(const std::vector<ItemData>& objs,
                                   const std::function<void()>& cb) {
  ObjectCachePool* pool = ObjectCachePool::instance();
  for (const ItemData& obj : objs) {
    const int idx = m_curLastIdx - pageCount;
    --m_curLastIdx;
    if (ObjectCache* item = Show(obj, idx, false)) {
      Place(item, -cellValue * static_cast<float>(idx));
      item->transform()->SetAsFirstSibling();
    }
    if (!itemList.empty()) {
      if (ObjectCache* last = itemList.back().get(); last && pool) pool->OcpStore(last);
      itemList.pop_back();
    }
  }
  if (cb) cb();
  SetHeight();
  m_isInit = true;
}

void ItemPanel::scrollValueChangedLoop(engine::Vector2) {
  if (!m_itemDatas || static_cast<int>(m_itemDatas->size()) < pageCount || !m_isInit) return;
  const int count = static_cast<int>(m_itemDatas->size());
  if (!ItemSource(m_curTemplatePath)) return;
  if (IsToBottom && IsToBottom() && m_curLastIdx + 1 < count)
    LoopItemsToShowBottom({m_itemDatas->at(static_cast<std::size_t>(m_curLastIdx) + 1)}, nullptr);
  if (IsToTop && IsToTop() && m_curLastIdx - pageCount >= 0)
    LoopItemsToShowTop({(*m_itemDatas)[static_cast<std::size_t>(m_curLastIdx - pageCount)]},
                       nullptr);
}

void ItemPanel::itmClean() {
  if (m_itemDatas) m_itemDatas->clear();
  ReturnAll();
  m_preloadItemObj = nullptr;
  m_curLastIdx = -1;
}

void ItemPanel::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("IsPage"); it != d.end() && it->is_boolean()) IsPage = it->get<bool>();
  if (auto it = d.find("IsLoop"); it != d.end() && it->is_boolean()) IsLoop = it->get<bool>();
  if (auto it = d.find("pageCount"); it != d.end() && it->is_number_integer())
    pageCount = it->get<int>();
  if (auto it = d.find("cellValue"); it != d.end() && it->is_number()) cellValue = it->get<float>();
  if (auto it = d.find("callMaxTime"); it != d.end() && it->is_number_integer())
    callMaxTime = it->get<int>();
  if (auto it = d.find("template"); it != d.end() && it->is_string())
    m_templatePath = it->get<std::string>();
}

void ItemPanel::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const ItemPanel&>(source);
  itpScr = map.Map(s.itpScr);
  IsPage = s.IsPage;
  IsLoop = s.IsLoop;
  pageCount = s.pageCount;
  cellValue = s.cellValue;
  callMaxTime = s.callMaxTime;
  template_ = map.Map(s.template_);
  m_templatePath = s.m_templatePath;
}

}  // namespace widgets
