#include "ui/panel_manager.h"

#include <algorithm>
#include <exception>

#include "app/lua_manager.h"
#include "assets/asset_manager.h"
#include "engine/asset_bundle.h"
#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/layer_mask.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "engine/time.h"
#include "engine/ui/ui_components.h"
#include "ui/ui_icon.h"
#include "ui/ui_res_mgr.h"

namespace ui {
namespace {

UIConfigManager& Config() { return *UIConfigManager::GetInstance(); }

// Every "Panel" of the name replaced by "Ctrl".
std::string ControllerName(std::string name) {
  for (std::size_t at = name.find("Panel"); at != std::string::npos;
       at = name.find("Panel", at + 4))
    name.replace(at, 5, "Ctrl");
  return name;
}

void UnloadUnusedPackages() {
  if (assets::AssetManager* mgr = assets::AssetManager::Instance()) mgr->UnloadUnused(false);
}

bool OnLayer(const LuaBehaviour* b, int layer) {
  return b && b->gameObject()->activeSelf() && b->m_CanvasType == layer;
}

}  // namespace

engine::Transform* PanelManager::Parent() {
  if (!m_parent)
    if (engine::GameObject* canvas = engine::GameObject::Find("Canvas"))
      m_parent = canvas->transform();
  return m_parent.get();
}

void PanelManager::Initialize() {
  engine::RegisterUIComponents();
  engine::ComponentRegistry::Register<UIIcon>("UIIcon");
  if (installViewLoaders) installViewLoaders();
  m_UIWindows.clear();
  nullNumber = 0;
  m_LoadingUI.clear();
  if (m_checkTimer) StopCoroutine(m_checkTimer);
  m_checkTimer = StartCoroutine(CheckPanelTimer());
}

engine::Routine PanelManager::CheckPanelTimer() {
  co_await engine::WaitForSeconds{1};
  for (;;) {
    OnCheckPanel();
    co_await engine::WaitForSeconds{Config().inspection_frequency()};
  }
}

void PanelManager::OnRelease() {
  DestroyAllPanel();
  callLuaFuncAdapter.Reset();
  onSetPanelActive = nullptr;
}

void PanelManager::ResetStaticsForTesting() {
  m_UIWindows.clear();
  nullNumber = 0;
  registeredWidgetActivePathDic.reset();
  registeredImageGrayPathList.reset();
  OutFactoryLog = true;
  LuaBehaviour::m_lastClick = 0;
  LuaBehaviour::OutLog = true;
}

// --- Showing and closing ------------------------------------------------------------------------

void PanelManager::ShowPanel(std::string panelName, int show, PidCallback func, int canvasLayer) {
  if (panelName.empty()) return;
  if (panelName.find("Panel") == std::string::npos) panelName += "Panel";
  auto state = m_UIInfo.find(panelName);
  if (state != m_UIInfo.end() && state->second == (show == 1)) return;
  std::shared_ptr<UIPanelInfo> record = Config().GetPanelInfo(panelName);
  if (!record) return;
  if (show != 1) {
    DisposeExclusion(panelName, *record, false);
    DisposeAssociated(panelName, *record, false);
  }
  engine::Handle<PanelManager> self(this);
  SetPanelActive(panelName, show == 1,
                 [self, func = std::move(func), canvasLayer](const std::string& name,
                                                             engine::GameObject* object) {
                   if (PanelManager* m = self.get())
                     m->OnUILoadComplete(name, object, func, canvasLayer);
                 });
}

void PanelManager::ShowPanelByID(int pid, int show, PidCallback func) {
  if (LuaBehaviour* b = GetLuaBehaviourByID(pid))
    ShowPanel(b->gameObject()->name(), show, std::move(func), 0);
}

LuaBehaviour* PanelManager::SetPanelActive(const std::string& panelName, bool active,
                                           LoadedCallback callBack) {
  if (panelName.empty()) return nullptr;
  auto state = m_UIInfo.find(panelName);
  if (state == m_UIInfo.end() || state->second != active) {
    m_UIInfo[panelName] = active;
    if (onSetPanelActive) onSetPanelActive(panelName, active);
    if (!active) {
      if (auto it = m_NeedToSiblingDic.find(panelName); it != m_NeedToSiblingDic.end())
        it->second.clear();
      std::erase(m_LoadingUI, panelName);
    }
  }
  std::shared_ptr<UIPanelInfo> found = Config().GetPanelInfo(panelName);
  UIPanelInfo record = found ? *found : UIPanelInfo{};
  if (active && record.canvas_type > 1) {
    for (const std::string& loading : m_LoadingUI) {
      if (loading == panelName) continue;
      auto it = m_NeedToSiblingDic.find(loading);
      if (it == m_NeedToSiblingDic.end()) continue;
      std::erase(it->second, panelName);
      it->second.push_back(panelName);
    }
  }
  LuaBehaviour* behaviour = GetLuaBehaviourByName(panelName);
  if (behaviour) {
    SetPanelActive(behaviour, active);
  } else if (active &&
             std::find(m_LoadingUI.begin(), m_LoadingUI.end(), panelName) == m_LoadingUI.end()) {
    m_LoadingUI.push_back(panelName);
    if (record.canvas_type >= 2 && !m_NeedToSiblingDic.count(panelName))
      m_NeedToSiblingDic[panelName] = {};
    if (UIResMgr* res = UIResMgr::Instance())
      res->LoadPanel(panelName, std::move(callBack), record.loadingPriority);
  }
  return behaviour;
}

void PanelManager::SetPanelActive(LuaBehaviour* behaviour, bool active) {
  if (!behaviour) return;
  engine::Handle<LuaBehaviour> held(behaviour);
  behaviour->gameObject()->SetActive(active);
  if (!held) return;
  if (!active) {
    behaviour->m_CloseTime = static_cast<float>(engine::Time::time()) + behaviour->m_DeleteTime;
    return;
  }
  if (behaviour->m_CanvasType > 1) DoSetAsLastSibling(behaviour);
  std::string name = behaviour->gameObject()->name();
  std::shared_ptr<UIPanelInfo> record = Config().GetPanelInfo(name);
  if (!record) return;
  DisposeExclusion(name, *record, true);
  DisposeAssociated(name, *record, true);
}

void PanelManager::DoSetAsLastSibling(LuaBehaviour* behaviour) {
  behaviour->transform()->SetAsLastSibling();
  const std::string name = behaviour->gameObject()->name();
  const int layer = behaviour->m_CanvasType;
  if (auto it = m_NeedToSiblingDic.find(name); it != m_NeedToSiblingDic.end()) {
    std::vector<std::string> raise = std::move(it->second);
    m_NeedToSiblingDic.erase(it);
    for (const std::string& other : raise) {
      LuaBehaviour* b = GetLuaBehaviourByName(other);
      if (OnLayer(b, layer)) b->transform()->SetAsLastSibling();
    }
  }
  for (const char* top : {"p_guidePanel", "p_loadingPanel", "p_waitPanel", "p_WeekNetworkPanel"}) {
    LuaBehaviour* b = GetLuaBehaviourByName(top);
    if (OnLayer(b, layer)) b->transform()->SetAsLastSibling();
  }
}

void PanelManager::PreLoadPanel(const std::string& panelName) {
  m_UIInfo[panelName] = false;
  if (!GetLuaBehaviourByName(panelName)) CallLuaLoadUI(panelName);
}

void PanelManager::CallLuaLoadUI(const std::string& panelName) {
  if (*callLuaFuncAdapter == nullptr) {
    engine::Debug::LogError("PanelManager.CallLuaLoadUI callLuaFuncAdapter is null");
    return;
  }
  std::string controller = ControllerName(panelName);
  (*callLuaFuncAdapter)->CallLuaFunc("showPanel", controller);
}

bool PanelManager::IsActive(const std::string& panelName) const {
  auto it = m_UIInfo.find(panelName);
  return it != m_UIInfo.end() && it->second;
}

std::optional<std::vector<std::string>> PanelManager::GetActivePanelNames() const {
  std::vector<std::string> names;
  for (const auto& [name, shown] : m_UIInfo)
    if (shown) names.push_back(name);
  if (names.empty()) return std::nullopt;
  return names;
}

void PanelManager::HidePanel(const std::string& panelName, bool isHide) {
  LuaBehaviour* b = GetLuaBehaviourByName(panelName);
  if (!b) return;
  if (auto* rect = b->GetComponent<engine::RectTransform>())
    rect->anchoredPosition.x = isHide ? 1000000.0f : 0.0f;
}

void PanelManager::HideAllPanel() {
  std::vector<std::string> shown;
  for (const auto& [name, active] : m_UIInfo)
    if (active && name != "p_TipsPanel" && name != "p_TopInfoPanel") shown.push_back(name);
  for (const std::string& name : shown) ShowPanel(name, 0, nullptr, 0);
  engine::Resources::UnloadUnusedAssets();
  UnloadUnusedPackages();
}

// --- Function-type rules ------------------------------------------------------------------------

PanelManager::UIPanelShowInfo* PanelManager::FindShowInfo(const std::string& name) {
  for (UIPanelShowInfo& info : m_PanelInfos)
    if (info.panelName == name) return &info;
  return nullptr;
}

PanelManager::UIPanelShowInfo& PanelManager::SetPanelShowInfo(const std::string& name) {
  if (UIPanelShowInfo* found = FindShowInfo(name)) return *found;
  UIPanelShowInfo info;
  info.panelName = name;
  if (std::shared_ptr<UIPanelInfo> record = Config().GetPanelInfo(name))
    info.func_type = record->func_type;
  m_PanelInfos.push_back(std::move(info));
  return m_PanelInfos.back();
}

void PanelManager::CloseActivePanel(int func_type, const std::string& closer) {
  for (const auto& [name, shown] : m_UIInfo)
    if (shown) SetPanelShowInfo(name);
  for (std::size_t i = 0; i < m_PanelInfos.size(); ++i) {
    UIPanelShowInfo& info = m_PanelInfos[i];
    if (!IsActive(info.panelName) || info.func_type == 100) continue;
    if (func_type != -1 && info.func_type != func_type) continue;
    if (info.panelName == closer) continue;
    info.opener.clear();
    info.closer = closer;
    std::string name = info.panelName;
    if (closer.empty())
      SetPanelActive(name, false, nullptr);
    else
      HidePanel(name, true);
  }
}

void PanelManager::DisposeExclusion(const std::string& name, const UIPanelInfo& record, bool show) {
  if (show) {
    std::shared_ptr<UIFuncInfo> rule = Config().GetFuncInfo(record.func_type);
    if (!rule || !rule->exclusion) return;
    // The shown panel is the closer (its own name: a panel on the default record would
    // otherwise carry the default record's name, and never get its excluded panels back).
    const std::string closer = rule->unexclusion ? std::string() : name;
    for (int excluded : *rule->exclusion) CloseActivePanel(excluded, closer);
    return;
  }
  for (std::size_t i = 0; i < m_PanelInfos.size(); ++i) {
    if (m_PanelInfos[i].closer != name) continue;
    m_PanelInfos[i].closer.clear();
    std::string other = m_PanelInfos[i].panelName;
    // Back on screen either way: a panel closed while it was pushed aside would otherwise be
    // shown again off screen.
    HidePanel(other, false);
    if (!IsActive(other)) CallLuaLoadUI(other);
  }
}

void PanelManager::DisposeAssociated(const std::string& name, const UIPanelInfo& record,
                                     bool show) {
  std::shared_ptr<UIFuncInfo> rule = Config().GetFuncInfo(record.func_type);
  if (!rule) return;
  if (show) {
    if (!rule->accompanying) return;
    for (const std::string& other : *rule->accompanying) {
      UIPanelShowInfo& info = SetPanelShowInfo(other);
      info.opener = name;
      info.closer.clear();
      CallLuaLoadUI(other);
    }
    return;
  }
  for (std::size_t i = 0; i < m_PanelInfos.size(); ++i) {
    if (m_PanelInfos[i].opener != name) continue;
    m_PanelInfos[i].opener.clear();
    std::string other = m_PanelInfos[i].panelName;
    if (IsActive(other)) SetPanelActive(other, false, nullptr);
  }
  if (!rule->close_accompanying) return;
  for (const std::string& other : *rule->close_accompanying) {
    UIPanelShowInfo& info = SetPanelShowInfo(other);
    info.opener.clear();
    info.closer.clear();
    CallLuaLoadUI(other);
  }
}

// --- Loading ------------------------------------------------------------------------------------

void PanelManager::OnUILoadComplete(const std::string& panelName, engine::GameObject* object,
                                    const PidCallback& func, int canvasLayer) {
  if (!panelName.empty()) std::erase(m_LoadingUI, panelName);
  if (!object || panelName.empty()) {
    if (!panelName.empty()) m_UIInfo.erase(panelName);
    if (func) func(-1);
    return;
  }
  object->SetActive(true);
  auto* behaviour = object->AddComponent<LuaBehaviour>();
  if (!behaviour) return;
  engine::Handle<LuaBehaviour> held(behaviour);
  int pid = behaviour->PanelId();
  if (pid == -1) engine::Debug::LogError("!!!!!!!!!!!!!!!!!CreatePanel t_luaBeh.PanelId == -1");
  if (func) {
    try {
      func(pid);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("PanelManager.OnUILoadComplete: ") + e.what());
    }
  }
  if (!held) return;
  OnPanelLoaded(behaviour, canvasLayer);
  auto state = m_UIInfo.find(panelName);
  SetPanelActive(behaviour, state == m_UIInfo.end() ? true : state->second);
}

void PanelManager::OnPanelLoaded(LuaBehaviour* behaviour, int canvasLayer) {
  engine::GameObject* go = behaviour->gameObject();
  auto* rect = go->GetComponent<engine::RectTransform>();
  const int uiLayer = engine::LayerMask::NameToLayer("UI");
  if (canvasLayer != 0) {
    behaviour->m_CanvasType = canvasLayer;
    if (uiLayer >= 0) go->set_layer(uiLayer);
    go->transform()->SetParent(GetUIRoot(canvasLayer), false);
    return;
  }
  std::shared_ptr<UIPanelInfo> record = Config().GetPanelInfo(go->name());
  if (!record) return;
  behaviour->m_AutoRemove = record->auto_remove;
  behaviour->m_DeleteTime = record->delete_time;
  behaviour->m_CanvasType = record->canvas_type;
  if (uiLayer >= 0) go->set_layer(uiLayer);
  engine::Transform* t = go->transform();
  t->SetParent(GetUIRoot(record->canvas_type), false);
  if (rect) {
    rect->set_offsetMin(engine::Vector2::zero());
    rect->set_offsetMax(engine::Vector2::zero());
    t->set_localRotation(engine::Quaternion::identity());
  }
  t->set_localPosition({});
  t->set_localScale(engine::Vector3::one());
}

engine::Transform* PanelManager::GetUIRoot(int canvas_type) {
  const int count = Config().canvas_count();
  if (canvas_type < 0 || canvas_type >= count) return nullptr;
  if (uiRoots.empty()) uiRoots.resize(count);
  if (canvas_type >= static_cast<int>(uiRoots.size())) uiRoots.resize(canvas_type + 1);
  engine::Handle<engine::Transform>& slot = uiRoots[canvas_type];
  if (!slot) {
    if (engine::GameObject* found =
            engine::GameObject::Find("Canvas" + std::to_string(canvas_type))) {
      slot = found->transform();
    } else {
      engine::GameObject* made = engine::GameObject::Create("GameObject", Parent());
      made->transform()->set_localScale(engine::Vector3::one());
      made->transform()->set_localPosition({});
      slot = made->transform();
    }
  }
  return slot.get();
}

void PanelManager::LoadTemplateObject(int pid, const std::string& abName, PidCallback func,
                                      engine::GameObject* parent) {
  std::string name = abName;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  engine::Handle<engine::GameObject> parentHandle(parent);
  UIResMgr* res = UIResMgr::Instance();
  if (!res) return;
  res->LoadPanel(
      name,
      [pid, func = std::move(func), parentHandle](const std::string&, engine::GameObject* object) {
        int index = -1;
        if (object) {
          object->SetActive(true);
          if (LuaBehaviour* b = GetLuaBehaviourByID(pid)) {
            index = b->AddObj(object);
            if (engine::GameObject* p = parentHandle.get())
              object->transform()->SetParent(p->transform(), true);
          }
        }
        if (func) func(index);
      },
      900);
}

// --- Panel table --------------------------------------------------------------------------------

void PanelManager::DestroyPanel(LuaBehaviour* behaviour) {
  if (!behaviour || !behaviour->IsAlive()) return;
  std::string name = behaviour->gameObject()->name();
  engine::Handle<LuaBehaviour> held(behaviour);
  SetPanelActive(name, false, nullptr);
  for (auto& slot : m_UIWindows) {
    if (slot.get() == behaviour) {
      slot = engine::Handle<LuaBehaviour>();
      ++nullNumber;
      break;
    }
  }
  m_UIInfo.erase(name);
  if (held) engine::Object::DestroyImmediate(held->gameObject());
}

void PanelManager::DestroyPanel(const std::string& panelName) {
  if (panelName.empty()) return;
  LuaBehaviour* b = GetLuaBehaviourByName(panelName);
  if (!b) return;
  DestroyPanel(b);
  UnloadUnusedPackages();
  engine::Debug::Log("destroy:" + panelName);
}

void PanelManager::DestroyAllPanel() {
  for (int pid = static_cast<int>(m_UIWindows.size()) - 1; pid >= 0; --pid) {
    if (pid >= static_cast<int>(m_UIWindows.size())) continue;
    if (LuaBehaviour* b = m_UIWindows[pid].get()) engine::Object::DestroyImmediate(b->gameObject());
  }
  m_UIWindows.clear();
  nullNumber = 0;
  m_UIInfo.clear();
  m_LoadingUI.clear();
  m_NeedToSiblingDic.clear();
}

int PanelManager::AddLuaBehaviour(LuaBehaviour* behaviour) {
  for (std::size_t i = 0; i < m_UIWindows.size(); ++i)
    if (m_UIWindows[i].get() == behaviour) return static_cast<int>(i);
  if (nullNumber > 0) {
    for (std::size_t i = 0; i < m_UIWindows.size(); ++i) {
      if (!m_UIWindows[i]) {
        m_UIWindows[i] = behaviour;
        --nullNumber;
        return static_cast<int>(i);
      }
    }
    nullNumber = 0;
  }
  m_UIWindows.emplace_back(behaviour);
  return static_cast<int>(m_UIWindows.size()) - 1;
}

LuaBehaviour* PanelManager::GetLuaBehaviourByID(int pid) {
  if (pid < 0 || pid >= static_cast<int>(m_UIWindows.size())) return nullptr;
  return m_UIWindows[pid].get();
}

LuaBehaviour* PanelManager::GetLuaBehaviourByID2(int pid, int subpid) {
  LuaBehaviour* b = GetLuaBehaviourByID(pid);
  return b ? b->GetBehaviour<LuaBehaviour>(subpid) : nullptr;
}

LuaBehaviour* PanelManager::GetLuaBehaviourByID3(int pid, int subpid, int sub_subpid) {
  LuaBehaviour* b = GetLuaBehaviourByID2(pid, subpid);
  return b ? b->GetBehaviour<LuaBehaviour>(sub_subpid) : nullptr;
}

LuaBehaviour* PanelManager::GetLuaBehaviourByName(const std::string& panelName) const {
  for (const auto& slot : m_UIWindows)
    if (LuaBehaviour* b = slot.get(); b && b->gameObject()->name() == panelName) return b;
  return nullptr;
}

void PanelManager::OnCheckPanel() {
  if (m_UIWindows.empty()) return;
  const double now = engine::Time::time();
  for (int pid = static_cast<int>(m_UIWindows.size()) - 1; pid >= 0; --pid) {
    if (pid >= static_cast<int>(m_UIWindows.size())) continue;
    LuaBehaviour* b = m_UIWindows[pid].get();
    if (b && !b->gameObject()->activeSelf() && b->m_AutoRemove && b->m_CloseTime <= now)
      DestroyPanel(b);
  }
}

}  // namespace ui

namespace ui {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{
    "ui.PanelManager statics and event ids", engine::ResetLayer::Ui, [] {
      PanelManager::GameEventID_Task_GuideImageGrayChange.reset();
      PanelManager::GameEventID_Task_GuideObjActiveChange.reset();
      PanelManager::ResetStaticsForTesting();
    }};

}  // namespace
}  // namespace ui
