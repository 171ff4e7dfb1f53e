// The widget operations on recycled lists: each item object a list creates becomes an item of
// the panel (a ControlLuaBehaviour in the panel's cache, its index the item's subpid), and the
// script is told which data index the item shows now.
#include <exception>
#include <string>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "ui/panel_manager.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

// The item handler of the three list kinds: binds the item object to the panel and then hands
// the item's subpid to `call`.
void BindItem(int pid, const std::string& module, const char* kind, engine::GameObject* go,
              int dataIndex, const std::function<void(int)>& call) {
  if (!go) return;
  LuaBehaviour* panel = PanelManager::GetLuaBehaviourByID(pid);
  if (!panel) return;
  auto* control = go->GetComponent<ControlLuaBehaviour>();
  if (!control) control = go->AddComponent<ControlLuaBehaviour>();
  int subpid = panel->AddBehaviour(control);
  if (subpid == -1)
    engine::Debug::LogError(std::string("!!!!!!!!!!!!!!!!!") + kind + " t_luaBeh.PanelId == -1");
  control->Init(pid, subpid, dataIndex, module);
  if (!call) return;
  try {
    call(control->PanelId());
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
  }
}

LuaBehaviour* Panel(int pid) { return PanelManager::GetLuaBehaviourByID(pid); }

}  // namespace

void PanelManager::InitWarpContent(int pid, int compid, const std::string& module, int count,
                                   bool resetPos, std::function<void(int, int)> luafunc) {
  LuaBehaviour* panel = Panel(pid);
  if (!panel) return;
  panel->InitWarpContent(
      compid, count, resetPos,
      [pid, module, luafunc = std::move(luafunc)](engine::GameObject* go, int dataIndex) {
        BindItem(pid, module, "InitWarpContent", go, dataIndex,
                 luafunc ? std::function<void(int)>([&](int subpid) { luafunc(subpid, dataIndex); })
                         : std::function<void(int)>());
      });
}

void PanelManager::InitWarpMultiContent(int pid, int compid, const std::string& module,
                                        const std::vector<int>& typeArray,
                                        std::function<void(int, int, int)> luafunc) {
  LuaBehaviour* panel = Panel(pid);
  if (!panel) return;
  panel->InitWarpMultiContent(compid, typeArray,
                              [pid, module, luafunc = std::move(luafunc)](
                                  engine::GameObject* go, int dataIndex, int templateIdx) {
                                BindItem(pid, module, "InitWarpMultiContent", go, dataIndex,
                                         luafunc ? std::function<void(int)>([&](int subpid) {
                                           luafunc(subpid, dataIndex, templateIdx);
                                         })
                                                 : std::function<void(int)>());
                              });
}

void PanelManager::InitWarpLoopContent(int pid, int compid, const std::string& module, int count,
                                       std::function<void(int, int, int)> initFunc,
                                       std::function<void(int, int, int)> idxChgFunc) {
  LuaBehaviour* panel = Panel(pid);
  if (!panel) return;
  auto handler = [pid, module](std::function<void(int, int, int)> func) {
    return [pid, module, func = std::move(func)](engine::GameObject* go, int itemIndex,
                                                 int dataIndex) {
      BindItem(
          pid, module, "InitWarpLoopContent", go, dataIndex,
          func ? std::function<void(int)>([&](int subpid) { func(subpid, itemIndex, dataIndex); })
               : std::function<void(int)>());
    };
  };
  // Without a selection function the list gets no selection callback.
  IUIWarpLoopContent::ItemCallback onSelect;
  if (idxChgFunc) onSelect = handler(std::move(idxChgFunc));
  panel->InitWarpLoopContent(compid, count, handler(std::move(initFunc)), std::move(onSelect));
}

void PanelManager::ClearWarpMultiContent(int pid, int compid) {
  if (LuaBehaviour* panel = Panel(pid)) panel->ClearWarpMultiContent(compid);
}

void PanelManager::ClearWarpLoopContent(int pid, int compid) {
  if (LuaBehaviour* panel = Panel(pid)) panel->ClearWarpLoopContent(compid);
}

void PanelManager::SetViewCount(int pid, int compid, int count) {
  if (LuaBehaviour* panel = Panel(pid)) panel->SetViewCount(compid, count);
}

void PanelManager::SetWarpLoopContentIndex(int pid, int compid, int itemIndex, bool isJumpTo) {
  if (LuaBehaviour* panel = Panel(pid)) panel->SetWarpLoopContentIndex(compid, itemIndex, isJumpTo);
}

void PanelManager::RemoveItem(int pid, int compid, int itemIndex) {
  if (LuaBehaviour* panel = Panel(pid)) panel->RemoveItem(compid, itemIndex);
}

void PanelManager::InsertItem(int pid, int compid, int itemIndex) {
  if (LuaBehaviour* panel = Panel(pid)) panel->InsertItem(compid, itemIndex);
}

void PanelManager::JumpToIndex(int pid, int compid, int itemIndex) {
  if (LuaBehaviour* panel = Panel(pid)) panel->JumpToIndex(compid, itemIndex);
}

void PanelManager::JumpToIndexNew(int pid, int compid, int itemIndex) {
  if (LuaBehaviour* panel = Panel(pid)) panel->JumpToIndexNew(compid, itemIndex);
}

void PanelManager::RemoveItemBydataIndex(int pid, int compid, int itemIndex) {
  if (LuaBehaviour* panel = Panel(pid)) panel->RemoveItemBydataIndex(compid, itemIndex);
}

void PanelManager::InsertItemBytemplateIdx(int pid, int compid, int itemIndex, int templateIdx) {
  if (LuaBehaviour* panel = Panel(pid))
    panel->InsertItemBytemplateIdx(compid, itemIndex, templateIdx);
}

void PanelManager::JumpToIndex_Bottom_MultiWarp(int pid, int compid, int itemIndex,
                                                bool isJumpToLast, std::function<void()> luafunc) {
  if (LuaBehaviour* panel = Panel(pid))
    panel->JumpToIndex_Bottom_MultiWarp(compid, itemIndex, isJumpToLast, std::move(luafunc));
}

void PanelManager::JumpToPosByPercent(int pid, int compid, float perVal) {
  if (LuaBehaviour* panel = Panel(pid)) panel->JumpToPosByPercent(compid, perVal);
}

void PanelManager::OnChangeArrangement(engine::GameObject* obj, int type) {
  if (!obj) return;
  for (engine::Component* c : obj->GetComponents<engine::Component>())
    if (auto* list = dynamic_cast<IUIWarpContent*>(c)) return list->set_arrangement(type);
}

void PanelManager::OnValueChangeVec3(engine::GameObject* obj, int compid, int count,
                                     std::function<void(int, int)> luafunc) {
  IEventTriggerListener* listener = IEventTriggerListener::Get(obj);
  if (!listener) return;
  listener->Callbacks(engine::PointerEvent::Drag)
      .AddListener([count, compid, luafunc = std::move(luafunc)](engine::GameObject*) {
        if (luafunc) luafunc(count, compid);
      });
}

}  // namespace ui
