// UIWarpContent: a recycled scroll list of one item template (the first child of its object).
// It shows `viewCount` rows from the first shown row on, keeps one item object per shown row
// and, when the shown rows change (a jump, an insert, a removal), rebinds the objects of rows
// that went out of view to the rows that came in, telling onInitializeItem the object and the
// data row it now shows. Rows are laid out by `arrangement` (0: down, 1: across) in cells of
// cellWidth x cellHeight.
//
// Main thread only. Owned by its game object; the item objects are children of it.
#pragma once

#include "engine/clone_map.h"
#include "engine/component.h"
#include "ui/widget_components.h"
#include "widgets/warp_item_pool.h"

namespace widgets {

class UIWarpContent : public engine::MonoBehaviour, public ui::IUIWarpContent {
 public:
  ItemCallback onInitializeItem;
  int viewCount = 5;
  float cellWidth = 100;
  float cellHeight = 100;
  int m_arrangement = 0;

  void SetOnInitializeItem(ItemCallback callback) override {
    onInitializeItem = std::move(callback);
  }
  void Init(int count, bool resetPos) override;
  void SetViewCount(int count) override { viewCount = count; }
  void SetCellSize(float w, float h) override {
    cellWidth = w;
    cellHeight = h;
  }
  void InsertItem(int itemIndex) override;
  void RemoveItem(int itemIndex) override;
  void JumpToIndex(int itemIndex) override;
  void JumpToIndex_New(int itemIndex) override { JumpToIndex(itemIndex); }
  void JumpToPosByPercent(float perVal) override;
  int arrangement() const override { return m_arrangement; }
  void set_arrangement(int a) override { m_arrangement = a; }

  int count() const { return m_count; }
  int firstIndex() const { return m_first; }
  const WarpItemPool& pool() const { return m_pool; }

  // Copies the configuration (not the items).
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  // Shows the rows from m_first on; `rebindAll` rebinds rows already shown too (their data
  // moved).
  void Refresh(bool rebindAll);
  int MaxFirst() const;

  WarpItemPool m_pool;
  int m_count = 0;
  int m_first = 0;
};

}  // namespace widgets
