// PanelManager: owns every UI panel. Scripts open and close panels by name; the manager loads
// the panel's template through the UI resource loader, attaches a LuaBehaviour (which forwards
// the lifecycle to the Lua functions named after the panel), gives the panel an id (its index in
// the panel table, reused after the panel is destroyed), parents it under its layer's canvas root
// ("Canvas0", "Canvas1", ...), keeps the stacking order within a layer, applies the function-type
// rules of the panel configuration (exclusion, accompanying panels, panels opened on close) and
// destroys hidden panels after their delete time.
//
// Main thread only. A component singleton owned by the engine; the panel table holds handles to
// the behaviours (owned by their panels' objects); the call-into-Lua adapter is borrowed.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "foundation/component_singleton.h"
#include "ui/lua_behaviour.h"
#include "ui/ui_config_manager.h"

namespace app {
class ICallLuaFuncAdapter;
}  // namespace app

namespace ui {

class PanelManager : public foundation::ComponentSingleton<PanelManager> {
 public:
  struct UIPanelShowInfo {
    std::string panelName;
    int func_type = -1;
    std::string closer;
    std::string opener;
  };

  static inline std::optional<int> GameEventID_Task_GuideImageGrayChange;
  static inline std::optional<int> GameEventID_Task_GuideObjActiveChange;
  static inline app::ICallLuaFuncAdapter* callLuaFuncAdapter = nullptr;
  static inline std::function<float()> getCameraScale;
  static inline std::function<std::optional<engine::Vector3>(unsigned)> getGetHeadPosition;
  static inline std::vector<engine::Handle<LuaBehaviour>> m_UIWindows;
  static inline int nullNumber = 0;
  static inline std::optional<std::map<unsigned, std::string>> registeredWidgetActivePathDic;
  static inline std::optional<std::vector<std::string>> registeredImageGrayPathList;
  static inline bool OutFactoryLog = true;

  std::function<void(std::string_view panelName, bool active)> onSetPanelActive;
  std::vector<std::string> m_LoadingUI;
  std::map<std::string, bool> m_UIInfo;
  std::vector<UIPanelShowInfo> m_PanelInfos;
  std::vector<engine::Handle<engine::Transform>> uiRoots;
  std::map<std::string, std::vector<std::string>> m_NeedToSiblingDic;

  using PidCallback = std::function<void(int)>;
  using LoadedCallback = std::function<void(const std::string&, engine::GameObject*)>;

  // The top UI object named "Canvas" (found by name on first use).
  engine::Transform* Parent();

  // Creates the panel table and the loading list and starts the repeating auto-removal pass.
  void Initialize();
  // The repeating auto-removal pass once Initialize has started it, else null.
  const engine::Coroutine* checkTimer() const { return m_checkTimer; }
  void ShowPanel(std::string panelName, int show, PidCallback func, int canvasLayer);
  void ShowPanelByID(int pid, int show, PidCallback func);
  LuaBehaviour* SetPanelActive(const std::string& panelName, bool active, LoadedCallback callBack);
  void SetPanelActive(LuaBehaviour* behaviour, bool active);
  void PreLoadPanel(const std::string& panelName);
  void CallLuaLoadUI(const std::string& panelName);
  bool IsActive(const std::string& panelName) const;
  bool IsUILoading() const { return !m_LoadingUI.empty(); }
  std::optional<std::vector<std::string>> GetActivePanelNames() const;
  void HidePanel(const std::string& panelName, bool isHide);
  void HideAllPanel();
  void CloseActivePanel(int func_type, const std::string& closer);
  void DestroyPanel(LuaBehaviour* behaviour);
  void DestroyPanel(const std::string& panelName);
  void DestroyAllPanel();
  int AddLuaBehaviour(LuaBehaviour* behaviour);
  static LuaBehaviour* GetLuaBehaviourByID(int pid);
  static LuaBehaviour* GetLuaBehaviourByID2(int pid, int subpid);
  static LuaBehaviour* GetLuaBehaviourByID3(int pid, int subpid, int sub_subpid);
  LuaBehaviour* GetLuaBehaviourByName(const std::string& panelName) const;
  engine::Transform* GetUIRoot(int canvas_type);
  void LoadTemplateObject(int pid, const std::string& abName, PidCallback func,
                          engine::GameObject* parent);

  // Internal steps.
  void OnUILoadComplete(const std::string& panelName, engine::GameObject* object,
                        const PidCallback& func, int canvasLayer);
  void OnPanelLoaded(LuaBehaviour* behaviour, int canvasLayer);
  void DoSetAsLastSibling(LuaBehaviour* behaviour);
  void DisposeExclusion(const std::string& name, const UIPanelInfo& record, bool show);
  void DisposeAssociated(const std::string& name, const UIPanelInfo& record, bool show);
  void OnCheckPanel();

  // --- Widget addressing ------------------------------------------------------------------------
  // Every operation resolves its widget from (pid, compid), (t_lua, compid), (pid, subpid,
  // compid) or (pid, subpid, sub_subpid, compid); a lookup that fails changes nothing and the
  // operation answers its default (-1, "", 0 or false).
  using ControlFactory =
      std::function<engine::Component*(LuaBehaviour*, const std::string&, const std::string&)>;
  static inline std::map<std::string, ControlFactory> uiControlFunc;

  static float GetCanvasWidth();
  static float GetCanvasHeight();
  static void DestroyPanelByName(std::string panelName);
  static bool IsPanelFading(std::string panelName);
  static std::string GetTransformPath(const engine::Transform* tf);
  static bool RegisterWidgetActiveNotice(unsigned id, const std::string& path);
  static void UnregisterWidgetActiveNotice(unsigned id, const std::string& path);
  static void RegisterImageGrayNotice(const std::string& path);
  static void UnregisterImageGrayNotice(const std::string& path);
  // Pushes the image-grey notice for the first listed path that the image's path ends with.
  static void PushImageGrayNotice(const engine::Transform* image, bool gray);

  static int GetPanelComponentByTypeName(LuaBehaviour* t_lua, const std::string& typeName,
                                         const std::string& subnode);
  static int GetPanelComponent(int pid, const std::string& typeName, const std::string& subnode);
  static int GetPanelComponent(int pid, int subpid, const std::string& typeName,
                               const std::string& subnode);
  static int GetPanelComponent(int pid, int subpid, int sub_subpid, const std::string& typeName,
                               const std::string& subnode);

  static int CloneSceneObject(LuaBehaviour* t_lua, int compid, const std::string& name);
  static int CloneSceneObject(int pid, int compid, const std::string& name);
  static int CloneSceneObject(int pid, int subpid, int compid, const std::string& name);
  static int CloneSceneObject(int pid, int subpid, int sub_subpid, int compid,
                              const std::string& name);

  static int GetPanelCloneSceneObject(LuaBehaviour* t_lua, int template_id, int parent_pid,
                                      int parent_subpid, int parent_sub_subpid, int parent_comid);
  static int GetPanelCloneSceneObject(int pid, int template_id, int parent_pid, int parent_subpid,
                                      int parent_sub_subpid, int parent_comid);
  static int GetPanelCloneSceneObject(int pid, int subpid, int template_id, int parent_pid,
                                      int parent_subpid, int parent_sub_subpid, int parent_comid);
  static int GetPanelCloneSceneObject(int pid, int subpid, int sub_subpid, int template_id,
                                      int parent_pid, int parent_subpid, int parent_sub_subpid,
                                      int parent_comid);

  static void SetParent(engine::GameObject* obj, int parent_pid, int parent_subpid,
                        int parent_sub_subpid, int parent_comid);

  static engine::GameObject* GetPanelCompomentObj(int pid, int compid);
  static engine::GameObject* GetPanelCompomentObj2(int pid, int subpid, int compid);
  static engine::GameObject* GetPanelCompomentObj3(int pid, int subpid, int sub_subpid, int compid);
  static engine::GameObject* GetBehaviourObject(LuaBehaviour* t_lua, int compid);

  static void SetActive(LuaBehaviour* t_lua, int compid, bool active);
  static bool GetActive(LuaBehaviour* t_lua, int compid);
  static std::string GetPath(LuaBehaviour* t_lua, int compid);
  static void DestroySceneObject(LuaBehaviour* t_lua, const std::string& path);

  template <class T>
  static T* GetComponent(int pid, int compid) {
    LuaBehaviour* b = GetLuaBehaviourByID(pid);
    return b ? b->GetBehaviour<T>(compid) : nullptr;
  }

  // Tests only: forgets the panel table and the statics of the widget operations.
  static void ResetStaticsForTesting();

 protected:
  void OnInit() override {}
  void OnRelease() override;

 private:
  UIPanelShowInfo* FindShowInfo(const std::string& name);
  UIPanelShowInfo& SetPanelShowInfo(const std::string& name);
  engine::Routine CheckPanelTimer();

  engine::Handle<engine::Transform> m_parent;
  engine::Coroutine* m_checkTimer = nullptr;
};

}  // namespace ui
