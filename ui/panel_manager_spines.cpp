// The widget operations on skeletons (UISpine), UI particles (UIParticle), frame animation
// controllers (BaseAnimController, ResAnimController) and followers (FollowItem), and the
// placement of an item over a world entity's head.
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/mesh_renderer.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/panel_manager.h"
#include "ui/ui_camera.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

template <class T>
T* Of(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<T>(compid) : nullptr;
}

engine::GameObject* ObjectOf(LuaBehaviour* t_lua, int compid) {
  auto* c = t_lua ? t_lua->GetBehaviour<IUIParticle>(compid) : nullptr;
  auto* component = dynamic_cast<engine::Component*>(c);
  return component ? component->gameObject() : nullptr;
}

void PlayController(engine::GameObject* obj, const char* className, const std::string& animName,
                    std::function<void()> luafunc, bool callWithoutController) {
  IAnimController* controller = obj ? IAnimController::Get(obj, className) : nullptr;
  if (!controller) {
    if ((!obj || callWithoutController) && luafunc) luafunc();
    return;
  }
  controller->SetCallBack([luafunc = std::move(luafunc)] {
    if (luafunc) luafunc();
  });
  controller->SetAnimClip(animName);
  controller->Play();
}

}  // namespace

void PanelManager::SetSpine(LuaBehaviour* t_lua, int compid, const std::string& spineName,
                            std::function<void()> m_func) {
  if (spineName.empty()) return;
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->SetSpine(spineName, std::move(m_func));
}

void PanelManager::SetSpineSkin(LuaBehaviour* t_lua, int compid, const std::string& spineName) {
  if (spineName.empty()) return;
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->SetSkin(spineName);
}

void PanelManager::SpinePlay(LuaBehaviour* t_lua, int compid, const std::string& animName,
                             bool p_isloop, std::function<void()> func) {
  if (animName.empty()) return;
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->Play(animName, p_isloop, std::move(func));
}

void PanelManager::SpineStop(LuaBehaviour* t_lua, int compid) {
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->Stop();
}

void PanelManager::DeleteSpine(LuaBehaviour* t_lua, int compid) {
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->DeleteSpine();
}

void PanelManager::SpineFadeIn(LuaBehaviour* t_lua, int compid, float colora, int speed) {
  if (colora < 0) return;
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->SpineFadeIn(colora, speed);
}

void PanelManager::SetSpineGray(LuaBehaviour* t_lua, int compid, bool isGray) {
  if (auto* spine = Of<IUISpine>(t_lua, compid)) spine->SetGray(isGray);
}

void PanelManager::SetAnimationMix(LuaBehaviour* t_lua, int compid, const std::string& AniName1,
                                   const std::string& AniName2, float duration) {
  if (AniName1.empty() || AniName2.empty()) return;
  if (auto* spine = Of<IUISpine>(t_lua, compid))
    spine->SetAnimationMix(AniName1, AniName2, duration);
}

float PanelManager::GetAnimEndTime(LuaBehaviour* t_lua, int compid) {
  auto* spine = Of<IUISpine>(t_lua, compid);
  return spine ? spine->AnimEndTime() : 0;
}

void PanelManager::SetParticle(LuaBehaviour* t_lua, int compid, const std::string& spineName) {
  if (spineName.empty()) return;
  if (auto* particle = Of<IUIParticle>(t_lua, compid)) particle->SetParticle(spineName, nullptr);
}

void PanelManager::SetParticleScale(LuaBehaviour* t_lua, int compid, engine::Vector3 scale) {
  if (auto* particle = Of<IUIParticle>(t_lua, compid)) particle->SetScale(scale);
}

void PanelManager::SetParticlePos(LuaBehaviour* t_lua, int compid, engine::Vector3 pos) {
  if (auto* particle = Of<IUIParticle>(t_lua, compid)) particle->SetPosition(pos);
}

void PanelManager::PlayParticle(LuaBehaviour* t_lua, int compid) {
  if (auto* particle = Of<IUIParticle>(t_lua, compid)) particle->Play();
}

void PanelManager::SetMaterialAttribute(LuaBehaviour* t_lua, int compid, const std::string& name,
                                        float value) {
  engine::GameObject* obj = ObjectOf(t_lua, compid);
  if (!obj) return;
  for (engine::MeshRenderer* r : obj->GetComponentsInChildren<engine::MeshRenderer>(true))
    r->SetFloat(name, value);
}

void PanelManager::RemoveParticleAllChildren(LuaBehaviour* t_lua, int compid) {
  engine::GameObject* obj = ObjectOf(t_lua, compid);
  if (!obj) return;
  // Collect first: destroying while walking the hierarchy would change what is walked.
  std::vector<engine::Handle<engine::GameObject>> children;
  for (engine::RectTransform* rt : obj->GetComponentsInChildren<engine::RectTransform>(true)) {
    engine::Transform* tf = rt->transform();
    for (int i = 0; i < tf->childCount(); ++i) children.emplace_back(tf->GetChild(i)->gameObject());
  }
  for (auto& child : children)
    if (engine::GameObject* go = child.get()) engine::Object::DestroyImmediate(go);
}

void PanelManager::PlayBaseResAnim(engine::GameObject* obj, const std::string& animName,
                                   std::function<void()> luafunc) {
  PlayController(obj, IAnimController::kBaseClassName, animName, std::move(luafunc), true);
}

void PanelManager::StopBaseResAnim(engine::GameObject* obj, const std::string&) {
  if (IAnimController* c =
          obj ? IAnimController::Get(obj, IAnimController::kBaseClassName) : nullptr)
    c->Stop();
}

void PanelManager::PlayResAnim(engine::GameObject* obj, const std::string& animName,
                               std::function<void()> luafunc) {
  PlayController(obj, IAnimController::kResClassName, animName, std::move(luafunc), false);
}

void PanelManager::SetHpBarFollowItem(LuaBehaviour* t_lua, int compid, int index) {
  if (auto* follow = Of<IFollowItem>(t_lua, compid)) follow->SetHpBarFollowItem(index);
}

void PanelManager::ClearFollowItem(LuaBehaviour* t_lua, int compid) {
  if (auto* follow = Of<IFollowItem>(t_lua, compid)) follow->Clear();
}

std::optional<engine::Vector3> PanelManager::WorldToUIWorld(engine::Vector3 world) {
  const engine::Camera* main = engine::Camera::main();
  const engine::Camera* uiCam = UICamera::uiCamera.get();
  if (!main || !uiCam) return std::nullopt;
  return uiCam->ScreenToWorldPoint(main->WorldToScreenPoint(world));
}

void PanelManager::SetSubPidPos2EntityHead(int pid, int subPid, unsigned entityId) {
  if (!engine::Camera::main() || !UICamera::uiCamera) return;
  ControlLuaBehaviour* item = GetControlBehaviourByID2(pid, subPid);
  if (!item) return;
  if (!getGetHeadPosition) {
    engine::Debug::LogWarning("PanelManager.SetSubPidPos2EntityHead getGetHeadPosition is null");
    return;
  }
  std::optional<engine::Vector3> head = getGetHeadPosition(entityId);
  if (!head) return;
  std::optional<engine::Vector3> ui = WorldToUIWorld(*head);
  if (!ui) return;
  float rx = engine::Random::Range(-2.0f, 2.0f);
  float ry = engine::Random::Range(-2.0f, 2.0f);
  item->transform()->set_position({ui->x + rx, ui->y + ry, 0});
}

}  // namespace ui
