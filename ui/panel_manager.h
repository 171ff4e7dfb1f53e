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

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/seam.h"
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
  // The scripts' side of the panels; filled by the registry's panel set-up while the Lua manager
  // lives, emptied by the release.
  static inline engine::Seam<app::ICallLuaFuncAdapter*> callLuaFuncAdapter{
      "PanelManager.callLuaFuncAdapter", nullptr};
  // The game view's camera scale; filled by the registry's panel set-up.
  static inline engine::Seam<std::function<float()>> getCameraScale{"PanelManager.getCameraScale"};
  // An entity's head position; nothing fills it.
  static inline engine::Seam<std::function<std::optional<engine::Vector3>(unsigned)>>
      getGetHeadPosition{"PanelManager.getGetHeadPosition"};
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

  // The item (and nested item) of a panel as a ControlLuaBehaviour; another behaviour in that
  // slot counts as missing.
  static ControlLuaBehaviour* GetControlBehaviourByID2(int pid, int subpid);
  static ControlLuaBehaviour* GetControlBehaviourByID3(int pid, int subpid, int sub_subpid);

  // --- Buttons, toggles, dropdowns, sliders and pointer events ---------------------------------
  // Core forms; the scripts also reach each through (pid, compid), (pid, subpid, compid) and
  // (pid, subpid, sub_subpid, compid).
  static void SetButtonEnable(LuaBehaviour* t_lua, int compid, bool isenable);
  static void SetButtonValue(LuaBehaviour* t_lua, int compid, const std::string& content);
  static std::string GetButtonValue(LuaBehaviour* t_lua, int compid);
  static void ButtonAddClick(LuaBehaviour* t_lua, int compid, std::function<void()> luafunc);
  static void ButtonRemoveClick(LuaBehaviour* t_lua, int compid);
  static void SetExButtonEnable(LuaBehaviour* t_lua, int compid, bool isenable);
  static void SetExButtonValue(LuaBehaviour* t_lua, int compid, const std::string& content);
  static std::string GetExButtonValue(LuaBehaviour* t_lua, int compid);
  static void ExButtonAddClick(LuaBehaviour* t_lua, int compid, std::function<void()> luafunc);
  static void ExButtonRemoveClick(LuaBehaviour* t_lua, int compid);

  static void SetToggleEnable(LuaBehaviour* t_lua, int compid, bool isenable);
  static void SetToggleisOn(LuaBehaviour* t_lua, int compid, bool ison);
  static bool GetToggleValue(LuaBehaviour* t_lua, int compid);
  static void AddToggleChange(LuaBehaviour* t_lua, int compid, std::function<void(bool)> luafunc);
  static void RemoveToggleChange(LuaBehaviour* t_lua, int compid);

  static void InitDropdownValue(LuaBehaviour* t_lua, int compid,
                                const std::vector<std::string>& content, int index);
  static std::string GetCurDropdowmValue(LuaBehaviour* t_lua, int compid);
  static void AddDropdownChange(LuaBehaviour* t_lua, int compid, std::function<void(int)> luafunc);
  static void RemoveDropdownChange(LuaBehaviour* t_lua, int compid);

  static void SetSliderValue(LuaBehaviour* t_lua, int compid, float value);
  static void SetSliderMinValue(LuaBehaviour* t_lua, int compid, float value);
  static void SetSliderMaxValue(LuaBehaviour* t_lua, int compid, float value);
  static float GetSliderValue(LuaBehaviour* t_lua, int compid);
  static float GetSliderMinValue(LuaBehaviour* t_lua, int compid);
  static float GetSliderMaxValue(LuaBehaviour* t_lua, int compid);
  static void AddSliderChange(LuaBehaviour* t_lua, int compid, std::function<void(float)> luafunc);
  static void RemoveSliderChange(LuaBehaviour* t_lua, int compid);
  static void ChangeSliderValue(LuaBehaviour* t_lua, int compid, float value, float duration);

  // Pointer events of a widget object: each SetEvent appends a callback of its kind to the
  // object's EventTriggerListener, each DelEvent removes every callback of that kind.
  static void SetEvent(engine::GameObject* obj, engine::PointerEvent kind,
                       std::function<void()> luafunc);
  static void DelEvent(engine::GameObject* obj, engine::PointerEvent kind);
  // The operation names of the nine kinds ("ClickDown" for SetEventClickDown/DelEventClickDown).
  static const std::vector<std::pair<std::string, engine::PointerEvent>>& PointerEventNames();

  // --- Texts and input fields -------------------------------------------------------------------
  static void SetTextValue(LuaBehaviour* t_lua, int compid, const std::string& content);
  static void SetTextValueAutoSize(LuaBehaviour* t_lua, int compid, const std::string& content);
  static std::string GetTextValue(LuaBehaviour* t_lua, int compid);
  // In UTF-16 units.
  static int GetTextLength(LuaBehaviour* t_lua, int compid);
  // Colours 0..1; a group with a negative component stays as it is.
  static void SetTextColor(LuaBehaviour* t_lua, int compid, float r, float g, float b, float a,
                           float outline_r, float outline_g, float outline_b, float outline_a,
                           float shadow_r, float shadow_g, float shadow_b, float shadow_a);
  static void SetTextAlignment(LuaBehaviour* t_lua, int compid, int type);
  static float GetTextPreferredWidth(LuaBehaviour* t_lua, int compid);
  static std::string FilterEmoji(const std::string& str);
  static void ShowInlieSpriteText(const std::optional<std::string>& Str, engine::Text* t_text);

  static void SetInputFieldValue(LuaBehaviour* t_lua, int compid, const std::string& content);
  static void SetInputLimit(LuaBehaviour* t_lua, int compid, int len);
  static void SetInputType(LuaBehaviour* t_lua, int compid, int itype);
  static void SelectInputAll(LuaBehaviour* t_lua, int compid);
  static std::string GetInputFieldValue(LuaBehaviour* t_lua, int compid);
  static bool OnValueChanged(LuaBehaviour* t_lua, int compid,
                             std::function<void(std::string)> luaFun);
  static bool RemoveValueChanged(LuaBehaviour* t_lua, int compid);

  // --- Tween animations -------------------------------------------------------------------------
  static int GetTweenAnimation(LuaBehaviour* t_lua, int type, const std::string& subnode);
  static void TweenAnimationPlayMove(LuaBehaviour* t_lua, int compid, float p_duration,
                                     float p_delay, bool isfrom, engine::Vector3 pos);
  static void TweenAnimationPlayMove_Type(LuaBehaviour* t_lua, int compid, int p_easeType,
                                          float p_duration, float p_delay, bool isfrom,
                                          engine::Vector3 pos);
  static void SetTweenAnimationPlayMove(LuaBehaviour* t_lua, int compid, float duration,
                                        float p_delay, bool isfrom, engine::Vector3 start_pos,
                                        engine::Vector3 end_pos);
  static void TweenBezierAnimationPlayMove(LuaBehaviour* t_lua, int compid, float of1x, float of1y,
                                           float of2x, float of2y);
  static void TweenAnimationPlayScale(LuaBehaviour* t_lua, int compid, float p_duration,
                                      float p_delay, bool isfrom, engine::Vector3 scale);
  static void TweenAnimationPlayEnd(LuaBehaviour* t_lua, int compid, float p_duration,
                                    engine::Vector3 end);
  static void TweenAnimationPlayText(LuaBehaviour* t_lua, int compid, float p_duration,
                                     const std::string& toStr);
  static void TweenAnimationPlayFade(LuaBehaviour* t_lua, int compid, float p_duration,
                                     float p_delay, bool isfrom, float value);
  static void TweenAnimationPlayFade_Type(LuaBehaviour* t_lua, int compid, int p_easeType,
                                          float p_duration, float p_delay, bool isfrom,
                                          float value);
  static void TweenAnimationPlay(LuaBehaviour* t_lua, int compid, bool isRestart);
  static void TweenAnimationPlayAll(LuaBehaviour* t_lua, int compid);
  static void TweenAnimationRewind(LuaBehaviour* t_lua, int compid);
  static void TweenAnimationRewindAll(LuaBehaviour* t_lua, int compid);
  static void TweenAnimationPlayForward(LuaBehaviour* t_lua, int compid);
  static void TweenAnimationPlayBackwards(LuaBehaviour* t_lua, int compid);
  static void RemoveAllOnComplete(LuaBehaviour* t_lua, int compid);
  static void SetOnComplete(LuaBehaviour* t_lua, int compid, std::function<void()> func);
  static void SetOnPlay(LuaBehaviour* t_lua, int compid, bool istrue,
                        std::function<void(bool)> func);

  // --- Transforms, positions and scroll views ---------------------------------------------------
  // "Obj" operations: the entry as a transform.
  static float GetObjPositionX(LuaBehaviour* t_lua, int compid);
  static float GetObjPositionY(LuaBehaviour* t_lua, int compid);
  static void SetObjPosition(LuaBehaviour* t_lua, int compid, float p_x, float p_y);
  static void SetObjRelativePosition(LuaBehaviour* t_lua, int compid, float p_x, float p_y);
  static void SetObjPositionByTemplate(LuaBehaviour* t_lua, int template_id, int com_id, float p_x,
                                       float p_y);
  static void ResetObj(LuaBehaviour* t_lua, int template_id, int com_id);
  static void SetObjSize(LuaBehaviour* t_lua, int compid, float width, float hight);
  static void SetObjRotation(LuaBehaviour* t_lua, int compid, float r_x, float r_y, float r_z);
  static void SetObjRotationAbsolute(LuaBehaviour* t_lua, int compid, float r_x, float r_y,
                                     float r_z);
  static void SetObjOffset_X(LuaBehaviour* t_lua, int compid, float offset);
  static void SetObjName(LuaBehaviour* t_lua, int compid, const std::string& name);
  static void SetObjFirstSibling(LuaBehaviour* t_lua, int compid);
  static void SetObjLastSibling(LuaBehaviour* t_lua, int compid);
  static void SetSiblingIndex(LuaBehaviour* t_lua, int compid, int p_index);
  static void SetCanvasAlpha(LuaBehaviour* t_lua, int compid, float _alpha);
  // Rect transform operations: the entry as a rect transform.
  static void SetLocalScale(LuaBehaviour* t_lua, int compid, float x, float y, float z);
  static void SetLocalPosition(LuaBehaviour* t_lua, int compid, float x, float y, float z);
  static void SetLocalRotation(LuaBehaviour* t_lua, int compid, float x, float y, float z);
  static engine::Vector3 GetLocalPosition(LuaBehaviour* t_lua, int compid);
  static void SetSizeDelta(LuaBehaviour* t_lua, int compid, float width, float height);
  static engine::Vector2 GetSizeDelta(LuaBehaviour* t_lua, int compid);
  static void SetAnchoredPosition(LuaBehaviour* t_lua, int compid, float x, float y);
  static engine::Vector2 GetAnchoredPosition(LuaBehaviour* t_lua, int compid);
  static void SetOffsetMin(LuaBehaviour* t_lua, int compid, float x, float y);
  static engine::Vector2 GetOffsetMin(LuaBehaviour* t_lua, int compid);
  static void SetOffsetMax(LuaBehaviour* t_lua, int compid, float x, float y);
  static engine::Vector2 GetOffsetMax(LuaBehaviour* t_lua, int compid);
  // Layouts and scroll views.
  static void SetGridLayoutGroupSpacing(LuaBehaviour* t_lua, int compid, int SpacingX,
                                        int SpacingY);
  static engine::Vector2 GetGridLayoutGroupSpacing(const engine::GridLayoutGroup* grid);
  static void StopMovement(LuaBehaviour* t_lua, int compid);
  static void AddScrollRectChange(LuaBehaviour* t_lua, int compid,
                                  std::function<void(float, float)> luaFun);
  static void RemoveScrollValueChanged(LuaBehaviour* t_lua, int compid);
  static void SetScrollRectVertical(LuaBehaviour* t_lua, int compid, bool b);
  static void SetScrollRectHorizontal(LuaBehaviour* t_lua, int compid, bool b);
  // "UI" operations: the object of the entry, of any component type.
  static engine::Vector2 GetUIPosition(engine::GameObject* obj);
  static engine::Vector2 GetUIPositionInScreen(engine::GameObject* obj);
  static engine::Vector2 GetUIPositionInCanvas(engine::GameObject* obj);
  static engine::Vector3 GetUI3DPosition(engine::GameObject* obj);
  static void SetUIPosition(engine::GameObject* obj, float p_x, float p_y, bool isAnchord);
  static void SetUIRootScale(LuaBehaviour* t_lua, float s_x, float s_y, float s_z);
  static void SetUIScale(engine::GameObject* obj, float s_x, float s_y, float s_z);
  static void SetUIScaleWithGameView(engine::GameObject* obj, float s_x, float s_y, float s_z);
  static void SetUISize(engine::GameObject* obj, float width, float hight);
  static engine::Vector2 GetUISize(engine::GameObject* obj);
  static void SetUIRotation(engine::GameObject* obj, float x, float y, float z);
  static void SetUIAnchorType(engine::GameObject* obj, int atype);
  static void SetUIPos_Size(engine::GameObject* obj, float p_x, float p_y, float p_w, float p_h);
  static void SetSibling_Index(engine::GameObject* obj, int index);
  // The pointer.
  static engine::Vector3 GetMousePos();
  static engine::Vector2 GetUIMousePos();

  // --- Skeletons, particles, frame animations and followers -------------------------------------
  // Core forms on UISpine, UIParticle and FollowItem entries; the frame animations take the
  // object.
  static void SetSpine(LuaBehaviour* t_lua, int compid, const std::string& spineName,
                       std::function<void()> m_func);
  static void SetSpineSkin(LuaBehaviour* t_lua, int compid, const std::string& spineName);
  static void SpinePlay(LuaBehaviour* t_lua, int compid, const std::string& animName, bool p_isloop,
                        std::function<void()> func);
  static void SpineStop(LuaBehaviour* t_lua, int compid);
  static void DeleteSpine(LuaBehaviour* t_lua, int compid);
  // A negative colora does nothing.
  static void SpineFadeIn(LuaBehaviour* t_lua, int compid, float colora, int speed);
  static void SetSpineGray(LuaBehaviour* t_lua, int compid, bool isGray);
  static void SetAnimationMix(LuaBehaviour* t_lua, int compid, const std::string& AniName1,
                              const std::string& AniName2, float duration);
  static float GetAnimEndTime(LuaBehaviour* t_lua, int compid);

  static void SetParticle(LuaBehaviour* t_lua, int compid, const std::string& spineName);
  static void SetParticleScale(LuaBehaviour* t_lua, int compid, engine::Vector3 scale);
  static void SetParticlePos(LuaBehaviour* t_lua, int compid, engine::Vector3 pos);
  static void PlayParticle(LuaBehaviour* t_lua, int compid);
  static void SetMaterialAttribute(LuaBehaviour* t_lua, int compid, const std::string& name,
                                   float value);
  static void RemoveParticleAllChildren(LuaBehaviour* t_lua, int compid);

  static void PlayBaseResAnim(engine::GameObject* obj, const std::string& animName,
                              std::function<void()> luafunc);
  static void StopBaseResAnim(engine::GameObject* obj, const std::string& animName);
  static void PlayResAnim(engine::GameObject* obj, const std::string& animName,
                          std::function<void()> luafunc);

  static void SetHpBarFollowItem(LuaBehaviour* t_lua, int compid, int index);
  static void ClearFollowItem(LuaBehaviour* t_lua, int compid);
  static void SetSubPidPos2EntityHead(int pid, int subPid, unsigned entityId);
  // From a world position to the UI world: projected to the screen with the main camera and
  // back with the UI camera (UICamera.uiCamera); none while either camera is missing.
  static std::optional<engine::Vector3> WorldToUIWorld(engine::Vector3 world);

  // --- Recycled lists (panel form only) ---------------------------------------------------------
  // Every item object becomes an item of the panel (its subpid); luafunc learns which data
  // index it shows now.
  static void InitWarpContent(int pid, int compid, const std::string& module, int count,
                              bool resetPos, std::function<void(int, int)> luafunc);
  static void InitWarpMultiContent(int pid, int compid, const std::string& module,
                                   const std::vector<int>& typeArray,
                                   std::function<void(int, int, int)> luafunc);
  static void InitWarpLoopContent(int pid, int compid, const std::string& module, int count,
                                  std::function<void(int, int, int)> initFunc,
                                  std::function<void(int, int, int)> idxChgFunc);
  static void ClearWarpMultiContent(int pid, int compid);
  static void ClearWarpLoopContent(int pid, int compid);
  static void SetViewCount(int pid, int compid, int count);
  static void SetWarpLoopContentIndex(int pid, int compid, int itemIndex, bool isJumpTo);
  static void RemoveItem(int pid, int compid, int itemIndex);
  static void InsertItem(int pid, int compid, int itemIndex);
  static void JumpToIndex(int pid, int compid, int itemIndex);
  static void JumpToIndexNew(int pid, int compid, int itemIndex);
  static void RemoveItemBydataIndex(int pid, int compid, int itemIndex);
  static void InsertItemBytemplateIdx(int pid, int compid, int itemIndex, int templateIdx);
  static void JumpToIndex_Bottom_MultiWarp(int pid, int compid, int itemIndex, bool isJumpToLast,
                                           std::function<void()> luafunc);
  static void JumpToPosByPercent(int pid, int compid, float perVal);
  static void OnChangeArrangement(engine::GameObject* obj, int type);
  static void OnValueChangeVec3(engine::GameObject* obj, int compid, int count,
                                std::function<void(int, int)> luafunc);

  // --- Image, icon and texture operations ------------------------------------------------
  // Images: the entry as an image.
  static void SetImageValue(LuaBehaviour* t_lua, int compid, const std::string& spriteName);
  static void SetImageValueAndResize(LuaBehaviour* t_lua, int compid,
                                     const std::string& spriteName);
  static void OnImageLoadComplete(LuaBehaviour* t_lua, engine::Image* image,
                                  engine::Sprite* sprite);
  static void SetNativeSize(LuaBehaviour* t_lua, int compid);
  static std::string GetImageAtlas(LuaBehaviour* t_lua, int compid);
  static void SetImageFillAmount(LuaBehaviour* t_lua, int compid, float fillAmount);
  static void SetImageColor(LuaBehaviour* t_lua, int compid, float r, float g, float b, float a);
  // 0xRRGGBBAA, each byte over 255.
  static void SetImageColorHex(LuaBehaviour* t_lua, int compid, std::uint64_t hex);
  static void SetImageAlpha(LuaBehaviour* t_lua, int compid, float valua);
  static void SetImageRaycastTarget(LuaBehaviour* t_lua, int compid, bool is_select);
  static void SetImageAlphaHitTestMinimumThreshold(LuaBehaviour* t_lua, int compid,
                                                   float threshold);
  static void SetImageEnable(LuaBehaviour* t_lua, int compid, bool enable);
  static void SetImageGray(LuaBehaviour* t_lua, int compid, bool value);
  static void SetMaterialAttributeValueByName(LuaBehaviour* t_lua, int compid,
                                              const std::string& name, float value);
  static void SetMaterial(LuaBehaviour* t_lua, int compid, const std::string& MaterialName);
  static void ClearImageRef(LuaBehaviour* t_lua, int compid);
  // Icons: the entry as a UIIcon.
  static void SetIcon(LuaBehaviour* t_lua, int compid, const std::string& iconName);
  static void SetGrey(LuaBehaviour* t_lua, int compid, bool isGrey);
  static void SetWebTexture(LuaBehaviour* t_lua, int compid, const std::string& iconName);
  static void ClearWebTexture(LuaBehaviour* t_lua, int compid);
  // Raw images: a texture through the CDN download manager.
  static void SetRawImageValue(LuaBehaviour* t_lua, int compid, const std::string& textureName);
  // Texture components: the entry as a UITexture.
  static void SetTexture(LuaBehaviour* t_lua, int compid, const std::string& texName,
                         std::function<void()> func);
  static void SetGray(LuaBehaviour* t_lua, int compid, bool value);
  static void SetGrayValu(LuaBehaviour* t_lua, int compid, float value);
  static void SetGrayColor(LuaBehaviour* t_lua, int compid, float r, float g, float b, float a);
  static void SetMaterialAttributeByAttributeName(LuaBehaviour* t_lua, int compid,
                                                  const std::string& attributeName, float value);
  static void SetTextureMaterial(LuaBehaviour* t_lua, int compid, const std::string& MaterialName);
  static void ClearTexrueRef(LuaBehaviour* t_lua, int compid);
  // The render texture of the AvatarRtManager on the scene object named `Rt_name`, on the
  // UITexture entry (SetMatRT: through its material texture); nothing when either is missing.
  static void SetRT(LuaBehaviour* t_lua, int compid, const std::string& Rt_name);
  static void SetMatRT(LuaBehaviour* t_lua, int compid, const std::string& Rt_name);
  // Installs the view components' static loaders (texture, spine, particle); filled by the
  // start-up (startup/compose_ui.cpp), called by Initialize.
  static inline engine::Seam<std::function<void()>> installViewLoaders{
      "PanelManager.installViewLoaders"};
  // --- end of image, icon and texture operations ------------------------------------------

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
