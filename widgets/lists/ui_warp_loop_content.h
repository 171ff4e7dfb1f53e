// UIWarpLoopContent: a one-line carousel (a row or a column of equal items) on a scroll view. It
// recycles clones of its item template like the recycled grid list, always comes to rest with one
// item centred, reports which data element is centred, and in endless mode repeats the data in
// both directions.
//
// Items stand at item indices (any integer when endless, 0..count - 1 otherwise); the data index
// shown at item index i is i modulo the data count, in 0..count - 1. The step between item
// centres is the template's size plus the gap in use; item index i is centred when the content's
// anchored x is -step * i (horizontal) or its anchored y is step * i (vertical). After a drag,
// the first window refresh in which the content moved slower than 100 units per second stops the
// scroll view's own motion and glides (a tween of moveDuration) to the centre item.
//
// The engine calls the drag handlers for pointer drags on the object; the scroll view's value
// changes refresh the window. Callbacks run synchronously inside window refreshes.
//
// Main thread only. Owned by its game object; the items are children of the content.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/tween.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class UIWarpLoopContent;

// The item component on each clone of the template.
class UIWarpLoopContentItem : public engine::Component {
 public:
  int dataIndex = -1;

  int Index() const { return m_index; }
  // Stores the index, moves the item to its place, names it with the index and reports it to
  // the owner's item callback when its data index is 0 or more.
  void set_Index(int index);
  void set_WarpContent(UIWarpLoopContent* owner) { m_owner = owner; }
  UIWarpLoopContent* warpLoopContent() const { return m_owner.get(); }
  engine::RectTransform* rectTransform() const;
  // The item callback again with the stored indices (data index 0 or more only).
  void RefreshData();

  void OnDestroy() override { m_owner = nullptr; }

 private:
  int m_index = -1;
  engine::Handle<UIWarpLoopContent> m_owner;
};

class UIWarpLoopContent : public engine::MonoBehaviour,
                          public engine::IPointerHandler,
                          public engine::ITemplateData,
                          public ui::IUIWarpLoopContent {
 public:
  enum class Arrangement : int { Horizontal = 0, Vertical = 1 };
  // (item scene object, item index, data index).
  using OnInitializeItem = ItemCallback;
  using OnSelectIndex = ItemCallback;

  OnInitializeItem onInitializeItem;
  OnSelectIndex onSelectIndex;
  Arrangement arrangement = Arrangement::Horizontal;
  // The smallest gap between neighbouring items (0..50 in the editor).
  float defaultCellSpace = 0;
  bool isEndless = false;
  engine::Handle<engine::RectTransform> content;
  engine::Handle<engine::RectTransform> itemTemplate;
  // Seconds of a centring glide.
  float moveDuration = 0.5f;

  // Sets the carousel up for `count` elements.
  void Init(int count) override;
  // Centres an item index; with isJumpTo the move takes 0.001 s.
  void SelectIndex(int itemIndex, bool isJumpTo) override;
  // Parks every item and forgets the selection (the count and the gap stay).
  void Clear() override;
  engine::Vector3 getLocalPositionByIndex(int index) const;

  virtual void OnBeginDrag(const engine::PointerEventData& data);
  virtual void OnDrag(const engine::PointerEventData& data);
  virtual void OnEndDrag(const engine::PointerEventData& data);

  void SetOnInitializeItem(ItemCallback callback) override {
    onInitializeItem = std::move(callback);
  }
  void SetOnSelectIndex(ItemCallback callback) override { onSelectIndex = std::move(callback); }
  void SetMoveDuration(float duration) override { moveDuration = duration; }

  // State, for the widget operations' checks and the tests.
  int dataCount() const { return m_dataCount; }
  float cellSpace() const { return m_cellSpace; }
  float step() const { return m_templateSize + m_cellSpace; }
  int curDataIndex() const { return m_curDataIndex; }
  UIWarpLoopContentItem* curItem() const { return m_curItem.get(); }
  const std::vector<engine::Handle<UIWarpLoopContentItem>>& liveItems() const { return m_listItem; }
  int parkedCount() const { return static_cast<int>(m_unUseItem.size()); }
  bool isCentring() const { return m_tweener != nullptr; }
  int GetCenterIndex() const;

  void Awake() override;
  void OnDestroy() override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  bool vertical() const { return arrangement != Arrangement::Horizontal; }
  int DataIndexOf(int itemIndex) const;
  void onValueChanged(engine::Vector2 position);
  void setUpdateRectItem(bool isNeedRefreshData);
  void SetCenter(int centerIdx, bool isJumpTo);
  void OnSelected(UIWarpLoopContentItem* item);
  void KillTweener();
  int GetCurStartIndex() const;
  int GetEndIndex(int startIndex) const;
  UIWarpLoopContentItem* GetMatchItem(int index) const;
  void EnqueueItem(UIWarpLoopContentItem* item);
  UIWarpLoopContentItem* DequeueItem(int itemIdx);

  engine::Handle<engine::ScrollRect> m_scrollRect;
  int m_dataCount = 0;
  float m_cellSpace = 0;
  float m_scrollRectSize = 0;
  float m_templateSize = 0;
  std::vector<engine::Handle<UIWarpLoopContentItem>> m_listItem;
  std::deque<engine::Handle<UIWarpLoopContentItem>> m_unUseItem;
  std::shared_ptr<engine::Tween> m_tweener;
  engine::Handle<UIWarpLoopContentItem> m_curItem;
  int m_curDataIndex = -1;
  bool m_isOnDrag = false;
  engine::Vector2 m_curContentPos;
  // The content and template paths of template data, resolved at creation.
  std::string m_contentPath;
  std::string m_templatePath;
};

}  // namespace widgets
