#include "ui/panel_manager_bindings.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/lua_binder.h"
#include "bridge/delegate.h"
#include "engine/component.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"

namespace ui {
namespace {

PanelManager* Manager() { return PanelManager::HasInstance() ? PanelManager::Instance() : nullptr; }

using PidDelegate = bridge::Delegate<void(int)>;
using LB = LuaBehaviour;
using PM = PanelManager;

}  // namespace

void RegisterPanelManagerSingleton(bridge::Binder& b) {
  using S = foundation::ComponentSingleton<PanelManager>;
  b.BeginClass<S, engine::MonoBehaviour>("ComponentSingleton_PanelManager")
      .Function("Instance", [] { return PanelManager::Instance(); })
      .Function("GetInstance", [] { return PanelManager::GetInstance(); })
      .Function("HasInstance", [] { return PanelManager::HasInstance(); })
      .Function("IsAlive", [] { return PanelManager::IsAlive(); })
      .EndClass();
}

void RegisterPanelManager(bridge::Binder& b) {
  auto c = b.BeginClass<PanelManager, foundation::ComponentSingleton<PanelManager>>("PanelManager");
  c.Function("Instance", [] { return Manager(); })
      .StaticField("OutFactoryLog", &PM::OutFactoryLog)
      .Method("Initialize", [](PM& m) { m.Initialize(); })
      .Method(
          "ShowPanel",
          [](PM& m, std::string name, int show, PidDelegate func, int layer) {
            m.ShowPanel(std::move(name), show, ToFn(func), layer);
          },
          [](PM& m, std::string name, int show, PidDelegate func) {
            m.ShowPanel(std::move(name), show, ToFn(func), 0);
          })
      .Method("ShowPanelByID", [](PM& m, int pid, int show,
                                  PidDelegate func) { m.ShowPanelByID(pid, show, ToFn(func)); })
      .Method("SetPanelActive", [](PM& m, std::string name,
                                   bool active) { return m.SetPanelActive(name, active, nullptr); })
      .Method("PreLoadPanel", [](PM& m, std::string name) { m.PreLoadPanel(name); })
      .Method("CallLuaLoadUI", [](PM& m, std::string name) { m.CallLuaLoadUI(name); })
      .Method("IsActive", [](PM& m, std::string name) { return m.IsActive(name); })
      .Method("IsUILoading", [](PM& m) { return m.IsUILoading(); })
      .Method("GetActivePanelNames", [](PM& m) { return m.GetActivePanelNames(); })
      .Method("HidePanel", [](PM& m, std::string name, bool hide) { m.HidePanel(name, hide); })
      .Method("HideAllPanel", [](PM& m) { m.HideAllPanel(); })
      .Method("CloseActivePanel",
              [](PM& m, int funcType, std::string closer) { m.CloseActivePanel(funcType, closer); })
      .Method(
          "DestroyPanel", [](PM& m, std::string name) { m.DestroyPanel(name); },
          [](PM& m, LB* behaviour) { m.DestroyPanel(behaviour); })
      .Method("GetLuaBehaviourByName",
              [](PM& m, std::string name) { return m.GetLuaBehaviourByName(name); })
      .Method("GetUIRoot", [](PM& m, int layer) { return m.GetUIRoot(layer); })
      .Method("LoadTemplateObject",
              [](PM& m, int pid, std::string name, PidDelegate func, engine::GameObject* parent) {
                m.LoadTemplateObject(pid, name, ToFn(func), parent);
              })
      .Function("GetLuaBehaviourByID", &PM::GetLuaBehaviourByID)
      .Function("GetLuaBehaviourByID2", &PM::GetLuaBehaviourByID2)
      .Function("GetLuaBehaviourByID3", &PM::GetLuaBehaviourByID3)
      .Function("GetCanvasWidth", &PM::GetCanvasWidth)
      .Function("GetCanvasHeight", &PM::GetCanvasHeight)
      .Function("DestroyPanelByName",
                [](std::string name) { PM::DestroyPanelByName(std::move(name)); })
      .Function("IsPanelFading",
                [](std::string name) { return PM::IsPanelFading(std::move(name)); })
      .Function("GetTransformPath", [](engine::Transform* tf) { return PM::GetTransformPath(tf); })
      .Function("RegisterWidgetActiveNotice", &PM::RegisterWidgetActiveNotice)
      .Function("UnregisterWidgetActiveNotice", &PM::UnregisterWidgetActiveNotice)
      .Function("RegisterImageGrayNotice", &PM::RegisterImageGrayNotice)
      .Function("UnregisterImageGrayNotice", &PM::UnregisterImageGrayNotice)
      .Function("GetPanelComponentByTypeName", &PM::GetPanelComponentByTypeName)
      .Function(
          "GetPanelComponent",
          [](int pid, std::string type, std::string sub) {
            return PM::GetPanelComponent(pid, type, sub);
          },
          [](int pid, int subpid, std::string type, std::string sub) {
            return PM::GetPanelComponent(pid, subpid, type, sub);
          },
          [](int pid, int subpid, int subsub, std::string type, std::string sub) {
            return PM::GetPanelComponent(pid, subpid, subsub, type, sub);
          })
      .Function(
          "CloneSceneObject",
          [](LB* t_lua, int compid, std::string name) {
            return PM::CloneSceneObject(t_lua, compid, name);
          },
          [](int pid, int compid, std::string name) {
            return PM::CloneSceneObject(pid, compid, name);
          },
          [](int pid, int subpid, int compid, std::string name) {
            return PM::CloneSceneObject(pid, subpid, compid, name);
          },
          [](int pid, int subpid, int subsub, int compid, std::string name) {
            return PM::CloneSceneObject(pid, subpid, subsub, compid, name);
          })
      .Function(
          "GetPanelCloneSceneObject",
          [](LB* t_lua, int tmpl, int pp, int ps, int pss, int pc) {
            return PM::GetPanelCloneSceneObject(t_lua, tmpl, pp, ps, pss, pc);
          },
          [](int pid, int tmpl, int pp, int ps, int pss, int pc) {
            return PM::GetPanelCloneSceneObject(pid, tmpl, pp, ps, pss, pc);
          },
          [](int pid, int subpid, int tmpl, int pp, int ps, int pss, int pc) {
            return PM::GetPanelCloneSceneObject(pid, subpid, tmpl, pp, ps, pss, pc);
          },
          [](int pid, int subpid, int subsub, int tmpl, int pp, int ps, int pss, int pc) {
            return PM::GetPanelCloneSceneObject(pid, subpid, subsub, tmpl, pp, ps, pss, pc);
          })
      .Function(
          "SetParent",
          [](engine::GameObject* obj, int pp, int ps, int pss, int pc) {
            PM::SetParent(obj, pp, ps, pss, pc);
          },
          [](int pid, int compid, int pp, int ps, int pss, int pc) {
            PM::SetParent(PM::GetPanelCompomentObj(pid, compid), pp, ps, pss, pc);
          },
          [](int pid, int subpid, int compid, int pp, int ps, int pss, int pc) {
            PM::SetParent(PM::GetPanelCompomentObj2(pid, subpid, compid), pp, ps, pss, pc);
          },
          [](int pid, int subpid, int subsub, int compid, int pp, int ps, int pss, int pc) {
            PM::SetParent(PM::GetPanelCompomentObj3(pid, subpid, subsub, compid), pp, ps, pss, pc);
          })
      .Function("GetPanelCompomentObj", &PM::GetPanelCompomentObj)
      .Function("GetPanelCompomentObj2", &PM::GetPanelCompomentObj2)
      .Function("GetPanelCompomentObj3", &PM::GetPanelCompomentObj3)
      .Function("GetBehaviourObject", &PM::GetBehaviourObject)
      .Function(
          "SetActive",
          [](LB* t_lua, int compid, bool active) { PM::SetActive(t_lua, compid, active); },
          [](int pid, int compid, bool active) {
            PM::SetActive(PM::GetLuaBehaviourByID(pid), compid, active);
          },
          [](int pid, int subpid, int compid, bool active) {
            PM::SetActive(PM::GetLuaBehaviourByID2(pid, subpid), compid, active);
          },
          [](int pid, int subpid, int subsub, int compid, bool active) {
            PM::SetActive(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid, active);
          })
      .Function(
          "GetActive", [](LB* t_lua, int compid) { return PM::GetActive(t_lua, compid); },
          [](int pid, int compid) { return PM::GetActive(PM::GetLuaBehaviourByID(pid), compid); },
          [](int pid, int subpid, int compid) {
            return PM::GetActive(PM::GetLuaBehaviourByID2(pid, subpid), compid);
          },
          [](int pid, int subpid, int subsub, int compid) {
            return PM::GetActive(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid);
          })
      .Function(
          "GetPath", [](LB* t_lua, int compid) { return PM::GetPath(t_lua, compid); },
          [](int pid, int compid) { return PM::GetPath(PM::GetLuaBehaviourByID(pid), compid); },
          [](int pid, int subpid, int compid) {
            return PM::GetPath(PM::GetLuaBehaviourByID2(pid, subpid), compid);
          },
          [](int pid, int subpid, int subsub, int compid) {
            return PM::GetPath(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid);
          })
      .Function(
          "DestroySceneObject",
          [](LB* t_lua, std::string path) { PM::DestroySceneObject(t_lua, path); },
          [](int pid, std::string path) {
            PM::DestroySceneObject(PM::GetLuaBehaviourByID(pid), path);
          },
          [](int pid, int subpid, std::string path) {
            PM::DestroySceneObject(PM::GetLuaBehaviourByID2(pid, subpid), path);
          },
          [](int pid, int subpid, int subsub, std::string path) {
            PM::DestroySceneObject(PM::GetLuaBehaviourByID3(pid, subpid, subsub), path);
          });
  RegisterButtonOperations(c);
  RegisterTextOperations(c);
  RegisterTweenOperations(c);
  RegisterTransformOperations(c);
  RegisterSpineOperations(c);
  RegisterWarpOperations(c);
  RegisterImageOperations(c);
  c.EndClass();
}

void RegisterLuaBehaviour(bridge::Binder& b) {
  b.BeginClass<LuaBehaviour, engine::MonoBehaviour>("LuaBehaviour")
      .Property("PanelId", [](LB& l) { return l.PanelId(); })
      .Property(
          "auto_remove", [](LB& l) { return l.m_AutoRemove; },
          [](LB& l, bool v) { l.m_AutoRemove = v; })
      .Property(
          "delete_time", [](LB& l) { return l.m_DeleteTime; },
          [](LB& l, float v) { l.m_DeleteTime = v; })
      .Property(
          "close_time", [](LB& l) { return l.m_CloseTime; },
          [](LB& l, float v) { l.m_CloseTime = v; })
      .Property(
          "canvas_type", [](LB& l) { return l.m_CanvasType; },
          [](LB& l, int v) { l.m_CanvasType = v; })
      .StaticField("OutLog", &LB::OutLog)
      .Function("CheckClick", &LB::CheckClick)
      .Method("IsFading", [](LB& l) { return l.IsFading(); })
      .Method("OnClick", [](LB& l) { l.OnClick(); })
      .Method("OnClickEvent", [](LB& l, engine::GameObject* go) { l.OnClickEvent(go); })
      .Method("AddObj", [](LB& l, engine::Object* o) { return l.AddObj(o); })
      .Method("GetObjById", [](LB& l, int id) { return l.GetObjById(id); })
      .Method("GetSceneObjectById", [](LB& l, int id) { return l.GetSceneObjectById(id); })
      .Method("GetBehaviour", [](LB& l, int id) { return l.GetBehaviour(id); })
      .Method("ClearClick", [](LB& l) { l.ClearClick(); })
      .Method("PanelClear", [](LB& l) { l.PanelClear(); })
      .Method("ClearObjs", [](LB& l) { l.ClearObjs(); })
      .Method("AddButtonClick",
              [](LB& l, int id, bridge::Delegate<void()> f) { l.AddButtonClick(id, ToFn(f)); })
      .Method("RemoveButtonClick", [](LB& l, int id) { l.RemoveButtonClick(id); })
      .Method("AddExButtonClick",
              [](LB& l, int id, bridge::Delegate<void()> f) { l.AddExButtonClick(id, ToFn(f)); })
      .Method("RemoveExButtonClick", [](LB& l, int id) { l.RemoveExButtonClick(id); })
      .Method("AddToggleChange",
              [](LB& l, int id, bridge::Delegate<void(bool)> f) { l.AddToggleChange(id, ToFn(f)); })
      .Method("RemoveToggleChange", [](LB& l, int id) { l.RemoveToggleChange(id); })
      .Method(
          "AddDropDownChange",
          [](LB& l, int id, bridge::Delegate<void(int)> f) { l.AddDropDownChange(id, ToFn(f)); })
      .Method("RemoveDropDownChange", [](LB& l, int id) { l.RemoveDropDownChange(id); })
      .Method(
          "AddSliderChange",
          [](LB& l, int id, bridge::Delegate<void(float)> f) { l.AddSliderChange(id, ToFn(f)); })
      .Method("RemoveSliderChange", [](LB& l, int id) { l.RemoveSliderChange(id); })
      .Method("OnValueChanged",
              [](LB& l, int id, bridge::Delegate<void(std::string)> f) {
                l.OnValueChanged(id, ToFn(f));
              })
      .Method("RemoveOnValueChanged", [](LB& l, int id) { l.RemoveOnValueChanged(id); })
      .Method("InitDropdownView", [](LB& l, int id, std::vector<std::string> names,
                                     int index) { l.InitDropdownView(id, names, index); })
      .Method("InitWarpContent",
              [](LB& l, int id, int count, bool resetPos,
                 bridge::Delegate<void(engine::GameObject*, int)> f) {
                l.InitWarpContent(id, count, resetPos, ToFn(f));
              })
      .Method("SetViewCount", [](LB& l, int id, int count) { l.SetViewCount(id, count); })
      .Method("SetWarpContentCellSize",
              [](LB& l, int id, float w, float h) { l.SetWarpContentCellSize(id, w, h); })
      .Method("InsertItem", [](LB& l, int id, int index) { l.InsertItem(id, index); })
      .Method("RemoveItem", [](LB& l, int id, int index) { l.RemoveItem(id, index); })
      .Method("JumpToIndex", [](LB& l, int id, int index) { l.JumpToIndex(id, index); })
      .Method("JumpToIndexNew", [](LB& l, int id, int index) { l.JumpToIndexNew(id, index); })
      .Method("JumpToPosByPercent", [](LB& l, int id, float v) { l.JumpToPosByPercent(id, v); })
      .Method("InitWarpMultiContent",
              [](LB& l, int id, std::vector<int> types,
                 bridge::Delegate<void(engine::GameObject*, int, int)> f) {
                l.InitWarpMultiContent(id, types, ToFn(f));
              })
      .Method("ClearWarpMultiContent", [](LB& l, int id) { l.ClearWarpMultiContent(id); })
      .Method("JumpToIndex_Bottom_MultiWarp",
              [](LB& l, int id, int index, bool last, bridge::Delegate<void()> f) {
                l.JumpToIndex_Bottom_MultiWarp(id, index, last, ToFn(f));
              })
      .Method("InsertItemBytemplateIdx",
              [](LB& l, int id, int index, int tpl) { l.InsertItemBytemplateIdx(id, index, tpl); })
      .Method("RemoveItemBydataIndex",
              [](LB& l, int id, int index) { l.RemoveItemBydataIndex(id, index); })
      .Method("InitWarpLoopContent",
              [](LB& l, int id, int count, bridge::Delegate<void(engine::GameObject*, int, int)> f,
                 bridge::Delegate<void(engine::GameObject*, int, int)> sel) {
                l.InitWarpLoopContent(id, count, ToFn(f), ToFn(sel));
              })
      .Method("ClearWarpLoopContent", [](LB& l, int id) { l.ClearWarpLoopContent(id); })
      .Method("SetWarpLoopContentMoveDuration",
              [](LB& l, int id, float d) { l.SetWarpLoopContentMoveDuration(id, d); })
      .Method(
          "SetWarpLoopContentIndex",
          [](LB& l, int id, int index, bool jump) { l.SetWarpLoopContentIndex(id, index, jump); })
      .EndClass();
  b.BeginClass<ControlLuaBehaviour, LuaBehaviour>("ControlLuaBehaviour")
      .Method(
          "Init",
          [](ControlLuaBehaviour& c, int pid, int t_pid, int dataIndex, std::string module) {
            c.Init(pid, t_pid, dataIndex, module);
          },
          [](ControlLuaBehaviour& c, int t_pid) { c.Init(t_pid); })
      .EndClass();
}

void ProvideUILuaBindings(bool provide) {
  app::LuaBinder::Provide(
      "Velotra.Engine.Utility.ComponentSingleton_PanelManager",
      provide ? app::LuaRegisterFn(RegisterPanelManagerSingleton) : app::LuaRegisterFn());
  app::LuaBinder::Provide(
      "LuaFramework.PanelManager",
      provide ? app::LuaRegisterFn(RegisterPanelManager) : app::LuaRegisterFn());
  app::LuaBinder::Provide(
      "LuaFramework.LuaBehaviour",
      provide ? app::LuaRegisterFn(RegisterLuaBehaviour) : app::LuaRegisterFn());
}

}  // namespace ui
