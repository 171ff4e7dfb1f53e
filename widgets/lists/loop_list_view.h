// LoopListView: our stand-in of the recycling scroll-view package. A vertical list on an
// object with the engine's scroll view: only the items near the visible part of the content are
// alive, each taken from a pool of its template (by template name) through the item provider the
// list was initialised with; items that scroll far enough out are returned to their pool. Items
// sit one under another from the content's top, each as tall as its template plus the padding.
// The item nearest the viewport's centre is the snap item; the list reports when it changes and,
// with snapping on, glides the content to centre it once the scroll view has slowed down.
//
// Main thread only. Items are children of the content.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/scroll_rect.h"

namespace widgets {

class LoopListView;

// One shown or pooled item.
class LoopListViewItem : public engine::MonoBehaviour {
 public:
  // The pool id (the order in which the list made its items, from 0).
  int ItemId = -1;
  // The item's own set-up has run (the provider sets it).
  bool IsInitHandlerCalled = false;
  int ItemIndex = -1;
  std::string ItemPrefabName;
  // Signed distance of the item's centre from the viewport's snap centre
  // (UpdateAllShownItemSnapData).
  float DistanceWithViewPortSnapCenter = 0;
};

// The list's settings at its initialisation; the defaults are the list's own.
struct LoopListViewInitParam {
  float mDistanceForRecycle0 = 300;
  float mDistanceForNew0 = 200;
  float mDistanceForRecycle1 = 300;
  float mDistanceForNew1 = 200;
  float mSmoothDumpRate = 0.3f;
  float mSnapFinishThreshold = 0.01f;
  float mSnapVecThreshold = 145;
  float mItemDefaultWithPaddingSize = 20;
};

struct ItemPrefabConfData {
  engine::Handle<engine::GameObject> mItemPrefab;
  float mPadding = 0;
};

class LoopListView : public engine::MonoBehaviour {
 public:
  using ItemProvider = std::function<LoopListViewItem*(LoopListView*, int)>;
  using SnapChanged = std::function<void(LoopListView*, LoopListViewItem*)>;

  // The templates by name (the template object's name).
  std::vector<ItemPrefabConfData> mItemPrefabDataList;
  bool mItemSnapEnable = false;
  SnapChanged mOnSnapNearestChanged;

  // Once only; refused (false, error line) on a second call, without a scroll view, or when a
  // recycle distance is not above its creation distance.
  bool InitListView(int itemTotalCount, ItemProvider provider,
                    const LoopListViewInitParam* initParam = nullptr);
  void SetListItemCount(int itemCount, bool resetPos = true);
  // Returns every shown item to its pool (the next frame asks the provider again).
  void ResetListView(bool resetPos = true);
  // Asks the provider again for every shown index.
  void RefreshAllShownItem();
  // Moves the content so the item's top is `offset` below the viewport's top.
  void MovePanelToItemIndex(int itemIndex, float offset);
  // An item of the template, from its pool or made anew.
  LoopListViewItem* NewListViewItem(const std::string& itemPrefabName);

  int ItemTotalCount() const { return m_itemTotalCount; }
  int CurSnapNearestItemIndex() const { return m_curSnapNearestItemIndex; }
  void UpdateAllShownItemSnapData();
  int ShownItemCount() const { return static_cast<int>(m_shown.size()); }
  LoopListViewItem* GetShownItemByIndex(int i) const;
  const LoopListViewInitParam& initParam() const { return m_param; }
  bool initialised() const { return m_inited; }

  void LateUpdate() override;

 private:
  float ItemSize(const std::string& name) const;
  float Stride() const;
  void Recycle(LoopListViewItem* item);
  void UpdateShown();
  void UpdateSnap();

  engine::Handle<engine::ScrollRect> m_scroll;
  ItemProvider m_provider;
  LoopListViewInitParam m_param;
  bool m_inited = false;
  int m_itemTotalCount = 0;
  int m_nextItemId = 0;
  int m_curSnapNearestItemIndex = -1;
  std::vector<engine::Handle<LoopListViewItem>> m_shown;  // by index
  std::map<std::string, std::vector<engine::Handle<LoopListViewItem>>> m_pools;
};

}  // namespace widgets
