#include "widgets/views/ui_mesh_helper.h"

#include "engine/log.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "widgets/views/ui_mesh.h"

namespace widgets {
namespace {

using ui::LuaBehaviour;
using ui::PanelManager;

UIMesh* MeshOf(LuaBehaviour* lua, int com_id) {
  if (!lua) return nullptr;
  return lua->GetBehaviour<UIMesh>(com_id);
}

}  // namespace

void UIMeshHelper::SetAniTrigger(LuaBehaviour* lua, int com_id, const std::string& condition) {
  if (condition.empty()) return;
  if (UIMesh* m = MeshOf(lua, com_id)) m->SetAniTrigger(condition);
}
void UIMeshHelper::SetAniTrigger(int pid, int com_id, const std::string& condition) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID(pid)) SetAniTrigger(lua, com_id, condition);
}
void UIMeshHelper::SetAniTrigger(int pid, int subpid, int com_id, const std::string& condition) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID2(pid, subpid))
    SetAniTrigger(lua, com_id, condition);
}
void UIMeshHelper::SetAniTrigger(int pid, int subpid, int sub_subpid, int com_id,
                                 const std::string& condition) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID3(pid, subpid, sub_subpid))
    SetAniTrigger(lua, com_id, condition);
}

void UIMeshHelper::PlayAni(LuaBehaviour* lua, int com_id, const std::string& aniName) {
  if (aniName.empty()) return;
  if (UIMesh* m = MeshOf(lua, com_id)) m->PlayAni(aniName);
}
void UIMeshHelper::PlayAni(int pid, int com_id, const std::string& aniName) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID(pid)) PlayAni(lua, com_id, aniName);
}

void UIMeshHelper::SetMatFloat(LuaBehaviour* lua, int com_id, const std::string& proName,
                               float value) {
  if (proName.empty()) return;
  if (UIMesh* m = MeshOf(lua, com_id)) m->SetMatFloat(proName, value);
}
void UIMeshHelper::SetMatFloat(int pid, int com_id, const std::string& proName, float value) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID(pid)) SetMatFloat(lua, com_id, proName, value);
}
void UIMeshHelper::SetMatFloat(int pid, int subpid, int com_id, const std::string& proName,
                               float value) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID2(pid, subpid))
    SetMatFloat(lua, com_id, proName, value);
}
void UIMeshHelper::SetMatFloat(int pid, int subpid, int sub_subpid, int com_id,
                               const std::string& proName, float value) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID3(pid, subpid, sub_subpid))
    SetMatFloat(lua, com_id, proName, value);
}

void UIMeshHelper::SetMatColor(LuaBehaviour* lua, int com_id, const std::string& proName, float r,
                               float g, float b, float a) {
  if (proName.empty()) return;
  if (UIMesh* m = MeshOf(lua, com_id)) m->SetMatColor(proName, r, g, b, a);
}
void UIMeshHelper::SetMatColor(int pid, int com_id, const std::string& proName, float r, float g,
                               float b) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID(pid))
    SetMatColor(lua, com_id, proName, r, g, b, 1);
}
void UIMeshHelper::SetMatColor(int pid, int subpid, int com_id, const std::string& proName, float r,
                               float g, float b) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID2(pid, subpid))
    SetMatColor(lua, com_id, proName, r, g, b, 1);
}
void UIMeshHelper::SetMatColor(int pid, int subpid, int sub_subpid, int com_id,
                               const std::string& proName, float r, float g, float b) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID3(pid, subpid, sub_subpid))
    SetMatColor(lua, com_id, proName, r, g, b, 1);
}

void UIMeshHelper::SetMatTexture(LuaBehaviour* lua, int com_id, const std::string& proName,
                                 const std::string& texName) {
  if (proName.empty() || texName.empty()) return;
  if (UIMesh* m = MeshOf(lua, com_id)) m->SetMatTexture(proName, texName);
}
void UIMeshHelper::SetMatTexture(int pid, int com_id, const std::string& proName,
                                 const std::string& texName) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID(pid))
    SetMatTexture(lua, com_id, proName, texName);
}
void UIMeshHelper::SetMatTexture(int pid, int subpid, int com_id, const std::string& proName,
                                 const std::string& texName) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID2(pid, subpid))
    SetMatTexture(lua, com_id, proName, texName);
}
void UIMeshHelper::SetMatTexture(int pid, int subpid, int sub_subpid, int com_id,
                                 const std::string& proName, const std::string& texName) {
  if (auto* lua = PanelManager::GetLuaBehaviourByID3(pid, subpid, sub_subpid))
    SetMatTexture(lua, com_id, proName, texName);
}

namespace {

engine::GameObject* SceneObjectOf(LuaBehaviour* lua, int com_id) {
  if (!lua) return nullptr;
  engine::Component* c = lua->GetBehaviour(com_id);
  if (!c) {
    engine::Debug::LogWarning(UISceneObjectHelper::kMissingWarning);
    return nullptr;
  }
  return c->gameObject();
}

}  // namespace

engine::GameObject* UISceneObjectHelper::GetSceneObject(int pid, int com_id) {
  return SceneObjectOf(PanelManager::GetLuaBehaviourByID(pid), com_id);
}
engine::GameObject* UISceneObjectHelper::GetSceneObject(int pid, int subpid, int com_id) {
  return SceneObjectOf(PanelManager::GetLuaBehaviourByID2(pid, subpid), com_id);
}
engine::GameObject* UISceneObjectHelper::GetSceneObject(int pid, int subpid, int sub_subpid,
                                                        int com_id) {
  return SceneObjectOf(PanelManager::GetLuaBehaviourByID3(pid, subpid, sub_subpid), com_id);
}

}  // namespace widgets
