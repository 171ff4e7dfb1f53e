// UIWarpMultiContent: a recycled single-column (or single-row) list whose elements use different
// item templates of different sizes, such as chat or mail lists. Every data element names one of
// the templates; items are clones of the templates, recycled per template. The window runs from
// the first element the scroll position reaches until the elements after it fill more than one
// view; positions and the first visible element are sums of template sizes plus the gap.
//
// It can also keep the scroll bars hidden while the list rests (shown for 0.5 s after each
// scroll movement), tween to the bottom of an element, and shift items by 300 units to open or
// close a gap. An element naming a template that does not exist is reported ("Wrong template
// index ! templateIdx: {0}"), has no size and gets no item.
//
// Main thread only. Owned by its game object; the items are children of the content.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/tween.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class UIWarpMultiContent;

// The item component on each clone of a template.
class UIWarpMultiContentItem : public engine::Component {
 public:
  int Index() const { return m_index; }
  // Stores the index, moves the item to its place, names it (a "0" in front below 10) and
  // reports it to the owner's callback when the index is 0 or more.
  void set_Index(int index);
  int TypeIdx() const { return m_typeIdx; }
  void set_TypeIdx(int typeIdx) { m_typeIdx = typeIdx; }
  void set_WarpContent(UIWarpMultiContent* owner) { m_owner = owner; }
  UIWarpMultiContent* warpMutliContent() const { return m_owner.get(); }
  // The callback again with the stored index and template (index 0 or more only).
  void RefreshData();

  void OnDestroy() override { m_owner = nullptr; }

 private:
  int m_index = -1;
  int m_typeIdx = 0;
  engine::Handle<UIWarpMultiContent> m_owner;
};

class UIWarpMultiContent : public engine::MonoBehaviour,
                           public engine::ITemplateData,
                           public ui::IUIWarpMultiContent {
 public:
  enum class Arrangement : int { Horizontal = 0, Vertical = 1 };
  // (item scene object, data index, template index).
  using OnInitializeItem = ItemCallback;

  OnInitializeItem onInitializeItem;
  Arrangement arrangement = Arrangement::Horizontal;
  // The gap between neighbouring items (0..50 in the editor).
  float cellSpace = 0;
  bool HideScrollBarStatic = false;
  engine::Handle<engine::ScrollRect> scrollRect;
  engine::Handle<engine::RectTransform> content;
  // A template index is a position in this array.
  std::vector<engine::Handle<engine::RectTransform>> itemTemplates;

  // One template index per data element.
  void Init(const std::vector<int>& templateIdxArray) override;
  void Clear() override;
  // Tweens (0.05 s) so that the far edge of element `index` comes to the far edge of the view,
  // never back past the remembered start; with isJumpToLast, refreshes the window and calls
  // `luafunc` when the tween has finished.
  void JumpToIndex_Bottom(int index, bool isJumpToLast, std::function<void()> luafunc) override;
  void JumpToLastComplete();
  // A new item of the template for `dataIndex`; the live entries from that list position on
  // move down by 300.
  void InsertItemBytemplateIdx(int dataIndex, int templateIdx) override;
  // The live entries from that list position on move up by 300; every live item of template 1
  // is destroyed.
  void RemoveItemBydataIndex(int dataIndex) override;
  engine::Vector3 getLocalPositionByIndex(int index) const;

  void SetOnInitializeItem(ItemCallback callback) override {
    onInitializeItem = std::move(callback);
  }

  // State, for the tests.
  const std::vector<int>& dataTemplateList() const { return m_dataTemplateList; }
  int curScrollPerLineIndex() const { return m_curScrollPerLineIndex; }
  const std::vector<engine::Handle<UIWarpMultiContentItem>>& liveItems() const {
    return m_listItem;
  }
  int parkedCount(int templateIdx) const;
  float closeScrollBarCounter() const { return m_CloseScrollBarCounter; }
  int getCurScrollPerLineIndex() const;
  int GetEndDataIndex(int startDataIndex) const;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  bool CheckTemplate(int templateIdx) const;
  // The size of the template along the scroll axis; 0 for one that does not exist.
  float TemplateSize(int templateIdx) const;
  bool HasTemplate(int templateIdx) const;
  void setDataCount(const std::vector<int>& array);
  void onValueChanged(engine::Vector2 position);
  void setUpdateRectItem(bool isNeedRefreshData);
  void setUpdateContentSize();
  UIWarpMultiContentItem* GetMatchItem(int dataIndex) const;
  UIWarpMultiContentItem* CreateItem(int dataIndex);
  UIWarpMultiContentItem* DequeueItem(int templateIdx, int dataIndex);
  void EnqueueItem(UIWarpMultiContentItem* item);
  UIWarpMultiContentItem* NewItem(int templateIdx);
  void FindScrollBarGroups();
  engine::Vector2 ScrollViewSizeDelta() const;

  std::vector<int> m_dataTemplateList;
  int m_curScrollPerLineIndex = -1;
  std::vector<engine::Handle<UIWarpMultiContentItem>> m_listItem;
  std::map<int, std::deque<engine::Handle<UIWarpMultiContentItem>>> m_unUseItem;
  float m_scrollRectSize = 0;
  engine::Vector2 m_lastPos;
  engine::Vector2 m_prePos;
  float m_CloseScrollBarCounter = 0;
  engine::Handle<engine::CanvasGroup> m_verticalCanvasGroup;
  engine::Handle<engine::CanvasGroup> m_horizontalCanvasGroup;
  std::function<void()> m_LuaJumpToLastCompleteFun;
  // Paths of template data (from the list's object), resolved at creation.
  std::string m_scrollPath;
  std::string m_contentPath;
  std::vector<std::string> m_templatePaths;
};

}  // namespace widgets
