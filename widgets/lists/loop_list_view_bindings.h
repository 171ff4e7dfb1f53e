// Lua bindings of the recycling list package, module "LoopListView": LoopListView (InitListView
// with an item provider and optional settings, SetListItemCount, ResetListView,
// RefreshAllShownItem, MovePanelToItemIndex, NewListViewItem, the shown items and the snap
// index; mItemPrefabDataList, mItemSnapEnable, mOnSnapNearestChanged), LoopListViewItem (pool
// id, set-up flag, index, template name, snap distance), ItemPrefabConfData and
// LoopListViewInitParam (records copied by value, made with New()), ClickEventListener (Get,
// SetClickEventHandler), and the package's delegate types of module "System": the item provider
// Func_LoopListView_int_LoopListViewItem, Action_LoopListViewItem and the snap handler
// Action_LoopListView_LoopListViewItem.
//
// Main thread only; the list, its items and the listener are engine components.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterLoopListView(bridge::Binder& binder);
void RegisterLoopListViewItem(bridge::Binder& binder);
void RegisterItemPrefabConfData(bridge::Binder& binder);
void RegisterLoopListViewInitParam(bridge::Binder& binder);
void RegisterClickEventListener(bridge::Binder& binder);
void RegisterFuncLoopListViewIntLoopListViewItem(bridge::Binder& binder);
void RegisterActionLoopListViewItem(bridge::Binder& binder);
void RegisterActionLoopListViewLoopListViewItem(bridge::Binder& binder);

}  // namespace widgets
