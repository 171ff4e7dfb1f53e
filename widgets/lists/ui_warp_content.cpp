#include "widgets/lists/ui_warp_content.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/tween.h"

namespace widgets {
namespace {

using engine::Vector2;
using engine::Vector3;

// The text form of an object the set-up error names: "name (Class)", nothing when absent.
std::string Describe(const engine::Object* o, const char* kind) {
  if (!o) return "";
  return o->name() + " (" + kind + ")";
}

// The object at `path` from `from` ("" is `from` itself), or null.
engine::GameObject* AtPath(engine::GameObject* from, const std::string& path) {
  if (path.empty()) return from;
  engine::Transform* t = from->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

}  // namespace

void UIWarpContent::Awake() {
  ResolveLayoutPaths();
  if (goItemTemplate) goItemTemplate->SetActive(false);
}

void UIWarpContent::ResolveLayoutPaths() {
  if (m_scrollRectPath)
    if (engine::GameObject* go = AtPath(gameObject(), *m_scrollRectPath))
      scrollRect = engine::Handle<engine::ScrollRect>(go->GetComponent<engine::ScrollRect>());
  if (m_contentPath)
    if (engine::GameObject* go = AtPath(gameObject(), *m_contentPath))
      content = engine::Handle<engine::RectTransform>(go->GetComponent<engine::RectTransform>());
  if (m_templatePath)
    goItemTemplate = engine::Handle<engine::GameObject>(AtPath(gameObject(), *m_templatePath));
  m_scrollRectPath.reset();
  m_contentPath.reset();
  m_templatePath.reset();
}

void UIWarpContent::OnDestroy() { Release(); }

void UIWarpContent::Release() {
  scrollRect.reset();
  content.reset();
  goItemTemplate.reset();
  onInitializeItem = nullptr;
  m_listItem.clear();
  m_unUseItem.clear();
}

// --- Geometry -----------------------------------------------------------------------------------

int UIWarpContent::getCurScrollPerLineIndex() const {
  if (!content) return 0;
  const Vector2 p = content->anchoredPosition;
  if (arrangement == Arrangement::Vertical)
    return static_cast<int>(std::floor(std::fabs(p.y) / (cellHeight + cellHeightSpace)));
  if (arrangement == Arrangement::Horizontal)
    return static_cast<int>(std::floor(std::fabs(p.x) / (cellWidth + cellWidthSpace)));
  return 0;
}

Vector3 UIWarpContent::getLocalPositionByIndex(int index) const {
  const int per = std::max(maxPerLine, 1);
  const int q = index / per;
  const int r = index - q * per;
  if (arrangement == Arrangement::Vertical)
    return {r * (cellWidth + cellWidthSpace), -q * (cellHeight + cellHeightSpace), 0};
  if (arrangement == Arrangement::Horizontal)
    return {q * (cellWidth + cellWidthSpace), -r * (cellHeight + cellHeightSpace), 0};
  return {};
}

void UIWarpContent::setUpdateContentSize() {
  if (!content) return;
  const float lines = std::ceil(static_cast<float>(m_dataCount) / std::max(maxPerLine, 1));
  Vector2& size = content->sizeDelta;
  if (arrangement == Arrangement::Vertical)
    size.y = cellHeight * lines + cellHeightSpace * (lines - 1);
  else if (arrangement == Arrangement::Horizontal)
    size.x = cellWidth * lines + cellWidthSpace * (lines - 1);
}

void UIWarpContent::setDataCount(int count) {
  if (count == m_dataCount) return;
  m_dataCount = count;
  setUpdateContentSize();
}

// --- Window -------------------------------------------------------------------------------------

void UIWarpContent::Park(UIWarpContentItem* item) {
  item->set_Index(-1);
  item->gameObject()->SetActive(false);
  m_unUseItem.emplace_back(item);
}

void UIWarpContent::setUpdateRectItem(int lineIndex) {
  if (lineIndex < 0) return;
  m_curScrollPerLineIndex = lineIndex;
  const int per = std::max(maxPerLine, 1);
  const int first = lineIndex * per;
  const int end = (lineIndex + viewCount) * per;
  for (int i = static_cast<int>(m_listItem.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(m_listItem.size())) continue;  // a callback shrank the list
    UIWarpContentItem* item = m_listItem[i].get();
    if (!item) {  // destroyed from outside
      m_listItem.erase(m_listItem.begin() + i);
      continue;
    }
    if (item->Index() >= first && item->Index() < end) continue;
    m_listItem.erase(m_listItem.begin() + i);
    Park(item);
  }
  // Which indices of the window are shown already: one pass over the live items. A callback
  // that refreshes the window again makes this pass stale: the search decides from then on.
  const int pass = ++m_refreshPass;
  m_shownInWindow.assign(static_cast<size_t>(std::max(end - first, 0)), 0);
  for (const auto& h : m_listItem)
    if (UIWarpContentItem* item = h.get(); item && item->Index() >= first && item->Index() < end)
      m_shownInWindow[item->Index() - first] = 1;
  for (int i = first; i < end && i < m_dataCount; ++i) {
    const bool fresh = pass == m_refreshPass;
    if (fresh ? m_shownInWindow[i - first] != 0 : isExistDataByDataIndex(i)) continue;
    createItem(i);
  }
}

bool UIWarpContent::isExistDataByDataIndex(int dataIndex) const {
  for (const auto& item : m_listItem)
    if (item && item->Index() == dataIndex) return true;
  return false;
}

void UIWarpContent::createItem(int dataIndex) {
  UIWarpContentItem* item = nullptr;
  while (!item && !m_unUseItem.empty()) {  // a parked item destroyed from outside is skipped
    item = m_unUseItem.front().get();
    m_unUseItem.pop_front();
  }
  if (!item) {
    engine::GameObject* go =
        addChild(goItemTemplate.get(), content ? content->transform() : nullptr);
    if (!go) return;
    item = go->AddComponent<UIWarpContentItem>();
  }
  item->gameObject()->SetActive(true);
  item->set_WarpContent(this);
  m_listItem.emplace_back(item);
  item->set_Index(dataIndex);
}

engine::GameObject* UIWarpContent::addChild(engine::GameObject* goPrefab,
                                            engine::Transform* parent) {
  if (!goPrefab || !parent) {
    engine::Debug::LogError("UIWarpContent.addChild: goPrefab or parent is null");
    return nullptr;
  }
  engine::GameObject* go = engine::Object::Instantiate(goPrefab);
  if (!go) return nullptr;
  go->set_layer(parent->gameObject()->layer());
  go->transform()->SetParent(parent, false);
  return go;
}

void UIWarpContent::onValueChanged(Vector2 normalizedPosition) {
  if (arrangement == Arrangement::Horizontal) {
    if (normalizedPosition.x <= 0 || normalizedPosition.x >= 1) return;
  } else if (arrangement == Arrangement::Vertical) {
    if (normalizedPosition.y >= 1 || normalizedPosition.y <= -4) return;
  }
  const int line = getCurScrollPerLineIndex();
  if (line != m_curScrollPerLineIndex) setUpdateRectItem(line);
}

// --- Set-up and changes -------------------------------------------------------------------------

void UIWarpContent::Init(int dataCount, bool resetPos) {
  ResolveLayoutPaths();
  if (!scrollRect || !content || !goItemTemplate) {
    engine::Debug::LogError("异常:请检测<" + gameObject()->name() +
                            ">对象上UIWarpContent的scrollRect、content、goItemTemplate是否已设置" +
                            Describe(scrollRect.get(), "ScrollRect") + " _" +
                            Describe(content.get(), "RectTransform") + "_" +
                            Describe(goItemTemplate.get(), "GameObject"));
    return;
  }
  Clear();
  if (dataCount < 1) return;
  setDataCount(dataCount);
  // Every listener of the view is one added at run time (the stand-in layouts carry none).
  scrollRect->onValueChanged.RemoveAllListeners();
  scrollRect->onValueChanged.AddListener([self = engine::Handle<UIWarpContent>(this)](Vector2 p) {
    if (UIWarpContent* list = self.get()) list->onValueChanged(p);
  });
  if (resetPos) content->anchoredPosition = {0, 0};
  setUpdateRectItem(getCurScrollPerLineIndex());
}

void UIWarpContent::Clear() {
  if (content) {
    engine::Transform* t = content->transform();
    content->anchoredPosition.y = 0;
    Vector3 local = t->localPosition();
    t->set_localPosition({local.x, local.y, 0});
  }
  std::vector<engine::Handle<UIWarpContentItem>> live;
  live.swap(m_listItem);
  for (int i = static_cast<int>(live.size()) - 1; i >= 0; --i)
    if (UIWarpContentItem* item = live[i].get()) Park(item);
}

void UIWarpContent::AddItem(int dataIndex) {
  if (dataIndex < 0 || dataIndex > m_dataCount) return;
  bool lastInView = false;
  for (const auto& item : m_listItem)
    if (item && item->Index() >= m_dataCount - 1) lastInView = true;
  setDataCount(m_dataCount + 1);
  const std::vector<engine::Handle<UIWarpContentItem>> live = m_listItem;
  for (const auto& h : live) {
    UIWarpContentItem* item = h.get();
    if (!item || item->Index() < dataIndex) continue;
    item->set_Index(lastInView ? item->Index() + 1 : item->Index());
  }
  if (lastInView) setUpdateRectItem(getCurScrollPerLineIndex());
}

void UIWarpContent::DelItem(int dataIndex) {
  if (dataIndex < 0 || dataIndex >= m_dataCount) return;
  const int live = static_cast<int>(m_listItem.size());
  const int old = m_dataCount;
  setDataCount(m_dataCount - 1);
  const std::vector<engine::Handle<UIWarpContentItem>> snapshot = m_listItem;
  for (int i = static_cast<int>(snapshot.size()) - 1; i >= 0; --i) {
    UIWarpContentItem* item = snapshot[i].get();
    if (!item) continue;
    if (item->Index() == dataIndex) {
      std::erase(m_listItem, snapshot[i]);
      if (live < old)
        Park(item);
      else
        engine::Object::Destroy(item->gameObject());
    } else if (item->Index() > dataIndex) {
      item->set_Index(item->Index() - 1);
    }
  }
  setUpdateRectItem(getCurScrollPerLineIndex());
}

void UIWarpContent::RemoveItem(int dataIndex) { DelItem(dataIndex); }

void UIWarpContent::InsertItem(int dataIndex) {
  if (dataIndex < 0 || dataIndex > m_dataCount) return;
  AddItem(dataIndex);
  // An element added where the window is not full yet (an empty list, say) gets its item now.
  setUpdateRectItem(std::max(m_curScrollPerLineIndex, 0));
}

// --- Jumps --------------------------------------------------------------------------------------

void UIWarpContent::TweenContentAxis(int axis, float target, float seconds) {
  if (!content) return;
  engine::Transform* t = content->transform();
  const Vector3 start = engine::UILocalPosition(t);
  const float from = axis == 0 ? start.x : start.y;
  std::shared_ptr<engine::Tween> tween = engine::Tweens::To(
      t->gameObject(),
      [h = engine::Handle<engine::Transform>(t), axis, from, target](float k) {
        engine::Transform* tf = h.get();
        if (!tf) return;
        Vector3 p = engine::UILocalPosition(tf);
        (axis == 0 ? p.x : p.y) = from + (target - from) * k;
        engine::SetUILocalPosition(tf, p);
      },
      seconds);
  // The scroll listener ignores the ends of the range, so a jump that ends there would leave the
  // window where the tween's previous frame had it: the window follows the jump's end too.
  tween->onComplete = [self = engine::Handle<UIWarpContent>(this)] {
    UIWarpContent* list = self.get();
    if (!list || !list->content) return;
    const int line = list->getCurScrollPerLineIndex();
    if (line != list->m_curScrollPerLineIndex) list->setUpdateRectItem(line);
  };
}

void UIWarpContent::JumpToIndex(int idx) {
  if (!content || !scrollRect) return;
  const Vector3 p = getLocalPositionByIndex(idx);
  const Vector2 contentSize = content->size();
  const auto* viewRect = scrollRect->GetComponent<engine::RectTransform>();
  const Vector2 viewSize = viewRect ? viewRect->size() : Vector2{};
  if (arrangement != Arrangement::Horizontal) {
    const float y = p.y > 0 ? 0 : std::min(-p.y, contentSize.y - viewSize.y);
    TweenContentAxis(1, y, 0.01f);
  } else {
    const float x = p.x < 0 ? 0 : -std::min(p.x, contentSize.x - viewSize.x);
    TweenContentAxis(0, x, 0.01f);
  }
}

Vector3 UIWarpContent::getContentLocalPositionByIndex(int index) const {
  if (!content) return {};
  const Vector3 local = engine::UILocalPosition(content->transform());
  const Vector2 anchored = content->anchoredPosition;
  const engine::RectTransform* view = scrollRect ? scrollRect->viewport() : nullptr;
  const Vector2 v = view ? view->sizeDelta : Vector2{};
  const int k = std::max(index - 1, 0);
  if (arrangement == Arrangement::Horizontal) {
    const float d = k * (cellWidth + cellWidthSpace);
    const float x = d > v.x ? local.x - anchored.x - (cellWidth + d - v.x) : local.x - anchored.x;
    return {x, local.y, local.z};
  }
  // Rows lie at negative y: later rows come into view as the content moves up. The viewport's
  // height is its rectangle's (a stretched viewport has no size delta).
  const float h = view ? view->size().y : 0;
  const float d = k * (cellHeight + cellHeightSpace);
  const float y = d > h ? local.y - anchored.y + (cellHeight + d - h) : local.y - anchored.y;
  return {local.x, y, local.z};
}

void UIWarpContent::JumpToIndex_New(int idx) {
  if (!content) return;
  const Vector3 target = getContentLocalPositionByIndex(idx);
  if (arrangement == Arrangement::Horizontal)
    TweenContentAxis(0, target.x, 0.5f);
  else
    TweenContentAxis(1, target.y, 0.5f);
}

void UIWarpContent::JumpToPosByPercent(float per) {
  if (!content || std::isnan(per)) return;
  per = std::clamp(per, 0.0f, 1.0f);
  const engine::RectTransform* view = scrollRect ? scrollRect->viewport() : nullptr;
  const Vector2 viewSize = view ? view->size() : Vector2{};
  // A content shorter than its viewport has no range to scroll through.
  if (arrangement != Arrangement::Horizontal)
    TweenContentAxis(1, per * std::max(content->sizeDelta.y - viewSize.y, 0.0f), 0.1f);
  else
    TweenContentAxis(0, -per * std::max(content->sizeDelta.x - viewSize.x, 0.0f), 0.1f);
}

// --- Inspection and layout ----------------------------------------------------------------------

std::vector<UIWarpContentItem*> UIWarpContent::liveItems() const {
  std::vector<UIWarpContentItem*> out;
  for (const auto& h : m_listItem)
    if (h) out.push_back(h.get());
  return out;
}

std::vector<UIWarpContentItem*> UIWarpContent::parkedItems() const {
  std::vector<UIWarpContentItem*> out;
  for (const auto& h : m_unUseItem)
    if (h) out.push_back(h.get());
  return out;
}

void UIWarpContent::ReadTemplateData(const nlohmann::json& d) {
  auto readInt = [&](const char* key, int& out) {
    if (auto it = d.find(key); it != d.end() && it->is_number_integer()) out = it->get<int>();
  };
  auto readFloat = [&](const char* key, float& out) {
    if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
  };
  auto readPath = [&](const char* key, std::optional<std::string>& out) {
    if (auto it = d.find(key); it != d.end() && it->is_string()) out = it->get<std::string>();
  };
  int a = static_cast<int>(arrangement);
  readInt("arrangement", a);
  arrangement = static_cast<Arrangement>(a);
  readInt("maxPerLine", maxPerLine);
  maxPerLine = std::clamp(maxPerLine, 1, 50);
  readFloat("cellWidth", cellWidth);
  readFloat("cellHeight", cellHeight);
  readFloat("cellWidthSpace", cellWidthSpace);
  readFloat("cellHeightSpace", cellHeightSpace);
  readInt("viewCount", viewCount);
  readPath("scrollRect", m_scrollRectPath);
  readPath("content", m_contentPath);
  readPath("goItemTemplate", m_templatePath);
}

void UIWarpContent::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIWarpContent&>(source);
  arrangement = s.arrangement;
  maxPerLine = s.maxPerLine;
  cellWidth = s.cellWidth;
  cellHeight = s.cellHeight;
  cellWidthSpace = s.cellWidthSpace;
  cellHeightSpace = s.cellHeightSpace;
  viewCount = s.viewCount;
  scrollRect = map.Map(s.scrollRect);
  content = map.Map(s.content);
  goItemTemplate = map.Map(s.goItemTemplate);
  m_scrollRectPath = s.m_scrollRectPath;
  m_contentPath = s.m_contentPath;
  m_templatePath = s.m_templatePath;
}

// --- Items --------------------------------------------------------------------------------------

void UIWarpContentItem::set_Index(int index) {
  m_index = index;
  UIWarpContent* owner = m_warpContent.get();
  if (!owner) return;
  engine::SetUILocalPosition(transform(), owner->getLocalPositionByIndex(index));
  gameObject()->set_name(index < 10 ? "0" + std::to_string(index) : std::to_string(index));
  if (owner->onInitializeItem && index >= 0) owner->onInitializeItem(gameObject(), index);
}

}  // namespace widgets
