// UIWarpContent: a recycled list or grid beside the engine's scroll view. Only the lines near the
// visible part of the content have items (`viewCount` lines of `maxPerLine` cells); an item that
// scrolls out of that window is parked (inactive, index -1, in a first-in first-out queue) and
// reused for a line that scrolls in. Each time an item is given a data index it is placed, named
// after the index ("00".."09", "10", ...) and onInitializeItem is told the item's object and the
// index, so the caller can fill it. The list holds no data, only the number of elements.
//
// Lines are rows of a vertical list (scrolling along y, rows at negative local y from the
// content's pivot) or columns of a horizontal one (scrolling along x). The window follows the
// scroll view's value-changed event; jumps tween the content's local position and the window
// follows them the same way.
//
// Main thread only. Items are children of the content and owned by it: the list destroys one
// only when removing an element leaves more items than elements.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/ui/scroll_rect.h"
#include "ui/widget_components.h"

namespace widgets {

class UIWarpContentItem;

class UIWarpContent : public engine::MonoBehaviour,
                      public ui::IUIWarpContent,
                      public engine::ITemplateData {
 public:
  enum class Arrangement { Horizontal = 0, Vertical = 1 };
  // (item's scene object, data index).
  using OnInitializeItem = std::function<void(engine::GameObject*, int)>;

  OnInitializeItem onInitializeItem;
  Arrangement arrangement = Arrangement::Horizontal;
  // Cells per line: columns of a vertical list, rows of a horizontal one (1..50).
  int maxPerLine = 1;
  float cellWidth = 200;
  float cellHeight = 200;
  // Gaps between neighbouring cells along x and y (0..100).
  float cellWidthSpace = 0;
  float cellHeightSpace = 0;
  // Lines that have items (0..30).
  int viewCount = 5;
  engine::Handle<engine::ScrollRect> scrollRect;
  engine::Handle<engine::RectTransform> content;
  engine::Handle<engine::GameObject> goItemTemplate;

  // Sets the list up for `dataCount` elements (see the .cpp for the steps); with `resetPos` the
  // content goes back to the start.
  void Init(int dataCount, bool resetPos) override;
  // Parks every item; vertical lists go back to the top.
  void Clear();
  // Insert or remove one data element, keeping the shown items on their elements.
  void AddItem(int dataIndex);
  void DelItem(int dataIndex);
  engine::Vector3 getLocalPositionByIndex(int index) const;
  // The content's local position that JumpToIndex_New tweens to.
  engine::Vector3 getContentLocalPositionByIndex(int index) const;
  // Tweens of the content: to the line of `idx` (0.01 s), with that line's far edge at the
  // viewport's far edge (0.5 s), or to a share 0..1 of the scroll range (0.1 s).
  void JumpToIndex(int idx) override;
  void JumpToIndex_New(int idx) override;
  void JumpToPosByPercent(float per) override;
  // Remove or insert the data element at `dataIndex` (DelItem / AddItem, then a window refresh).
  void RemoveItem(int dataIndex) override;
  void InsertItem(int dataIndex) override;

  // The widget operations' entry points.
  void SetOnInitializeItem(ItemCallback callback) override {
    onInitializeItem = std::move(callback);
  }
  void SetViewCount(int count) override { viewCount = count; }
  void SetCellSize(float w, float h) override {
    cellWidth = w;
    cellHeight = h;
  }
  void set_arrangement(int a) override { arrangement = static_cast<Arrangement>(a); }

  int dataCount() const { return m_dataCount; }
  int curScrollPerLineIndex() const { return m_curScrollPerLineIndex; }
  // Live items in the order they became live, and the parked ones oldest first.
  std::vector<UIWarpContentItem*> liveItems() const;
  std::vector<UIWarpContentItem*> parkedItems() const;

  void Awake() override;
  void OnDestroy() override;
  // Fields as the layout gives them; scrollRect, content and goItemTemplate as paths from this
  // object ("" is the object itself).
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  friend class UIWarpContentItem;

  void setDataCount(int count);
  void onValueChanged(engine::Vector2 normalizedPosition);
  void setUpdateRectItem(int lineIndex);
  void createItem(int dataIndex);
  bool isExistDataByDataIndex(int dataIndex) const;
  int getCurScrollPerLineIndex() const;
  void setUpdateContentSize();
  engine::GameObject* addChild(engine::GameObject* goPrefab, engine::Transform* parent);
  void Park(UIWarpContentItem* item);
  void ResolveLayoutPaths();
  void Release();
  void TweenContentAxis(int axis, float target, float seconds);

  int m_dataCount = 0;
  int m_curScrollPerLineIndex = -1;
  std::vector<engine::Handle<UIWarpContentItem>> m_listItem;
  std::deque<engine::Handle<UIWarpContentItem>> m_unUseItem;
  std::vector<char> m_shownInWindow;  // scratch of setUpdateRectItem
  int m_refreshPass = 0;
  // Paths the layout gave, resolved at Awake (or at the first Init).
  std::optional<std::string> m_scrollRectPath, m_contentPath, m_templatePath;
};

// The item component the list adds to each clone of its template.
class UIWarpContentItem : public engine::MonoBehaviour {
 public:
  int Index() const { return m_index; }
  // Stores the index, places and names the item, and tells the owner's callback (index >= 0).
  void set_Index(int index);
  void set_WarpContent(UIWarpContent* owner) {
    m_warpContent = engine::Handle<UIWarpContent>(owner);
  }
  void OnDestroy() override { m_warpContent.reset(); }

 private:
  int m_index = -1;
  engine::Handle<UIWarpContent> m_warpContent;
};

}  // namespace widgets
