#include "ui/lua_behaviour.h"

#include <any>
#include <string_view>

#include "app/client_event_manager.h"
#include "app/lua_manager.h"
#include "engine/game_object.h"
#include "engine/seam.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "ui/panel_manager.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

app::ICallLuaFuncAdapter* Adapter() { return *PanelManager::callLuaFuncAdapter; }

bool IsPanelName(const std::string& name) { return name.starts_with("p_"); }

void PushImmediate(std::optional<int> id, std::vector<std::any> args) {
  if (!app::ClientEventManager::HasInstance()) return;
  if (app::ClientEventManager* events = app::ClientEventManager::Instance())
    events->PushImmediateEvent(id, std::move(args));
}

std::string ButtonKey(const engine::Component* c, int compid) {
  return c->gameObject()->name() + "comid:" + std::to_string(compid);
}

template <class Map, class Fn>
bool Register(Map& map, const std::string& key, Fn&& fn) {
  if (map.count(key)) {
    engine::Debug::LogError("LuaBehaviour: a callback is already registered under the key " + key);
    return false;
  }
  map.emplace(key, std::forward<Fn>(fn));
  return true;
}

}  // namespace

// --- Lifecycle ----------------------------------------------------------------------------------

void LuaBehaviour::Awake() {
  if (PanelManager* panels = PanelManager::HasInstance() ? PanelManager::Instance() : nullptr)
    m_PanelIndex = panels->AddLuaBehaviour(this);
  const std::string& name = gameObject()->name();
  if (app::ICallLuaFuncAdapter* lua = Adapter()) {
    int pid = m_PanelIndex;
    engine::GameObject* go = gameObject();
    lua->CallLuaFunc(name + ".Awake", pid);
    lua->CallLuaFunc(name + ".AwakeLate", go);
  } else {
    engine::Debug::LogError("LuaBehaviour.Awake PanelCoreManager.callLuaFuncAdapter is null.");
  }
  canvasGroup = GetComponent<engine::CanvasGroup>();
  if (engine::CanvasGroup* group = canvasGroup.get()) canvasAlpha = group->alpha;
  // The fade check needs the group found here: without one, Update has nothing to do.
  SetUpdateIdle(!canvasGroup);
}

void LuaBehaviour::Start() {
  const std::string& name = gameObject()->name();
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(name + ".Start");
  else
    engine::Debug::LogError("LuaBehaviour.Start PanelCoreManager.callLuaFuncAdapter is null.");
  isStarted = true;
  if (IsPanelName(name)) PushShowClose(true);
}

void LuaBehaviour::OnEnable() {
  const std::string& name = gameObject()->name();
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(name + ".OnEnable");
  else
    engine::Debug::LogError("LuaBehaviour.OnEnable PanelCoreManager.callLuaFuncAdapter is null.");
  if (isStarted && IsPanelName(name)) PushShowClose(true);
}

void LuaBehaviour::OnDisable() {
  const std::string& name = gameObject()->name();
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(name + ".OnDisable");
  else
    engine::Debug::LogError("LuaBehaviour.OnDisable PanelCoreManager.callLuaFuncAdapter is null. " +
                            name);
  if (IsPanelName(name)) PushShowClose(false);
}

void LuaBehaviour::OnDestroy() {
  const std::string& name = gameObject()->name();
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(name + ".OnDestroy");
  else
    engine::Debug::LogError("LuaBehaviour.OnDestroy PanelCoreManager.callLuaFuncAdapter is null. " +
                            name);
  ClearAll();
}

void LuaBehaviour::Update() {
  engine::CanvasGroup* group = canvasGroup.get();
  if (!group) return;
  float alpha = group->alpha;
  if (alpha == canvasAlpha || !IsPanelName(gameObject()->name())) return;
  if (canvasAlpha == 1 || canvasAlpha == 0 || alpha == 1 || alpha == 0)
    PushImmediate(GameEventID_Game_UIFadePlay, {gameObject()->name(), false});
  canvasAlpha = alpha;
}

void LuaBehaviour::PushShowClose(bool shown) {
  PushImmediate(GameEventID_Game_UIShowClose, {gameObject()->name(), shown});
}

void LuaBehaviour::ClearAll() {
  ClearClick();
  PanelClear();
  ClearObjs();
  isStarted = false;
}

void ControlLuaBehaviour::OnDestroy() {
  if (!m_Module.empty()) {
    if (app::ICallLuaFuncAdapter* lua = Adapter()) {
      int parent = m_ParentIndex;
      int index = m_PanelIndex;
      lua->CallLuaFunc(m_Module + ".OnDestroy", parent, index);
    } else {
      engine::Debug::LogError(
          "ControlLuaBehaviour.OnDestroy PanelCoreManager.callLuaFuncAdapter is null");
    }
  }
  ClearAll();
}

void ControlLuaBehaviour::Init(int pid, int t_pid, int dataIndex, const std::string& module) {
  m_Module = module;
  m_ParentIndex = pid;
  m_PanelIndex = t_pid;
  if (module.empty()) return;
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(module + ".Create", pid, t_pid, dataIndex);
  else
    engine::Debug::LogError("ControlLuaBehaviour.Init PanelCoreManager.callLuaFuncAdapter is null");
}

// --- Operations ---------------------------------------------------------------------------------

bool LuaBehaviour::CheckClick() {
  int frame = engine::Time::frameCount();
  if (frame - m_lastClick < 3) return false;
  m_lastClick = frame;
  return true;
}

bool LuaBehaviour::IsFading() const {
  engine::CanvasGroup* group = canvasGroup.get();
  return group && group->alpha < 1;
}

void LuaBehaviour::OnClick() {
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(gameObject()->name() + ".OnClick");
  else
    engine::Debug::LogError("LuaBehaviour.OnClick PanelCoreManager.callLuaFuncAdapter is null.");
}

void LuaBehaviour::OnClickEvent(engine::GameObject* go) {
  if (app::ICallLuaFuncAdapter* lua = Adapter())
    lua->CallLuaFunc(gameObject()->name() + ".OnClick", go, "p_gameCtrl");
  else
    engine::Debug::LogError(
        "LuaBehaviour.OnClickEvent PanelCoreManager.callLuaFuncAdapter is null.");
}

engine::Component* LuaBehaviour::GetBehaviour(int id) const {
  int count = static_cast<int>(behaviourCache.size());
  if (id >= 0 && id < count) return behaviourCache[id].get();
  if (OutLog)
    engine::Debug::LogWarning("LuaBehaviour.GetBehaviourByID id " + std::to_string(id) +
                              " faild, behaviourCache.Count is " + std::to_string(count));
  return nullptr;
}

int LuaBehaviour::AddBehaviour(engine::Component* behaviour) {
  if (!behaviour) {
    engine::Debug::LogError("LuaBehaviour.AddBehaviour error hehaviour is null");
    return INVALID_ID;
  }
  for (std::size_t i = 0; i < behaviourCache.size(); ++i)
    if (behaviourCache[i].get() == behaviour) return static_cast<int>(i);
  behaviourCache.emplace_back(behaviour);
  return static_cast<int>(behaviourCache.size()) - 1;
}

int LuaBehaviour::AddObj(engine::Object* obj) {
  for (std::size_t i = 0; i < objs.size(); ++i)
    if (objs[i].get() == obj) return static_cast<int>(i);
  objs.emplace_back(obj);
  return static_cast<int>(objs.size()) - 1;
}

engine::Object* LuaBehaviour::GetObjById(int id) const {
  if (id < 0 || id >= static_cast<int>(objs.size())) return nullptr;
  return objs[id].get();
}

engine::GameObject* LuaBehaviour::GetSceneObjectById(int compid) const {
  auto* t = GetBehaviour<engine::Transform>(compid);
  return t ? t->gameObject() : nullptr;
}

engine::GameObject* LuaBehaviour::GetBehaviourObject(int compid) const {
  engine::Component* c = GetBehaviour(compid);
  return c ? c->gameObject() : nullptr;
}

void LuaBehaviour::SetImageSprite(const engine::Image* image, const std::string& spriteName) {
  if (image) m_imageSpriteDic[image] = spriteName;
}

bool LuaBehaviour::IsImageSpriteCorrect(const engine::Image* image,
                                        const std::string& spriteName) const {
  auto it = m_imageSpriteDic.find(image);
  return it != m_imageSpriteDic.end() && spriteName.find(it->second) != std::string::npos;
}

void LuaBehaviour::ClearClick() {
  buttons.clear();
  toggles.clear();
  dropdowns.clear();
  sliders.clear();
  inputFiles.clear();
}

void LuaBehaviour::PanelClear() {
  behaviourCache.clear();
  m_imageSpriteDic.clear();
}

void LuaBehaviour::ClearObjs() { objs.clear(); }

// --- Widget callbacks ---------------------------------------------------------------------------

void LuaBehaviour::AddButtonClick(int compid, std::function<void()> luafunc) {
  auto* button = GetBehaviour<engine::Button>(compid);
  if (!button || !luafunc) return;
  if (!Register(buttons, ButtonKey(button, compid), luafunc)) return;
  button->onClick.AddListener([luafunc] {
    if (CheckClick()) luafunc();
  });
}

void LuaBehaviour::RemoveButtonClick(int compid) {
  auto* button = GetBehaviour<engine::Button>(compid);
  if (!button) return;
  auto it = buttons.find(ButtonKey(button, compid));
  if (it == buttons.end()) return;
  button->onClick.RemoveAllListeners();
  buttons.erase(it);
}

void LuaBehaviour::AddExButtonClick(int compid, std::function<void()> luafunc) {
  auto* button = GetBehaviour<IVoiceButton>(compid);
  if (!button || !luafunc) return;
  auto* c = dynamic_cast<engine::Component*>(button);
  if (!Register(buttons, c->gameObject()->name(), luafunc)) return;
  button->clickEvent().AddListener([luafunc] {
    if (CheckClick()) luafunc();
  });
}

void LuaBehaviour::RemoveExButtonClick(int compid) {
  auto* button = GetBehaviour<IVoiceButton>(compid);
  if (!button) return;
  auto it = buttons.find(dynamic_cast<engine::Component*>(button)->gameObject()->name());
  if (it == buttons.end()) return;
  button->clickEvent().RemoveAllListeners();
  buttons.erase(it);
}

void LuaBehaviour::AddToggleChange(int compid, std::function<void(bool)> luafunc) {
  if (m_PanelIndex == -1) return;
  auto* toggle = GetBehaviour<engine::Toggle>(compid);
  if (!toggle || !luafunc) return;
  if (!Register(toggles, ButtonKey(toggle, compid), luafunc)) return;
  toggle->onValueChanged.AddListener(luafunc);
}

void LuaBehaviour::RemoveToggleChange(int compid) {
  auto* toggle = GetBehaviour<engine::Toggle>(compid);
  if (!toggle) return;
  auto it = toggles.find(ButtonKey(toggle, compid));
  if (it == toggles.end()) return;
  toggle->onValueChanged.RemoveAllListeners();
  toggles.erase(it);
}

void LuaBehaviour::AddDropDownChange(int compid, std::function<void(int)> luafunc) {
  if (m_PanelIndex == -1) return;
  auto* dropdown = GetBehaviour<engine::Dropdown>(compid);
  if (!dropdown || !luafunc) return;
  if (!Register(dropdowns, dropdown->gameObject()->name(), luafunc)) return;
  dropdown->onValueChanged.AddListener(luafunc);
}

void LuaBehaviour::RemoveDropDownChange(int compid) {
  auto* dropdown = GetBehaviour<engine::Dropdown>(compid);
  if (!dropdown) return;
  auto it = dropdowns.find(dropdown->gameObject()->name());
  if (it == dropdowns.end()) return;
  dropdown->onValueChanged.RemoveAllListeners();
  dropdowns.erase(it);
}

void LuaBehaviour::AddSliderChange(int compid, std::function<void(float)> luafunc) {
  if (m_PanelIndex == -1) return;
  auto* slider = GetBehaviour<engine::Slider>(compid);
  if (!slider || !luafunc) return;
  if (!Register(sliders, slider->gameObject()->name(), luafunc)) return;
  slider->onValueChanged.AddListener(luafunc);
}

void LuaBehaviour::RemoveSliderChange(int compid) {
  auto* slider = GetBehaviour<engine::Slider>(compid);
  if (!slider) return;
  auto it = sliders.find(slider->gameObject()->name());
  if (it == sliders.end()) return;
  slider->onValueChanged.RemoveAllListeners();
  sliders.erase(it);
}

void LuaBehaviour::OnValueChanged(int compid, std::function<void(std::string)> luafunc) {
  if (m_PanelIndex == -1) return;
  auto* input = GetBehaviour<engine::InputField>(compid);
  if (!input || !luafunc) return;
  if (!Register(inputFiles, input->gameObject()->name(), luafunc)) return;
  input->onValueChanged.AddListener(luafunc);
}

void LuaBehaviour::RemoveOnValueChanged(int compid) {
  auto* input = GetBehaviour<engine::InputField>(compid);
  if (!input) return;
  auto it = inputFiles.find(input->gameObject()->name());
  if (it == inputFiles.end()) return;
  input->onValueChanged.RemoveAllListeners();
  inputFiles.erase(it);
}

void LuaBehaviour::InitDropdownView(int compid, const std::vector<std::string>& showNames,
                                    int index) {
  auto* dropdown = GetBehaviour<engine::Dropdown>(compid);
  if (!dropdown) return;
  dropdown->options = showNames;
  dropdown->RefreshShownValue();
  if (index >= 0 && index < static_cast<int>(showNames.size())) dropdown->set_value(index);
}

}  // namespace ui

// --- Recycled lists ----------------------------------------------------------------------------

namespace ui {

void LuaBehaviour::InitWarpContent(int compid, int count, bool resetPos,
                                   std::function<void(engine::GameObject*, int)> onInitializeItem) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) {
    list->SetOnInitializeItem(std::move(onInitializeItem));
    list->Init(count, resetPos);
  }
}

void LuaBehaviour::SetViewCount(int compid, int count) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->SetViewCount(count);
}

void LuaBehaviour::SetWarpContentCellSize(int compid, float cellWidth, float cellHeight) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->SetCellSize(cellWidth, cellHeight);
}

void LuaBehaviour::InsertItem(int compid, int itemIndex) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->InsertItem(itemIndex);
}

void LuaBehaviour::RemoveItem(int compid, int itemIndex) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->RemoveItem(itemIndex);
}

void LuaBehaviour::JumpToIndex(int compid, int itemIndex) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->JumpToIndex(itemIndex);
}

void LuaBehaviour::JumpToIndexNew(int compid, int itemIndex) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->JumpToIndex_New(itemIndex);
}

void LuaBehaviour::JumpToPosByPercent(int compid, float perVal) {
  if (auto* list = ListOf<IUIWarpContent>(compid)) list->JumpToPosByPercent(perVal);
}

void LuaBehaviour::InitWarpMultiContent(
    int compid, const std::vector<int>& typeArray,
    std::function<void(engine::GameObject*, int, int)> onInitializeItem) {
  if (auto* list = ListOf<IUIWarpMultiContent>(compid)) {
    list->SetOnInitializeItem(std::move(onInitializeItem));
    list->Init(typeArray);
  }
}

void LuaBehaviour::ClearWarpMultiContent(int compid) {
  if (auto* list = ListOf<IUIWarpMultiContent>(compid)) list->Clear();
}

void LuaBehaviour::JumpToIndex_Bottom_MultiWarp(int compid, int itemIndex, bool isJumpToLast,
                                                std::function<void()> luafunc) {
  if (auto* list = ListOf<IUIWarpMultiContent>(compid))
    list->JumpToIndex_Bottom(itemIndex, isJumpToLast, std::move(luafunc));
}

void LuaBehaviour::InsertItemBytemplateIdx(int compid, int itemIndex, int templateIdx) {
  if (auto* list = ListOf<IUIWarpMultiContent>(compid))
    list->InsertItemBytemplateIdx(itemIndex, templateIdx);
}

void LuaBehaviour::RemoveItemBydataIndex(int compid, int itemIndex) {
  if (auto* list = ListOf<IUIWarpMultiContent>(compid)) list->RemoveItemBydataIndex(itemIndex);
}

void LuaBehaviour::InitWarpLoopContent(
    int compid, int dataCount, std::function<void(engine::GameObject*, int, int)> onInitializeItem,
    std::function<void(engine::GameObject*, int, int)> onSelectIndex) {
  if (auto* list = ListOf<IUIWarpLoopContent>(compid)) {
    list->SetOnInitializeItem(std::move(onInitializeItem));
    if (onSelectIndex) list->SetOnSelectIndex(std::move(onSelectIndex));
    list->Init(dataCount);
  }
}

void LuaBehaviour::ClearWarpLoopContent(int compid) {
  if (auto* list = ListOf<IUIWarpLoopContent>(compid)) list->Clear();
}

void LuaBehaviour::SetWarpLoopContentMoveDuration(int compid, float duration) {
  if (auto* list = ListOf<IUIWarpLoopContent>(compid)) list->SetMoveDuration(duration);
}

void LuaBehaviour::SetWarpLoopContentIndex(int compid, int itemIndex, bool isJumpTo) {
  if (auto* list = ListOf<IUIWarpLoopContent>(compid)) list->SelectIndex(itemIndex, isJumpTo);
}

}  // namespace ui

namespace ui {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"ui.LuaBehaviour event ids", engine::ResetLayer::Ui, [] {
                                           LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
                                           LuaBehaviour::GameEventID_Game_UIShowClose.reset();
                                         }};

}  // namespace
}  // namespace ui
