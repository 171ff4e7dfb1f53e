#include "widgets/lists/ui_list_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/transform.h"

namespace widgets {
namespace {

std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

engine::GameObject* AtPath(engine::GameObject* from, const std::string& path) {
  if (path.empty()) return nullptr;
  engine::Transform* t = from->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

// A clone of `prefab` under `parent`, at the parent's origin with no rotation and scale 1.
engine::GameObject* CloneUnder(engine::GameObject* prefab, engine::Transform* parent) {
  engine::GameObject* go = engine::Object::Instantiate(prefab);
  if (!go) return nullptr;
  engine::Transform* t = go->transform();
  t->SetParent(parent, false);
  t->set_localScale({1, 1, 1});
  t->set_localRotation({});
  t->set_localPosition({});
  return go;
}

}  // namespace

// --- UIListView ---------------------------------------------------------------------------------

void UIListView::Awake() {
  if (!m_itemPath.empty())
    m_ItemPerfab = engine::Handle<engine::GameObject>(AtPath(gameObject(), m_itemPath));
  if (!m_contentPath.empty())
    m_Content = engine::Handle<engine::GameObject>(AtPath(gameObject(), m_contentPath));
  if (m_ItemPerfab) m_ItemPerfab->SetActive(false);
}

void UIListView::InitListViewContent(int count, const OnCallBallInit& onCallBallInit) {
  if (count < 0) return;
  count = std::min(count, kMaxItems);
  for (int i = static_cast<int>(m_usingItems.size()); i < count; ++i)
    if (engine::GameObject* item = GetItem(i)) m_usingItems.emplace_back(item);
  for (int i = static_cast<int>(m_usingItems.size()) - 1; i >= count; --i)
    if (engine::GameObject* item = m_usingItems[i].get()) item->SetActive(false);
  if (static_cast<int>(m_usingItems.size()) > count) m_usingItems.resize(count);
  std::stable_sort(m_usingItems.begin(), m_usingItems.end(), SortItem);
  if (!onCallBallInit) return;
  const std::vector<engine::Handle<engine::GameObject>> shown = m_usingItems;
  for (size_t i = 0; i < shown.size(); ++i)
    if (engine::GameObject* item = shown[i].get())
      onCallBallInit(static_cast<int>(i), item->name());
}

engine::GameObject* UIListView::GetItem(int index) {
  const std::string name = Digits(index, 3);
  engine::GameObject* item = nullptr;
  if (auto it = m_dictItems.find(name); it != m_dictItems.end()) item = it->second.get();
  if (!item) {
    if (!m_ItemPerfab || !m_Content) return nullptr;
    item = CloneUnder(m_ItemPerfab.get(), m_Content->transform());
    if (!item) return nullptr;
    item->set_name(name);
    m_dictItems[name] = engine::Handle<engine::GameObject>(item);
  }
  item->SetActive(true);
  return item;
}

void UIListView::RecycleItem(engine::GameObject* item) {
  if (item) item->SetActive(false);
}

bool UIListView::SortItem(const engine::Handle<engine::GameObject>& a,
                          const engine::Handle<engine::GameObject>& b) {
  const std::string an = a ? a->name() : std::string();
  const std::string bn = b ? b->name() : std::string();
  return an < bn;
}

void UIListView::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("content"); it != d.end() && it->is_string())
    m_contentPath = it->get<std::string>();
  if (auto it = d.find("itemPrefab"); it != d.end() && it->is_string())
    m_itemPath = it->get<std::string>();
}

void UIListView::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIListView&>(source);
  m_Content = map.Map(s.m_Content);
  m_ItemPerfab = map.Map(s.m_ItemPerfab);
  m_contentPath = s.m_contentPath;
  m_itemPath = s.m_itemPath;
}

// --- UIPageDotMgr -------------------------------------------------------------------------------

void UIPageDotMgr::Awake() {
  if (!m_dotPath.empty())
    m_DotPerfab = engine::Handle<engine::GameObject>(AtPath(gameObject(), m_dotPath));
  if (m_DotPerfab) m_DotPerfab->SetActive(false);
}

void UIPageDotMgr::InitListViewContent(int count) {
  if (count < 0) return;
  m_CurrentSelect = 0;
  m_ItemCount = std::min(count, kMaxItems);
  ClearDots();
  if (count == 0) return;
  const int dots = std::min(std::max(m_ItemCount, 1), m_MaxLimit);
  for (int i = 0; i < dots; ++i) {
    engine::GameObject* dot = GetDotItem();
    if (!dot) return;
    m_Dots.emplace_back(dot);
  }
  for (size_t i = 0; i < m_Dots.size(); ++i) {
    engine::GameObject* dot = m_Dots[i].get();
    dot->set_name(Digits(static_cast<int>(i), 2));
    SetDotStatus(dot, i == 0);
  }
}

void UIPageDotMgr::ClearDots() {
  for (auto& dot : m_Dots)
    if (dot) engine::Object::Destroy(dot.get());
  m_Dots.clear();
}

engine::GameObject* UIPageDotMgr::GetDotItem() {
  engine::GameObject* prefab = m_DotPerfab.get();
  if (!prefab) return nullptr;
  engine::GameObject* dot = CloneUnder(prefab, prefab->transform()->parent());
  if (dot) dot->SetActive(true);
  return dot;
}

void UIPageDotMgr::SetDotStatus(engine::GameObject* dot, bool status) {
  if (!dot) return;
  if (engine::Transform* on = dot->transform()->Find("Img_On")) on->gameObject()->SetActive(status);
  if (engine::Transform* off = dot->transform()->Find("Img_Off"))
    off->gameObject()->SetActive(!status);
}

int UIPageDotMgr::GetRealIndex(int index) const {
  if (index < 0) return -1;
  const int n = m_ItemCount;
  const int m = m_MaxLimit;
  const int h = m / 2;
  if (n <= m) return index;
  if (index < h) return index;
  if (n - index >= m - h) return h;
  return index + m - n;
}

void UIPageDotMgr::SetSelect(int index) {
  if (index == m_CurrentSelect || m_Dots.empty()) return;
  const int oldDot = GetRealIndex(m_CurrentSelect);
  const int newDot = GetRealIndex(index);
  if (oldDot != newDot) {
    const int count = static_cast<int>(m_Dots.size());
    if (oldDot >= 0 && oldDot < count) SetDotStatus(m_Dots[oldDot].get(), false);
    SetDotStatus(m_Dots[std::clamp(newDot, 0, count - 1)].get(), true);
  }
  m_CurrentSelect = index;
}

void UIPageDotMgr::LateUpdate() {
  if (m_ItemCount < m_MaxLimit - 1) return;
  const int s = GetRealIndex(m_CurrentSelect);
  for (size_t i = 0; i < m_Dots.size(); ++i) {
    engine::GameObject* dot = m_Dots[i].get();
    if (!dot) continue;
    const float k = std::clamp(1 - 0.125f * std::abs(static_cast<int>(i) - s), 0.4f, 1.0f);
    dot->transform()->set_localScale({k, k, 1});
  }
}

void UIPageDotMgr::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("dotPrefab"); it != d.end() && it->is_string())
    m_dotPath = it->get<std::string>();
  if (auto it = d.find("maxLimit"); it != d.end() && it->is_number_integer())
    m_MaxLimit = it->get<int>();
}

void UIPageDotMgr::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIPageDotMgr&>(source);
  m_DotPerfab = map.Map(s.m_DotPerfab);
  m_MaxLimit = s.m_MaxLimit;
  m_dotPath = s.m_dotPath;
}

}  // namespace widgets
