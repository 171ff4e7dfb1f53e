#include "widgets/warp_item_pool.h"

#include "engine/object.h"

namespace widgets {

void WarpItemPool::Setup(engine::Transform* list) {
  if (m_setup) return;
  m_setup = true;
  m_list = list;
  for (int i = 0; i < list->childCount(); ++i)
    m_templates.emplace_back(list->GetChild(i)->gameObject());
  for (auto& t : m_templates) t->SetActive(false);
}

engine::GameObject* WarpItemPool::Bound(int key) const {
  auto it = m_shown.find(key);
  return it == m_shown.end() ? nullptr : it->second.go.get();
}

int WarpItemPool::BoundTemplate(int key) const {
  auto it = m_shown.find(key);
  return it == m_shown.end() ? -1 : it->second.templateIdx;
}

void WarpItemPool::ReleaseUnless(const std::function<bool(int)>& keep) {
  for (auto it = m_shown.begin(); it != m_shown.end();) {
    if (keep(it->first) && it->second.go) {
      ++it;
      continue;
    }
    if (engine::GameObject* go = it->second.go.get()) {
      go->SetActive(false);
      m_free[it->second.templateIdx].push_back(it->second.go);
    }
    it = m_shown.erase(it);
  }
}

engine::GameObject* WarpItemPool::Bind(int key, int templateIdx) {
  if (engine::GameObject* go = Bound(key)) return go;
  if (templateIdx < 0 || templateIdx >= templateCount()) return nullptr;
  engine::GameObject* go = nullptr;
  auto& free = m_free[templateIdx];
  while (!go && !free.empty()) {
    go = free.back().get();
    free.pop_back();
  }
  if (!go) {
    engine::GameObject* tpl = m_templates[templateIdx].get();
    engine::Transform* list = m_list.get();
    if (!tpl || !list) return nullptr;
    go = engine::Object::Instantiate(tpl, list);
    if (!go) return nullptr;
    ++m_made;
  }
  go->SetActive(true);
  m_shown[key] = {go, templateIdx};
  return go;
}

void WarpItemPool::DestroyAll() {
  for (auto& [key, shown] : m_shown)
    if (engine::GameObject* go = shown.go.get()) engine::Object::Destroy(go);
  for (auto& [tpl, list] : m_free)
    for (auto& h : list)
      if (engine::GameObject* go = h.get()) engine::Object::Destroy(go);
  m_shown.clear();
  m_free.clear();
}

}  // namespace widgets
