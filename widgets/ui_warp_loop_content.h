// UIWarpLoopContent: a looping list with a selected row. Its item objects (copies of the first
// child of its object, `viewCount` of them) stand at loop positions around the selected one;
// position p shows data row p modulo the data count. Selecting a row jumps at once or, when not
// jumping, moves there after `moveDuration` seconds of frame time; the objects of positions
// that went out of view are rebound to the positions that came in (onInitializeItem), and the
// selected item is reported (onSelectIndex). Both get the object, the item's loop position and
// its data row.
//
// Main thread only. Owned by its game object; the item objects are children of it.
#pragma once

#include "engine/clone_map.h"
#include "engine/component.h"
#include "ui/widget_components.h"
#include "widgets/warp_item_pool.h"

namespace widgets {

class UIWarpLoopContent : public engine::MonoBehaviour, public ui::IUIWarpLoopContent {
 public:
  ItemCallback onInitializeItem;
  ItemCallback onSelectIndex;
  int viewCount = 5;
  float moveDuration = 0.3f;

  void SetOnInitializeItem(ItemCallback callback) override {
    onInitializeItem = std::move(callback);
  }
  void SetOnSelectIndex(ItemCallback callback) override { onSelectIndex = std::move(callback); }
  void Init(int dataCount) override;
  void Clear() override;
  void SetMoveDuration(float duration) override { moveDuration = duration; }
  void SelectIndex(int itemIndex, bool isJumpTo) override;

  int selected() const { return m_selected; }
  int dataCount() const { return m_count; }

  void Update() override;

  // Copies the configuration (not the items).
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  int DataOf(int position) const;
  void MoveTo(int position);

  WarpItemPool m_pool;
  int m_count = 0;
  int m_selected = 0;
  bool m_moving = false;
  int m_target = 0;
  float m_moveClock = 0;
};

}  // namespace widgets
