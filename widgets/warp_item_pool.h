// The item objects of the recycled lists: copies of the list's templates made under the list's
// object, bound to keys (data rows or loop positions) while they are shown and kept, inactive,
// in a pool per template while they are not, so that a list of many rows needs only as many
// objects as it shows at once.
//
// Main thread only. Owned by its list component; the objects are children of the list's object.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/transform.h"

namespace widgets {

class WarpItemPool {
 public:
  // Takes the templates (the list object's children) on first use and hides them.
  void Setup(engine::Transform* list);
  int templateCount() const { return static_cast<int>(m_templates.size()); }

  // The item shown for `key`, or null.
  engine::GameObject* Bound(int key) const;
  // The template of the item shown for `key`, -1 when none.
  int BoundTemplate(int key) const;
  // Releases every shown item whose key `keep` rejects.
  void ReleaseUnless(const std::function<bool(int)>& keep);
  void ReleaseAll() {
    ReleaseUnless([](int) { return false; });
  }
  // An item of the template for `key` (from the pool, or a new copy), active; null when there
  // is no such template.
  engine::GameObject* Bind(int key, int templateIdx);
  // Destroys every item the pool made.
  void DestroyAll();
  int shownCount() const { return static_cast<int>(m_shown.size()); }
  // Every object the pool made so far.
  int madeCount() const { return m_made; }

 private:
  struct Shown {
    engine::Handle<engine::GameObject> go;
    int templateIdx;
  };
  engine::Handle<engine::Transform> m_list;
  std::vector<engine::Handle<engine::GameObject>> m_templates;
  bool m_setup = false;
  std::map<int, Shown> m_shown;
  std::map<int, std::vector<engine::Handle<engine::GameObject>>> m_free;
  int m_made = 0;
};

}  // namespace widgets
