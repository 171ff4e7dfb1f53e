// UIListView: a list that keeps one item object per index, cloned from a template under the
// content on first use and only hidden, never destroyed, when the list shrinks; after each resize
// it tells the callback the index and object name ("000".."998") of every shown item, in name
// order. At most 999 items.
//
// UIPageDotMgr: the page dots of a paged view. At most m_MaxLimit dots (named "00", "01", ...,
// under the dot template's parent); with more pages than dots the selected dot stays in the
// middle while the selection moves through the middle pages, and each frame the dots shrink with
// their distance from the selected one. A dot shows its child "Img_On" when selected and
// "Img_Off" when not.
//
// Main thread only. Items and dots are children of the layout and owned by it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object_template.h"

namespace widgets {

class UIListView : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  static constexpr int kMaxItems = 999;
  // (index, item name); may be empty.
  using OnCallBallInit = std::function<void(int, const std::string&)>;

  engine::Handle<engine::GameObject> m_Content;
  engine::Handle<engine::GameObject> m_ItemPerfab;
  std::map<std::string, engine::Handle<engine::GameObject>> m_dictItems;
  std::vector<engine::Handle<engine::GameObject>> m_usingItems;

  // Hides the template.
  void Awake() override;
  // Shows items 0..count-1 (count limited to 999; a negative count does nothing), then tells the
  // callback each shown item.
  void InitListViewContent(int count, const OnCallBallInit& onCallBallInit);
  void OnChangeValue(int count, const OnCallBallInit& onCallBallInit) {
    InitListViewContent(count, onCallBallInit);
  }
  // The item named after `index`, made when missing; activated.
  engine::GameObject* GetItem(int index);
  // Hides the item.
  void RecycleItem(engine::GameObject* item);
  static bool SortItem(const engine::Handle<engine::GameObject>& a,
                       const engine::Handle<engine::GameObject>& b);

  // "content" and "itemPrefab": paths from this object.
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  std::string m_contentPath, m_itemPath;
};

class UIPageDotMgr : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  static constexpr int kMaxItems = 999;

  engine::Handle<engine::GameObject> m_DotPerfab;
  int m_MaxLimit = 5;
  std::vector<engine::Handle<engine::GameObject>> m_Dots;

  // Hides the template.
  void Awake() override;
  // Scales the dots by their distance from the selected one (with m_MaxLimit - 1 pages or more).
  void LateUpdate() override;
  // Rebuilds the dots for `count` pages and selects page 0.
  void InitListViewContent(int count);
  void OnChangeValue(int count) { InitListViewContent(count); }
  void SetSelect(int index);
  // The dot that shows page `index` (-1 for a negative index).
  int GetRealIndex(int index) const;
  int currentSelect() const { return m_CurrentSelect; }
  int itemCount() const { return m_ItemCount; }

  // "dotPrefab": a path from this object; "maxLimit".
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  void ClearDots();
  engine::GameObject* GetDotItem();
  static void SetDotStatus(engine::GameObject* dot, bool status);

  int m_CurrentSelect = -1;
  int m_ItemCount = 1;
  std::string m_dotPath;
};

}  // namespace widgets
