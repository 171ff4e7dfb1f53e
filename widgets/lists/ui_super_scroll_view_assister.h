// UISuperScrollViewAssister: lets scripts use the recycling list (LoopListView) on its object
// without handling the list's callbacks: given an item count and a callback, it answers the
// list's item requests with items of the template "ItemPrefab", names each item once
// "ItemPrefab_{pool id:00}" and tells the callback (index, item name) whenever an item shows an
// index; a second callback hears which index the list snapped to. The script-facing operations
// (but OnChangeValue) run only while the object is active, at the end of the current frame.
//
// UISuperScrollViewGallery: fades and shrinks the shown items (their first child) by their
// distance from the snap centre, each frame.
//
// Main thread only. Components belong to their game objects.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "widgets/lists/loop_list_view.h"

namespace widgets {

// The settings handed to the list at its first initialisation (the list's own defaults).
using ListViewInitParam = LoopListViewInitParam;

class UISuperScrollViewAssister : public engine::MonoBehaviour {
 public:
  static constexpr const char* kItemTemplate = "ItemPrefab";
  using OnCallBallInit = std::function<void(int, const std::string&)>;
  using OnCallBallSelect = std::function<void(int)>;

  engine::Handle<LoopListView> m_LoopListView;
  ListViewInitParam m_ListViewInitParam;
  int m_ItemCount = 0;
  OnCallBallInit m_OnCallBallInit;
  OnCallBallSelect m_OnCallBallSelect;
  bool m_Init = false;

  void Awake() override;
  void InitListViewContent(int count, OnCallBallInit onCallBallInit);
  void OnChangeValue(int count, OnCallBallInit onCallBallInit);
  void OnSelectItem(OnCallBallSelect onCallBallSelect);
  void UpdateListViewInfo();
  void MovePanelToItemIndex(int itemIndex, float offset);

 private:
  LoopListView::ItemProvider Provider();
  LoopListViewItem* OnGetItemByIndex(LoopListView* list, int index);
  void OnSnapNearestChanged(LoopListView* list, LoopListViewItem* item);
  // Runs `work` at the end of this frame, only while the object is active.
  void AtFrameEnd(std::function<void()> work);
  engine::Routine EndOfFrame(std::function<void()> work);
};

class UISuperScrollViewGallery : public engine::MonoBehaviour {
 public:
  engine::Handle<LoopListView> mLoopListView;
  float distance = 1080;
  void LateUpdate() override;
};

}  // namespace widgets
