// The widget operations that place, size, rotate, order and scale widget objects, convert
// between pointer, screen, canvas and world positions, set grid spacing and canvas-group alpha,
// and control scroll views.
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/tween_animation.h"
#include "engine/ui/ui_components.h"
#include "ui/panel_manager.h"

namespace ui {
namespace {

using engine::Vector2;
using engine::Vector3;

engine::Transform* Obj(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<engine::Transform>(compid) : nullptr;
}

engine::RectTransform* Rect(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<engine::RectTransform>(compid) : nullptr;
}

engine::RectTransform* RectOf(const engine::Component* c) {
  return c ? c->GetComponent<engine::RectTransform>() : nullptr;
}

engine::RectTransform* RectOf(const engine::GameObject* go) {
  return go ? go->GetComponent<engine::RectTransform>() : nullptr;
}

template <class T>
T* Widget(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<T>(compid) : nullptr;
}

// The UI root "Canvas", or null.
engine::Transform* CanvasRoot() {
  PanelManager* m = PanelManager::HasInstance() ? PanelManager::Instance() : nullptr;
  return m ? m->Parent() : nullptr;
}

// The screen point of a world position: the UI canvas draws as an overlay, so screen pixels are
// world units.
Vector2 WorldToScreen(Vector3 world) { return {world.x, world.y}; }

// A screen point as a local point of the canvas rectangle; false without a canvas.
bool ScreenToCanvas(Vector2 screen, Vector2* local) {
  engine::Transform* canvas = CanvasRoot();
  if (!canvas || !canvas->GetComponent<engine::RectTransform>()) return false;
  Vector3 origin = canvas->position();
  Vector3 scale = canvas->lossyScale();
  if (scale.x == 0 || scale.y == 0) return false;
  *local = {(screen.x - origin.x) / scale.x, (screen.y - origin.y) / scale.y};
  return true;
}

}  // namespace

// --- "Obj" operations ---------------------------------------------------------------------------

float PanelManager::GetObjPositionX(LuaBehaviour* t_lua, int compid) {
  engine::Transform* t = Obj(t_lua, compid);
  return t ? engine::AnchoredPosition3D(t).x : 0;
}

float PanelManager::GetObjPositionY(LuaBehaviour* t_lua, int compid) {
  engine::Transform* t = Obj(t_lua, compid);
  return t ? engine::AnchoredPosition3D(t).y : 0;
}

void PanelManager::SetObjPosition(LuaBehaviour* t_lua, int compid, float p_x, float p_y) {
  engine::Transform* t = Obj(t_lua, compid);
  if (!t) return;
  Vector3 p = engine::AnchoredPosition3D(t);
  engine::SetAnchoredPosition3D(t, {p_x, p_y, p.z});
}

void PanelManager::SetObjRelativePosition(LuaBehaviour* t_lua, int compid, float p_x, float p_y) {
  engine::Transform* t = Obj(t_lua, compid);
  if (t) engine::SetAnchoredPosition3D(t, engine::AnchoredPosition3D(t) + Vector3{p_x, p_y, 0});
}

void PanelManager::SetObjPositionByTemplate(LuaBehaviour* t_lua, int template_id, int com_id,
                                            float p_x, float p_y) {
  engine::Transform* from = Obj(t_lua, template_id);
  engine::Transform* to = from ? Obj(t_lua, com_id) : nullptr;
  if (to)
    engine::SetAnchoredPosition3D(to, engine::AnchoredPosition3D(from) + Vector3{p_x, p_y, 0});
}

void PanelManager::ResetObj(LuaBehaviour* t_lua, int template_id, int com_id) {
  engine::Transform* from = Obj(t_lua, template_id);
  engine::Transform* to = from ? Obj(t_lua, com_id) : nullptr;
  if (to) to->set_position(from->position());
}

void PanelManager::SetObjSize(LuaBehaviour* t_lua, int compid, float width, float hight) {
  if (engine::RectTransform* r = RectOf(Obj(t_lua, compid))) r->sizeDelta = {width, hight};
}

void PanelManager::SetObjRotation(LuaBehaviour* t_lua, int compid, float r_x, float r_y,
                                  float r_z) {
  if (engine::Transform* t = Obj(t_lua, compid))
    t->set_localRotation(t->localRotation() * engine::Quaternion::Euler(r_x, r_y, r_z));
}

void PanelManager::SetObjRotationAbsolute(LuaBehaviour* t_lua, int compid, float r_x, float r_y,
                                          float r_z) {
  if (engine::Transform* t = Obj(t_lua, compid))
    t->set_localRotation(engine::Quaternion::Euler(r_x, r_y, r_z));
}

void PanelManager::SetObjOffset_X(LuaBehaviour* t_lua, int compid, float offset) {
  engine::Transform* t = Obj(t_lua, compid);
  if (!t) return;
  Vector3 p = engine::AnchoredPosition3D(t);
  engine::SetAnchoredPosition3D(t, {offset, p.y, p.z});
}

void PanelManager::SetObjName(LuaBehaviour* t_lua, int compid, const std::string& name) {
  if (engine::Transform* t = Obj(t_lua, compid)) t->gameObject()->set_name(name);
}

void PanelManager::SetObjFirstSibling(LuaBehaviour* t_lua, int compid) {
  if (engine::Transform* t = Obj(t_lua, compid)) t->SetAsFirstSibling();
}

void PanelManager::SetObjLastSibling(LuaBehaviour* t_lua, int compid) {
  if (engine::Transform* t = Obj(t_lua, compid)) t->SetAsLastSibling();
}

void PanelManager::SetSiblingIndex(LuaBehaviour* t_lua, int compid, int p_index) {
  if (engine::Transform* t = Obj(t_lua, compid)) t->SetSiblingIndex(p_index);
}

void PanelManager::SetCanvasAlpha(LuaBehaviour* t_lua, int compid, float _alpha) {
  engine::Transform* t = Obj(t_lua, compid);
  if (auto* group = t ? t->GetComponent<engine::CanvasGroup>() : nullptr) group->alpha = _alpha;
}

// --- Rect transform operations ------------------------------------------------------------------

void PanelManager::SetLocalScale(LuaBehaviour* t_lua, int compid, float x, float y, float z) {
  if (engine::RectTransform* r = Rect(t_lua, compid)) r->transform()->set_localScale({x, y, z});
}

void PanelManager::SetLocalPosition(LuaBehaviour* t_lua, int compid, float x, float y, float z) {
  if (engine::RectTransform* r = Rect(t_lua, compid)) r->transform()->set_localPosition({x, y, z});
}

void PanelManager::SetLocalRotation(LuaBehaviour* t_lua, int compid, float x, float y, float z) {
  if (engine::RectTransform* r = Rect(t_lua, compid))
    r->transform()->set_localRotation(engine::Quaternion::Euler(x, y, z));
}

Vector3 PanelManager::GetLocalPosition(LuaBehaviour* t_lua, int compid) {
  engine::RectTransform* r = Rect(t_lua, compid);
  return r ? r->transform()->localPosition() : Vector3{};
}

void PanelManager::SetSizeDelta(LuaBehaviour* t_lua, int compid, float width, float height) {
  if (engine::RectTransform* r = Rect(t_lua, compid)) r->sizeDelta = {width, height};
}

Vector2 PanelManager::GetSizeDelta(LuaBehaviour* t_lua, int compid) {
  engine::RectTransform* r = Rect(t_lua, compid);
  return r ? r->sizeDelta : Vector2{};
}

void PanelManager::SetAnchoredPosition(LuaBehaviour* t_lua, int compid, float x, float y) {
  if (engine::RectTransform* r = Rect(t_lua, compid)) r->anchoredPosition = {x, y};
}

Vector2 PanelManager::GetAnchoredPosition(LuaBehaviour* t_lua, int compid) {
  engine::RectTransform* r = Rect(t_lua, compid);
  return r ? r->anchoredPosition : Vector2{};
}

void PanelManager::SetOffsetMin(LuaBehaviour* t_lua, int compid, float x, float y) {
  if (engine::RectTransform* r = Rect(t_lua, compid)) r->set_offsetMin({x, y});
}

Vector2 PanelManager::GetOffsetMin(LuaBehaviour* t_lua, int compid) {
  engine::RectTransform* r = Rect(t_lua, compid);
  return r ? r->offsetMin() : Vector2{};
}

void PanelManager::SetOffsetMax(LuaBehaviour* t_lua, int compid, float x, float y) {
  if (engine::RectTransform* r = Rect(t_lua, compid)) r->set_offsetMax({x, y});
}

Vector2 PanelManager::GetOffsetMax(LuaBehaviour* t_lua, int compid) {
  engine::RectTransform* r = Rect(t_lua, compid);
  return r ? r->offsetMax() : Vector2{};
}

// --- Layouts and scroll views -------------------------------------------------------------------

void PanelManager::SetGridLayoutGroupSpacing(LuaBehaviour* t_lua, int compid, int SpacingX,
                                             int SpacingY) {
  if (auto* grid = Widget<engine::GridLayoutGroup>(t_lua, compid))
    grid->gridSpacing = {static_cast<float>(SpacingX), static_cast<float>(SpacingY)};
}

Vector2 PanelManager::GetGridLayoutGroupSpacing(const engine::GridLayoutGroup* grid) {
  return grid ? grid->gridSpacing : Vector2{};
}

void PanelManager::StopMovement(LuaBehaviour* t_lua, int compid) {
  if (auto* scroll = Widget<engine::ScrollRect>(t_lua, compid)) scroll->StopMovement();
}

void PanelManager::AddScrollRectChange(LuaBehaviour* t_lua, int compid,
                                       std::function<void(float, float)> luaFun) {
  auto* scroll = Widget<engine::ScrollRect>(t_lua, compid);
  if (!scroll || !luaFun) return;
  scroll->onValueChanged.AddListener([luaFun = std::move(luaFun)](Vector2 p) { luaFun(p.x, p.y); });
}

void PanelManager::RemoveScrollValueChanged(LuaBehaviour* t_lua, int compid) {
  if (auto* scroll = Widget<engine::ScrollRect>(t_lua, compid))
    scroll->onValueChanged.RemoveAllListeners();
}

void PanelManager::SetScrollRectVertical(LuaBehaviour* t_lua, int compid, bool b) {
  if (auto* scroll = Widget<engine::ScrollRect>(t_lua, compid)) scroll->vertical = b;
}

void PanelManager::SetScrollRectHorizontal(LuaBehaviour* t_lua, int compid, bool b) {
  if (auto* scroll = Widget<engine::ScrollRect>(t_lua, compid)) scroll->horizontal = b;
}

// --- "UI" operations ----------------------------------------------------------------------------

Vector2 PanelManager::GetUIPosition(engine::GameObject* obj) {
  engine::RectTransform* r = RectOf(obj);
  return r ? r->anchoredPosition : Vector2{};
}

Vector2 PanelManager::GetUIPositionInScreen(engine::GameObject* obj) {
  return obj ? WorldToScreen(obj->transform()->position()) : Vector2{};
}

Vector2 PanelManager::GetUIPositionInCanvas(engine::GameObject* obj) {
  Vector2 local;
  if (!obj || !ScreenToCanvas(WorldToScreen(obj->transform()->position()), &local)) return {};
  return local;
}

Vector3 PanelManager::GetUI3DPosition(engine::GameObject* obj) {
  return obj ? obj->transform()->position() : Vector3{};
}

void PanelManager::SetUIPosition(engine::GameObject* obj, float p_x, float p_y, bool isAnchord) {
  if (!obj) return;
  if (isAnchord) {
    if (engine::RectTransform* r = RectOf(obj)) r->anchoredPosition = {p_x, p_y};
    return;
  }
  engine::Transform* t = obj->transform();
  t->set_position({p_x, p_y, t->position().z});
}

void PanelManager::SetUIRootScale(LuaBehaviour* t_lua, float s_x, float s_y, float s_z) {
  if (engine::RectTransform* r = t_lua ? RectOf(t_lua) : nullptr)
    r->transform()->set_localScale({s_x, s_y, s_z});
}

void PanelManager::SetUIScale(engine::GameObject* obj, float s_x, float s_y, float s_z) {
  if (obj) obj->transform()->set_localScale({s_x, s_y, s_z});
}

void PanelManager::SetUIScaleWithGameView(engine::GameObject* obj, float s_x, float s_y,
                                          float s_z) {
  if (!obj) return;
  if (!getCameraScale) {
    engine::Debug::LogWarning("PanelManager.SetUIScaleWithGameView getCameraScale is null");
    return;
  }
  float scale = getCameraScale();
  float factor = scale <= 1 ? 1 : (scale - 1) * 0.5f + 1;
  obj->transform()->set_localScale({s_x * factor, s_y * factor, s_z * factor});
}

void PanelManager::SetUISize(engine::GameObject* obj, float width, float hight) {
  if (engine::RectTransform* r = RectOf(obj)) r->sizeDelta = {width, hight};
}

Vector2 PanelManager::GetUISize(engine::GameObject* obj) {
  engine::RectTransform* r = RectOf(obj);
  return r ? r->size() : Vector2{};
}

void PanelManager::SetUIRotation(engine::GameObject* obj, float x, float y, float z) {
  if (obj) obj->transform()->set_rotation(engine::Quaternion::Euler(x, y, z));
}

void PanelManager::SetUIAnchorType(engine::GameObject* obj, int atype) {
  engine::RectTransform* r = RectOf(obj);
  if (!r) return;
  struct Preset {
    Vector2 min, max, pivot;
  };
  static const Preset presets[] = {
      {{0, 0}, {1, 1}, {0.5f, 0.5f}},  // stretch over the parent
      {{0, 0}, {0, 1}, {0, 0.5f}},     // left edge, full height
      {{1, 0}, {1, 1}, {1, 0.5f}},     // right edge, full height
      {{0, 1}, {1, 1}, {0.5f, 1}},     // top edge, full width
      {{0, 0}, {1, 0}, {0.5f, 0}},     // bottom edge, full width
  };
  if (atype >= 0 && atype < static_cast<int>(std::size(presets))) {
    const Preset& p = presets[atype];
    r->anchorMin = p.min;
    r->anchorMax = p.max;
    r->pivot = p.pivot;
  }
  r->anchoredPosition = {0, 0};
}

void PanelManager::SetUIPos_Size(engine::GameObject* obj, float p_x, float p_y, float p_w,
                                 float p_h) {
  engine::RectTransform* r = RectOf(obj);
  if (!r) return;
  r->anchoredPosition = {p_x, p_y};
  r->sizeDelta = {p_w, p_h};
}

void PanelManager::SetSibling_Index(engine::GameObject* obj, int index) {
  if (obj) obj->transform()->SetSiblingIndex(index);
}

// --- The pointer --------------------------------------------------------------------------------

Vector3 PanelManager::GetMousePos() { return engine::UIInput::mousePosition; }

Vector2 PanelManager::GetUIMousePos() {
  Vector3 mouse = engine::UIInput::mousePosition;
  Vector2 local{-10000, -10000};
  if (!ScreenToCanvas({mouse.x, mouse.y}, &local)) return {-10000, -10000};
  return local;
}

}  // namespace ui
