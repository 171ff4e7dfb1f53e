// LuaBehaviour: the component that binds one panel's scene object to its Lua controller. It
// registers the panel with the panel manager and keeps the panel id, forwards the lifecycle to
// the Lua functions named after the object (name + ".Awake", ".Start", ...), holds the component
// cache whose indexes are the component ids of the widget operations, a list of extra objects,
// the widget callbacks given by Lua (button clicks debounced across all behaviours), and reports
// show, close and fade changes on the client event bus.
//
// ControlLuaBehaviour binds a nested item (a list item, a cloned sub-object) to a Lua module: it
// does not register as a panel, it is an entry of its parent's cache, and it calls the module's
// ".Create" and ".OnDestroy".
//
// Main thread only. Both are components owned by their game objects; the cache and the object
// list hold handles (an entry whose object was destroyed reads as missing).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/ui/ui_components.h"
#include "foundation/type_name.h"

namespace ui {

class LuaBehaviour : public engine::MonoBehaviour {
 public:
  static inline std::optional<int> GameEventID_Game_UIFadePlay;
  static inline std::optional<int> GameEventID_Game_UIShowClose;
  // Frame number of the last accepted click (shared by every behaviour).
  static inline int m_lastClick = 0;
  static constexpr int INVALID_ID = -1;
  // Enables the lookup warnings.
  static inline bool OutLog = true;

  int m_PanelIndex = -1;
  bool m_AutoRemove = true;
  float m_DeleteTime = 0;
  float m_CloseTime = 0;
  int m_CanvasType = 0;
  std::vector<engine::Handle<engine::Object>> objs;
  engine::Handle<engine::CanvasGroup> canvasGroup;
  float canvasAlpha = 1;
  bool isStarted = false;
  std::map<std::string, std::function<void()>> buttons;
  std::map<std::string, std::function<void(bool)>> toggles;
  std::map<std::string, std::function<void(int)>> dropdowns;
  std::map<std::string, std::function<void(float)>> sliders;
  std::map<std::string, std::function<void(std::string)>> inputFiles;
  std::map<const engine::Image*, std::string> m_imageSpriteDic;
  std::vector<engine::Handle<engine::Component>> behaviourCache;

  // Lifecycle.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The fade check.
  void Update() override;

  int PanelId() const { return m_PanelIndex; }
  bool auto_remove() const { return m_AutoRemove; }
  float delete_time() const { return m_DeleteTime; }
  float close_time() const { return m_CloseTime; }
  int canvas_type() const { return m_CanvasType; }

  // Click debounce: false when fewer than 3 frames have passed since the last accepted click.
  static bool CheckClick();
  // A canvas group exists and its alpha is below 1.
  bool IsFading() const;
  void OnClick();
  void OnClickEvent(engine::GameObject* go);

  // Cache entry `id`, or null (with a warning while OutLog is on).
  engine::Component* GetBehaviour(int id) const;
  // Cache entry `id` as a T, or null (a wrong type warns while OutLog is on).
  template <class T>
  T* GetBehaviour(int id) const {
    engine::Component* c = GetBehaviour(id);
    if (!c) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t && OutLog) {
      engine::Debug::LogWarning("LuaBehaviour.GetBehaviour<" +
                                std::string(foundation::ShortTypeName<T>()) +
                                "> faild behaviour type is " + c->componentType().name);
      engine::Debug::LogWarning(c->gameObject()->name());
    }
    return t;
  }
  int AddBehaviour(engine::Component* behaviour);
  int AddObj(engine::Object* obj);
  engine::Object* GetObjById(int id) const;
  // The scene object of cache entry compid, which must be a transform.
  engine::GameObject* GetSceneObjectById(int compid) const;
  // The scene object of cache entry compid of any component type.
  engine::GameObject* GetBehaviourObject(int compid) const;
  void SetImageSprite(const engine::Image* image, const std::string& spriteName);
  bool IsImageSpriteCorrect(const engine::Image* image, const std::string& spriteName) const;
  void ClearClick();
  void PanelClear();
  void ClearObjs();

  // Widget callbacks; see the header comment for the keys.
  void AddButtonClick(int compid, std::function<void()> luafunc);
  void RemoveButtonClick(int compid);
  void AddExButtonClick(int compid, std::function<void()> luafunc);
  void RemoveExButtonClick(int compid);
  void AddToggleChange(int compid, std::function<void(bool)> luafunc);
  void RemoveToggleChange(int compid);
  void AddDropDownChange(int compid, std::function<void(int)> luafunc);
  void RemoveDropDownChange(int compid);
  void AddSliderChange(int compid, std::function<void(float)> luafunc);
  void RemoveSliderChange(int compid);
  void OnValueChanged(int compid, std::function<void(std::string)> luafunc);
  void RemoveOnValueChanged(int compid);
  void InitDropdownView(int compid, const std::vector<std::string>& showNames, int index);

  // Recycled lists; each does nothing while m_PanelIndex is -1 or when compid names no list of
  // the kind.
  void InitWarpContent(int compid, int count, bool resetPos,
                       std::function<void(engine::GameObject*, int)> onInitializeItem);
  void SetViewCount(int compid, int count);
  void SetWarpContentCellSize(int compid, float cellWidth, float cellHeight);
  void InsertItem(int compid, int itemIndex);
  void RemoveItem(int compid, int itemIndex);
  void JumpToIndex(int compid, int itemIndex);
  void JumpToIndexNew(int compid, int itemIndex);
  void JumpToPosByPercent(int compid, float perVal);
  void InitWarpMultiContent(int compid, const std::vector<int>& typeArray,
                            std::function<void(engine::GameObject*, int, int)> onInitializeItem);
  void ClearWarpMultiContent(int compid);
  void JumpToIndex_Bottom_MultiWarp(int compid, int itemIndex, bool isJumpToLast,
                                    std::function<void()> luafunc);
  void InsertItemBytemplateIdx(int compid, int itemIndex, int templateIdx);
  void RemoveItemBydataIndex(int compid, int itemIndex);
  void InitWarpLoopContent(int compid, int dataCount,
                           std::function<void(engine::GameObject*, int, int)> onInitializeItem,
                           std::function<void(engine::GameObject*, int, int)> onSelectIndex);
  void ClearWarpLoopContent(int compid);
  void SetWarpLoopContentMoveDuration(int compid, float duration);
  void SetWarpLoopContentIndex(int compid, int itemIndex, bool isJumpTo);

 protected:
  // The list of the kind at compid while the behaviour has a panel id, else null.
  template <class T>
  T* ListOf(int compid) const {
    return m_PanelIndex == -1 ? nullptr : GetBehaviour<T>(compid);
  }
  // The clearing of the destroy entry.
  void ClearAll();
  // The fade-event push of the show and close entries.
  void PushShowClose(bool shown);
};

class ControlLuaBehaviour : public LuaBehaviour {
 public:
  std::string m_Name;
  std::string m_Module;
  int m_ParentIndex = -1;

  // Its waking looks no fade group up, so the fade check of Update never has one to check.
  ControlLuaBehaviour() { SetUpdateIdle(true); }

  void Awake() override {}
  void Start() override {}
  void OnDestroy() override;

  void Init(int pid, int t_pid, int dataIndex, const std::string& module);
  void Init(int t_pid) { m_PanelIndex = t_pid; }
};

}  // namespace ui
