#include "widgets/lists/ui_super_scroll_view_assister.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"

namespace widgets {

void UISuperScrollViewAssister::Awake() {
  m_LoopListView = engine::Handle<LoopListView>(GetComponent<LoopListView>());
}

engine::Routine UISuperScrollViewAssister::EndOfFrame(std::function<void()> work) {
  co_await engine::WaitForEndOfFrame{};
  work();
}

void UISuperScrollViewAssister::AtFrameEnd(std::function<void()> work) {
  if (!gameObject()->activeInHierarchy()) return;  // dropped, not queued
  StartCoroutine(EndOfFrame(std::move(work)));
}

void UISuperScrollViewAssister::InitListViewContent(int count, OnCallBallInit onCallBallInit) {
  AtFrameEnd([this, count, cb = std::move(onCallBallInit)]() mutable {
    LoopListView* list = m_LoopListView.get();
    if (!list) return;
    if (!m_Init) {
      ListViewInitParam param = m_ListViewInitParam;
      list->InitListView(count, Provider(), &param);
    } else {
      list->SetListItemCount(count, false);
      list->ResetListView(true);
      list->RefreshAllShownItem();
    }
    m_ItemCount = count;
    m_OnCallBallInit = std::move(cb);
    m_Init = true;
  });
}

void UISuperScrollViewAssister::OnChangeValue(int count, OnCallBallInit onCallBallInit) {
  m_ItemCount = count;
  if (LoopListView* list = m_LoopListView.get())
    list->InitListView(count,
                       [this](LoopListView* l, int index) { return OnGetItemByIndex(l, index); });
  m_OnCallBallInit = std::move(onCallBallInit);
}

void UISuperScrollViewAssister::OnSelectItem(OnCallBallSelect onCallBallSelect) {
  AtFrameEnd([this, cb = std::move(onCallBallSelect)]() mutable {
    if (LoopListView* list = m_LoopListView.get())
      list->mOnSnapNearestChanged = [self = engine::Handle<UISuperScrollViewAssister>(this)](
                                        LoopListView* l, LoopListViewItem* item) {
        if (UISuperScrollViewAssister* a = self.get()) a->OnSnapNearestChanged(l, item);
      };
    m_OnCallBallSelect = std::move(cb);
  });
}

void UISuperScrollViewAssister::UpdateListViewInfo() {
  AtFrameEnd([this] {
    if (LoopListView* list = m_LoopListView.get()) list->ResetListView(false);
  });
}

void UISuperScrollViewAssister::MovePanelToItemIndex(int itemIndex, float offset) {
  AtFrameEnd([this, itemIndex, offset] {
    if (LoopListView* list = m_LoopListView.get()) list->MovePanelToItemIndex(itemIndex, offset);
  });
}

// The list may outlive the adapter: its callbacks hold the adapter weakly.
LoopListView::ItemProvider UISuperScrollViewAssister::Provider() {
  return [self = engine::Handle<UISuperScrollViewAssister>(this)](LoopListView* l,
                                                                  int index) -> LoopListViewItem* {
    UISuperScrollViewAssister* a = self.get();
    return a ? a->OnGetItemByIndex(l, index) : nullptr;
  };
}

LoopListViewItem* UISuperScrollViewAssister::OnGetItemByIndex(LoopListView* list, int index) {
  if (index < 0 || index >= m_ItemCount) return nullptr;
  LoopListViewItem* item = list->NewListViewItem(kItemTemplate);
  if (!item) return nullptr;
  if (!item->IsInitHandlerCalled) {
    item->IsInitHandlerCalled = true;
    char name[48];
    std::snprintf(name, sizeof name, "%s_%02d", kItemTemplate, item->ItemId);
    item->gameObject()->set_name(name);
  }
  if (m_OnCallBallInit) m_OnCallBallInit(index, item->gameObject()->name());
  return item;
}

void UISuperScrollViewAssister::OnSnapNearestChanged(LoopListView* list, LoopListViewItem*) {
  const int index = list->CurSnapNearestItemIndex();
  if (index >= 0 && index < m_ItemCount && m_OnCallBallSelect) m_OnCallBallSelect(index);
}

void UISuperScrollViewGallery::LateUpdate() {
  LoopListView* list = mLoopListView.get();
  if (!list) return;
  list->UpdateAllShownItemSnapData();
  for (int i = 0; i < list->ShownItemCount(); ++i) {
    LoopListViewItem* item = list->GetShownItemByIndex(i);
    if (!item || item->transform()->childCount() == 0) continue;
    engine::Transform* child = item->transform()->GetChild(0);
    const float k =
        std::clamp(1 - std::fabs(item->DistanceWithViewPortSnapCenter) / distance, 0.4f, 1.0f);
    if (auto* group = child->GetComponent<engine::CanvasGroup>()) group->alpha = k;
    child->set_localScale({k, k, 1});
  }
}

}  // namespace widgets
