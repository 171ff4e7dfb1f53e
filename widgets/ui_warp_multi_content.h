// UIWarpMultiContent: a recycled scroll list of several item templates (the children of its
// object, in order). Each data row names its template in the type array; the list shows
// `viewCount` rows from the first shown row on, reusing the objects of rows that went out of
// view for rows of the same template, and tells onInitializeItem the object, the data row and
// the template index.
//
// Main thread only. Owned by its game object; the item objects are children of it.
#pragma once

#include <functional>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "ui/widget_components.h"
#include "widgets/warp_item_pool.h"

namespace widgets {

class UIWarpMultiContent : public engine::MonoBehaviour, public ui::IUIWarpMultiContent {
 public:
  ItemCallback onInitializeItem;
  int viewCount = 5;

  void SetOnInitializeItem(ItemCallback callback) override {
    onInitializeItem = std::move(callback);
  }
  void Init(const std::vector<int>& typeArray) override;
  void Clear() override;
  // Scrolls so that the row (or, with isJumpToLast, the last row) is the bottom row shown, then
  // calls `callback`.
  void JumpToIndex_Bottom(int itemIndex, bool isJumpToLast,
                          std::function<void()> callback) override;
  void InsertItemBytemplateIdx(int itemIndex, int templateIdx) override;
  void RemoveItemBydataIndex(int itemIndex) override;

  const std::vector<int>& types() const { return m_types; }
  int firstIndex() const { return m_first; }
  const WarpItemPool& pool() const { return m_pool; }

  // Copies the configuration (not the items).
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  void Refresh(bool rebindAll);

  WarpItemPool m_pool;
  std::vector<int> m_types;
  int m_first = 0;
};

}  // namespace widgets
