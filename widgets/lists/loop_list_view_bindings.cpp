#include "widgets/lists/loop_list_view_bindings.h"

#include <optional>
#include <string>
#include <vector>

#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "engine/game_object.h"
#include "widgets/lists/click_event_listener.h"
#include "widgets/lists/loop_list_view.h"

namespace widgets {
namespace {

using Provider = bridge::Delegate<LoopListViewItem*(LoopListView*, int)>;
using SnapHandler = bridge::Delegate<void(LoopListView*, LoopListViewItem*)>;

LoopListView::ItemProvider Native(Provider provider) {
  if (!provider) return nullptr;
  return [provider = std::move(provider)](LoopListView* list, int index) {
    return provider(list, index);
  };
}

}  // namespace

void RegisterLoopListView(bridge::Binder& binder) {
  using C = LoopListView;
  binder.BeginClass<C, engine::MonoBehaviour>("LoopListView")
      .Method("InitListView",
              [](C& c, int count, Provider provider, std::optional<LoopListViewInitParam> param) {
                return c.InitListView(count, Native(std::move(provider)),
                                      param ? &*param : nullptr);
              })
      .Method("SetListItemCount",
              [](C& c, int count, std::optional<bool> resetPos) {
                c.SetListItemCount(count, resetPos.value_or(true));
              })
      .Method("ResetListView",
              [](C& c, std::optional<bool> resetPos) { c.ResetListView(resetPos.value_or(true)); })
      .Method("RefreshAllShownItem", [](C& c) { c.RefreshAllShownItem(); })
      .Method("MovePanelToItemIndex",
              [](C& c, int index, float offset) { c.MovePanelToItemIndex(index, offset); })
      .Method("NewListViewItem",
              [](C& c, const std::string& name) { return c.NewListViewItem(name); })
      .Method("UpdateAllShownItemSnapData", [](C& c) { c.UpdateAllShownItemSnapData(); })
      .Method("GetShownItemByIndex", [](const C& c, int i) { return c.GetShownItemByIndex(i); })
      .Property("ItemTotalCount", [](const C& c) { return c.ItemTotalCount(); })
      .Property("ShownItemCount", [](const C& c) { return c.ShownItemCount(); })
      .Property("CurSnapNearestItemIndex", [](const C& c) { return c.CurSnapNearestItemIndex(); })
      .Property(
          "mItemPrefabDataList", [](const C& c) { return c.mItemPrefabDataList; },
          [](C& c, std::vector<ItemPrefabConfData> list) {
            c.mItemPrefabDataList = std::move(list);
          })
      .Field("mItemSnapEnable", &C::mItemSnapEnable)
      .Property(
          "mOnSnapNearestChanged",
          [](const C& c) {
            return c.mOnSnapNearestChanged ? SnapHandler(c.mOnSnapNearestChanged) : SnapHandler();
          },
          [](C& c, SnapHandler handler) {
            if (!handler) {
              c.mOnSnapNearestChanged = nullptr;
              return;
            }
            c.mOnSnapNearestChanged = [handler = std::move(handler)](LoopListView* list,
                                                                     LoopListViewItem* item) {
              handler(list, item);
            };
          })
      .EndClass();
}

void RegisterLoopListViewItem(bridge::Binder& binder) {
  using C = LoopListViewItem;
  binder.BeginClass<C, engine::MonoBehaviour>("LoopListViewItem")
      .Field("ItemId", &C::ItemId)
      .Field("IsInitHandlerCalled", &C::IsInitHandlerCalled)
      .Field("ItemIndex", &C::ItemIndex)
      .Field("ItemPrefabName", &C::ItemPrefabName)
      .Field("DistanceWithViewPortSnapCenter", &C::DistanceWithViewPortSnapCenter)
      .EndClass();
}

void RegisterItemPrefabConfData(bridge::Binder& binder) {
  using C = ItemPrefabConfData;
  binder.BeginClass<C>("ItemPrefabConfData")
      .Constructor<>()
      .Property(
          "mItemPrefab", [](const C& c) { return c.mItemPrefab.get(); },
          [](C& c, engine::GameObject* go) {
            c.mItemPrefab = engine::Handle<engine::GameObject>(go);
          })
      .Field("mPadding", &C::mPadding)
      .EndClass();
}

void RegisterLoopListViewInitParam(bridge::Binder& binder) {
  using C = LoopListViewInitParam;
  binder.BeginClass<C>("LoopListViewInitParam")
      .Constructor<>()
      .Field("mDistanceForRecycle0", &C::mDistanceForRecycle0)
      .Field("mDistanceForNew0", &C::mDistanceForNew0)
      .Field("mDistanceForRecycle1", &C::mDistanceForRecycle1)
      .Field("mDistanceForNew1", &C::mDistanceForNew1)
      .Field("mSmoothDumpRate", &C::mSmoothDumpRate)
      .Field("mSnapFinishThreshold", &C::mSnapFinishThreshold)
      .Field("mSnapVecThreshold", &C::mSnapVecThreshold)
      .Field("mItemDefaultWithPaddingSize", &C::mItemDefaultWithPaddingSize)
      .EndClass();
}

void RegisterClickEventListener(bridge::Binder& binder) {
  using C = ClickEventListener;
  binder.BeginClass<C, engine::MonoBehaviour>("ClickEventListener")
      .Function("Get", [](engine::GameObject* go) { return C::Get(go); })
      .Method("SetClickEventHandler",
              [](C& c, bridge::Delegate<void(engine::GameObject*)> handler) {
                if (!handler) return c.SetClickEventHandler(nullptr);
                c.SetClickEventHandler(
                    [handler = std::move(handler)](engine::GameObject* go) { handler(go); });
              })
      .EndClass();
}

void RegisterFuncLoopListViewIntLoopListViewItem(bridge::Binder& binder) {
  binder.RegisterDelegate<LoopListViewItem*(LoopListView*, int)>(
      "Func_LoopListView_int_LoopListViewItem");
}

void RegisterActionLoopListViewItem(bridge::Binder& binder) {
  binder.RegisterDelegate<void(LoopListViewItem*)>("Action_LoopListViewItem");
}

void RegisterActionLoopListViewLoopListViewItem(bridge::Binder& binder) {
  binder.RegisterDelegate<void(LoopListView*, LoopListViewItem*)>(
      "Action_LoopListView_LoopListViewItem");
}

}  // namespace widgets
