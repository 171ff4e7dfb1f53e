// Lua bindings of the lists and pagers scripts drive by class: UIListView and UIPageDotMgr
// (creation and late steps, InitListViewContent, OnChangeValue, SetSelect; their fields),
// UIPageView (Init, JumpTo, OnBeginDrag, OnEndDrag; m_speed, m_turnPageParam),
// PassCardScrollView (Start, CalculateBottomIndex, JumpTo), the recycling list's adapter
// "UIScrollViewAssister" (InitListViewContent, OnChangeValue, OnSelectItem, UpdateListViewInfo,
// MovePanelToItemIndex; m_ListViewInitParam, a LoopListView.LoopListViewInitParam read and
// assigned as a copy) and the recycled grid list's item
// delegate UIWarpContent.OnInitializeItem (item object, data index). Callbacks are Lua
// functions (nil for none). UIListView.m_dictItems reads as an array of the cached items in
// name order (the bridge carries no dictionaries).
//
// Main thread only; the classes are engine components.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterUIListView(bridge::Binder& binder);
void RegisterUIPageDotMgr(bridge::Binder& binder);
void RegisterUIPageView(bridge::Binder& binder);
void RegisterPassCardScrollView(bridge::Binder& binder);
// UISuperScrollViewAssister under its registry name.
void RegisterUIScrollViewAssister(bridge::Binder& binder);
void RegisterUIWarpContentDelegates(bridge::Binder& binder);

}  // namespace widgets
