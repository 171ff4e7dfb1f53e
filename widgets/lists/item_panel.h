// ItemPanel: the content rectangle of a scroll list filled from a list of data objects with
// pooled items (the object cache pool's instance; each item gets its data object and index
// through IPanelItem::ItemRefresh). Three fills:
//   ItpRefreshItem      all at once; at the end of the frame the end step counts them, calls
//                       overMethod and selects one item;
//   ItpAddRefreshItem   page by page: one page, then the next each time the scroll view reaches
//                       its end, with an end-reached callback at most every callMaxTime seconds;
//   ItpLoopRefreshItem  a sliding window of pageCount items, cellValue apart: the end scrolled
//                       to gets an item and the other end loses one.
// The scroll listener and the end predicates are set up at creation, only when IsPage is set.
// Items are named "item&" followed by an index. A data object is its text form here (the
// scripts' bridge passes the fills nothing else).
//
// Nothing in the system calls the fills; a layout that carries the component runs its creation
// step. Main thread only. Owned by its game object; items belong to the pool.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"
#include "widgets/lists/object_cache_pool.h"

namespace widgets {

class ItemPanel : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  using ItemData = std::string;
  using CallbackRetBool = std::function<bool()>;
  static constexpr const char* itemSlotName = "item&";

  engine::Handle<engine::ScrollRect> itpScr;
  bool IsPage = false;
  bool IsLoop = false;
  int pageCount = 5;
  float cellValue = 80;
  int callMaxTime = 10;
  std::vector<engine::Handle<ObjectCache>> itemList;
  engine::Handle<engine::GameObject> template_;
  std::function<void()> toBottomCallback;

  void ItpRefreshItem(const std::vector<ItemData>& itemDatas, const std::string& loadTemplateKey,
                      std::function<void()> overMethod, int selectIdx);
  // The paged and sliding fills share the caller's list (itmClean empties it).
  void ItpAddRefreshItem(std::shared_ptr<std::vector<ItemData>> itemDatas,
                         const std::string& loadTemplateKey, std::function<void()> overMethod);
  void ItpLoopRefreshItem(std::shared_ptr<std::vector<ItemData>> itemDatas,
                          const std::string& loadTemplateKey, std::function<void()> overMethod);
  void AddItemToBottom(const ItemData& itemData, const std::string& loadTemplateKey);
  void itmClean();

  bool isInit() const { return m_isInit; }
  int curLastIdx() const { return m_curLastIdx; }
  engine::GameObject* preloadItemObj() const { return m_preloadItemObj.get(); }
  // The scroll listeners (installed at creation in paged mode).
  void scrollValueChanged(engine::Vector2 position);
  void scrollValueChangedLoop(engine::Vector2 position);

  void Awake() override;
  void OnDestroy() override { itmClean(); }
  // Template data: the settings under their names, "template" as a path from the panel.
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  engine::GameObject* ItemSource(const std::string& key);
  void ReturnAll();
  // Takes an item from the pool, names it, activates it and gives it the data object.
  ObjectCache* Show(const ItemData& data, int index, bool append = true);
  void Refresh(ObjectCache* item, const ItemData& data, int index);
  void ShowPage(int from, int to);
  void LoopItemsToShowBottom(const std::vector<ItemData>& objs, const std::function<void()>& cb);
  void LoopItemsToShowTop(const std::vector<ItemData>& objs, const std::function<void()>& cb);
  void SetHeight();
  engine::Routine WaitFinished(int count, std::function<void()> overMethod, int selectIdx);

  bool m_isInit = false;
  std::shared_ptr<std::vector<ItemData>> m_itemDatas;
  engine::Handle<engine::RectTransform> m_mTrans;
  int m_curLastIdx = -1;
  engine::Handle<engine::GameObject> m_preloadItemObj;
  std::string m_curTemplatePath;
  CallbackRetBool IsToTop;
  CallbackRetBool IsToBottom;
  float m_callBottomCallbackTime = 0;
  std::string m_templatePath;
};

}  // namespace widgets
