// Script bindings of the widget operation families. Each operation's core takes the behaviour
// (or, for object-addressed operations, the scene object); the scripts also reach it through
// (pid, compid), (pid, subpid, compid) and (pid, subpid, sub_subpid, compid), whose lookups
// resolve the behaviour or object and call the core. Outputs (positions, sizes, spacing) are
// the call's results, in order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ui/ui_components.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/panel_manager_bindings.h"

namespace ui {
namespace {

using LB = LuaBehaviour;
using PM = PanelManager;
using C = bridge::ClassBuilder<PanelManager>;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// What a script passes for a host parameter: a delegate for a callback, else the value.
template <class T>
struct LuaSide {
  using type = std::decay_t<T>;
  static const type& To(const type& v) { return v; }
};
template <class... A>
struct LuaSide<std::function<void(A...)>> {
  using type = bridge::Delegate<void(A...)>;
  static std::function<void(A...)> To(const type& d) { return ToFn(d); }
};
template <class T>
using Lua = typename LuaSide<T>::type;

// Vectors reach scripts as their components.
template <class R>
auto ToLua(R r) {
  if constexpr (std::is_same_v<R, Vector2>)
    return bridge::Results<float, float>{r.x, r.y};
  else if constexpr (std::is_same_v<R, Vector3>)
    return bridge::Results<float, float, float>{r.x, r.y, r.z};
  else
    return r;
}

template <class Target, class R, class... A, class... V>
auto Call(R (*core)(Target, A...), Target target, const V&... v) {
  if constexpr (std::is_void_v<R>)
    core(target, LuaSide<A>::To(v)...);
  else
    return ToLua(core(target, LuaSide<A>::To(v)...));
}

// How the item levels are resolved.
struct Items {
  static LB* Two(int pid, int subpid) { return PM::GetLuaBehaviourByID2(pid, subpid); }
  static LB* Three(int pid, int subpid, int subsub) {
    return PM::GetLuaBehaviourByID3(pid, subpid, subsub);
  }
};
// Operations whose items must be ControlLuaBehaviours.
struct Controls {
  static LB* Two(int pid, int subpid) { return PM::GetControlBehaviourByID2(pid, subpid); }
  static LB* Three(int pid, int subpid, int subsub) {
    return PM::GetControlBehaviourByID3(pid, subpid, subsub);
  }
};

// The three id forms of a core (t_lua, compid, args...).
template <class Levels = Items, class R, class... A>
void IdForms(C& c, std::string_view name, R (*core)(LB*, int, A...)) {
  c.Function(
      name,
      [core](int pid, int compid, Lua<A>... a) {
        return Call(core, PM::GetLuaBehaviourByID(pid), compid, a...);
      },
      [core](int pid, int subpid, int compid, Lua<A>... a) {
        return Call(core, Levels::Two(pid, subpid), compid, a...);
      },
      [core](int pid, int subpid, int subsub, int compid, Lua<A>... a) {
        return Call(core, Levels::Three(pid, subpid, subsub), compid, a...);
      });
}

// The core form and the three id forms; `idCore` (when given) serves the id forms.
template <class Levels = Items, class R, class... A>
void Forms(C& c, std::string_view name, R (*core)(LB*, int, A...),
           R (*idCore)(LB*, int, A...) = nullptr) {
  c.Function(
      name, [core](LB* t_lua, int compid, Lua<A>... a) { return Call(core, t_lua, compid, a...); });
  IdForms<Levels>(c, name, idCore ? idCore : core);
}

// Object-addressed: the core takes the scene object; the id forms find the object of the entry.
template <class R, class... A>
void ObjIdForms(C& c, std::string_view name, R (*core)(GameObject*, A...)) {
  c.Function(
      name,
      [core](int pid, int compid, Lua<A>... a) {
        return Call(core, PM::GetPanelCompomentObj(pid, compid), a...);
      },
      [core](int pid, int subpid, int compid, Lua<A>... a) {
        return Call(core, PM::GetPanelCompomentObj2(pid, subpid, compid), a...);
      },
      [core](int pid, int subpid, int subsub, int compid, Lua<A>... a) {
        return Call(core, PM::GetPanelCompomentObj3(pid, subpid, subsub, compid), a...);
      });
}

template <class R, class... A>
void ObjForms(C& c, std::string_view name, R (*core)(GameObject*, A...)) {
  c.Function(name, [core](GameObject* obj, Lua<A>... a) { return Call(core, obj, a...); });
  ObjIdForms(c, name, core);
}

// The id forms of the input limits ignore values the field does not take.
void SetInputLimitChecked(LB* t_lua, int compid, int len) {
  if (len >= 0) PM::SetInputLimit(t_lua, compid, len);
}
void SetInputTypeChecked(LB* t_lua, int compid, int itype) {
  if (itype >= 0 && itype <= 2) PM::SetInputType(t_lua, compid, itype);
}

template <engine::PointerEvent K>
void SetEventOf(GameObject* obj, std::function<void()> luafunc) {
  PM::SetEvent(obj, K, std::move(luafunc));
}
template <engine::PointerEvent K>
void DelEventOf(GameObject* obj) {
  PM::DelEvent(obj, K);
}
template <engine::PointerEvent K>
void EventPair(C& c, const std::string& name) {
  ObjForms(c, "SetEvent" + name, &SetEventOf<K>);
  ObjForms(c, "DelEvent" + name, &DelEventOf<K>);
}

// Position arguments of the id forms of the moves: x and y with z = 0.
void MoveXY(LB* t, int compid, float duration, float delay, bool isfrom, float x, float y) {
  PM::TweenAnimationPlayMove(t, compid, duration, delay, isfrom, {x, y, 0});
}
void MoveTypeXY(LB* t, int compid, int ease, float duration, float delay, bool isfrom, float x,
                float y) {
  PM::TweenAnimationPlayMove_Type(t, compid, ease, duration, delay, isfrom, {x, y, 0});
}
void ScaleXY(LB* t, int compid, float duration, float delay, bool isfrom, float x, float y) {
  PM::TweenAnimationPlayScale(t, compid, duration, delay, isfrom, {x, y, 0});
}
void EndXY(LB* t, int compid, float duration, float x, float y) {
  PM::TweenAnimationPlayEnd(t, compid, duration, {x, y, 0});
}
void SetMoveXY(LB* t, int compid, float duration, float delay, bool isfrom, float sx, float sy,
               float ex, float ey) {
  PM::SetTweenAnimationPlayMove(t, compid, duration, delay, isfrom, {sx, sy, 0}, {ex, ey, 0});
}
void SetMoveFrom(LB* t, int compid, bool isfrom, float sx, float sy, float ex, float ey) {
  SetMoveXY(t, compid, 1, 0, isfrom, sx, sy, ex, ey);
}

// Scales and positions of the particle operations' id forms: three floats.
void ParticleScaleXYZ(LB* t, int compid, float x, float y, float z) {
  PM::SetParticleScale(t, compid, {x, y, z});
}
void ParticlePosXYZ(LB* t, int compid, float x, float y, float z) {
  PM::SetParticlePos(t, compid, {x, y, z});
}
void SpinePlayWithout(LB* t, int compid, std::string animName, bool p_isloop) {
  PM::SpinePlay(t, compid, animName, p_isloop, nullptr);
}

// The list operations exist in the panel form only.
template <class R, class... A>
void PanelForm(C& c, std::string_view name, R (*op)(int, int, A...)) {
  c.Function(name, [op](int pid, int compid, Lua<A>... a) { return Call(op, pid, compid, a...); });
}
// An object-addressed list operation in the panel form; `withCompid` passes compid on.
template <class... A>
void ObjPanelForm(C& c, std::string_view name, void (*op)(GameObject*, A...)) {
  c.Function(name, [op](int pid, int compid, Lua<A>... a) {
    Call(op, PM::GetPanelCompomentObj(pid, compid), a...);
  });
}

}  // namespace

void RegisterButtonOperations(C& c) {
  Forms<Controls>(c, "SetButtonEnable", &PM::SetButtonEnable);
  Forms(c, "SetButtonValue", &PM::SetButtonValue);
  Forms(c, "GetButtonValue", &PM::GetButtonValue);
  Forms(c, "ButtonAddClick", &PM::ButtonAddClick);
  Forms(c, "ButtonRemoveClick", &PM::ButtonRemoveClick);
  Forms(c, "SetExButtonEnable", &PM::SetExButtonEnable);
  Forms(c, "SetExButtonValue", &PM::SetExButtonValue);
  Forms(c, "GetExButtonValue", &PM::GetExButtonValue);
  Forms(c, "ExButtonAddClick", &PM::ExButtonAddClick);
  Forms(c, "ExButtonRemoveClick", &PM::ExButtonRemoveClick);

  Forms(c, "SetToggleEnable", &PM::SetToggleEnable);
  Forms(c, "SetToggleisOn", &PM::SetToggleisOn);
  Forms(c, "GetToggleValue", &PM::GetToggleValue);
  Forms(c, "AddToggleChange", &PM::AddToggleChange);
  Forms(c, "RemoveToggleChange", &PM::RemoveToggleChange);

  Forms<Controls>(c, "InitDropdownValue", &PM::InitDropdownValue);
  Forms<Controls>(c, "GetCurDropdowmValue", &PM::GetCurDropdowmValue);
  Forms<Controls>(c, "AddDropdownChange", &PM::AddDropdownChange);
  Forms<Controls>(c, "RemoveDropdownChange", &PM::RemoveDropdownChange);

  Forms(c, "SetSliderValue", &PM::SetSliderValue);
  Forms(c, "SetSliderMinValue", &PM::SetSliderMinValue);
  Forms(c, "SetSliderMaxValue", &PM::SetSliderMaxValue);
  Forms(c, "GetSliderValue", &PM::GetSliderValue);
  Forms(c, "GetSliderMinValue", &PM::GetSliderMinValue);
  Forms(c, "GetSliderMaxValue", &PM::GetSliderMaxValue);
  Forms(c, "AddSliderChange", &PM::AddSliderChange);
  Forms(c, "RemoveSliderChange", &PM::RemoveSliderChange);
  Forms(c, "ChangeSliderValue", &PM::ChangeSliderValue);

  using K = engine::PointerEvent;
  EventPair<K::Down>(c, "ClickDown");
  EventPair<K::Up>(c, "ClickUp");
  EventPair<K::Enter>(c, "ClickEnter");
  EventPair<K::Exit>(c, "ClickExit");
  EventPair<K::Click>(c, "Click");
  EventPair<K::BeginDrag>(c, "BeginDrag");
  EventPair<K::Drag>(c, "Drag");
  EventPair<K::EndDrag>(c, "EndDrag");
  EventPair<K::Select>(c, "Select");
}

void RegisterTextOperations(C& c) {
  Forms(c, "SetTextValue", &PM::SetTextValue);
  Forms(c, "SetTextValueAutoSize", &PM::SetTextValueAutoSize);
  Forms(c, "GetTextValue", &PM::GetTextValue);
  Forms(c, "GetTextLength", &PM::GetTextLength);
  Forms(c, "SetTextColor", &PM::SetTextColor);
  Forms(c, "SetTextAlignment", &PM::SetTextAlignment);
  Forms(c, "GetTextPreferredWidth", &PM::GetTextPreferredWidth);
  c.Function("FilterEmoji", [](std::string str) { return PM::FilterEmoji(str); });
  c.Function("ShowInlieSpriteText", [](std::optional<std::string> str, engine::Text* t_text) {
    PM::ShowInlieSpriteText(str, t_text);
  });

  Forms(c, "SetInputFieldValue", &PM::SetInputFieldValue);
  Forms(c, "SetInputLimit", &PM::SetInputLimit, &SetInputLimitChecked);
  Forms(c, "SetInputType", &PM::SetInputType, &SetInputTypeChecked);
  Forms(c, "SelectInputAll", &PM::SelectInputAll);
  Forms(c, "GetInputFieldValue", &PM::GetInputFieldValue);
  Forms(c, "OnValueChanged", &PM::OnValueChanged);
  Forms(c, "RemoveValueChanged", &PM::RemoveValueChanged);
}

void RegisterTweenOperations(C& c) {
  Forms(c, "GetTweenAnimation", &PM::GetTweenAnimation);
  c.Function("TweenAnimationPlayMove",
             [](LB* t, int compid, float duration, float delay, bool isfrom, Vector3 pos) {
               PM::TweenAnimationPlayMove(t, compid, duration, delay, isfrom, pos);
             });
  IdForms(c, "TweenAnimationPlayMove", &MoveXY);
  c.Function("TweenAnimationPlayMove_Type", [](LB* t, int compid, int ease, float duration,
                                               float delay, bool isfrom, Vector3 pos) {
    PM::TweenAnimationPlayMove_Type(t, compid, ease, duration, delay, isfrom, pos);
  });
  IdForms(c, "TweenAnimationPlayMove_Type", &MoveTypeXY);

  // The full overload first: with nine arguments its panel form and the nested item form of
  // the from-flag overload take the same Lua types, and the first registered wins.
  c.Function("SetTweenAnimationPlayMove", [](LB* t, int compid, float duration, float delay,
                                             bool isfrom, Vector3 start, Vector3 end) {
    PM::SetTweenAnimationPlayMove(t, compid, duration, delay, isfrom, start, end);
  });
  IdForms(c, "SetTweenAnimationPlayMove", &SetMoveXY);
  IdForms(c, "SetTweenAnimationPlayMove", &SetMoveFrom);
  c.Function(
      "SetTweenAnimationPlayMove",
      [](int pid, int compid, float sx, float sy, float ex, float ey) {
        SetMoveXY(PM::GetLuaBehaviourByID(pid), compid, 0.3f, 0, false, sx, sy, ex, ey);
      },
      [](int pid, int subpid, int compid, float sx, float sy, float ex, float ey) {
        SetMoveXY(PM::GetLuaBehaviourByID2(pid, subpid), compid, 1, 0, false, sx, sy, ex, ey);
      },
      [](int pid, int subpid, int subsub, int compid, float sx, float sy, float ex, float ey) {
        SetMoveXY(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid, 1, 0, false, sx, sy, ex,
                  ey);
      });

  Forms(c, "TweenBezierAnimationPlayMove", &PM::TweenBezierAnimationPlayMove);
  c.Function("TweenAnimationPlayScale",
             [](LB* t, int compid, float duration, float delay, bool isfrom, Vector3 scale) {
               PM::TweenAnimationPlayScale(t, compid, duration, delay, isfrom, scale);
             });
  IdForms(c, "TweenAnimationPlayScale", &ScaleXY);
  c.Function("TweenAnimationPlayEnd", [](LB* t, int compid, float duration, Vector3 end) {
    PM::TweenAnimationPlayEnd(t, compid, duration, end);
  });
  IdForms(c, "TweenAnimationPlayEnd", &EndXY);
  Forms(c, "TweenAnimationPlayText", &PM::TweenAnimationPlayText);
  Forms(c, "TweenAnimationPlayFade", &PM::TweenAnimationPlayFade);
  Forms(c, "TweenAnimationPlayFade_Type", &PM::TweenAnimationPlayFade_Type);
  Forms(c, "TweenAnimationPlay", &PM::TweenAnimationPlay);
  Forms(c, "TweenAnimationPlayAll", &PM::TweenAnimationPlayAll);
  Forms(c, "TweenAnimationRewind", &PM::TweenAnimationRewind);
  Forms(c, "TweenAnimationRewindAll", &PM::TweenAnimationRewindAll);
  Forms(c, "TweenAnimationPlayForward", &PM::TweenAnimationPlayForward);
  Forms(c, "TweenAnimationPlayBackwards", &PM::TweenAnimationPlayBackwards);
  Forms(c, "RemoveAllOnComplete", &PM::RemoveAllOnComplete);
  Forms(c, "SetOnComplete", &PM::SetOnComplete);
  Forms(c, "SetOnPlay", &PM::SetOnPlay);
}

void RegisterTransformOperations(C& c) {
  Forms(c, "GetObjPositionX", &PM::GetObjPositionX);
  Forms(c, "GetObjPositionY", &PM::GetObjPositionY);
  Forms(c, "SetObjPosition", &PM::SetObjPosition);
  Forms(c, "SetObjRelativePosition", &PM::SetObjRelativePosition);
  Forms(c, "SetObjPositionByTemplate", &PM::SetObjPositionByTemplate);
  Forms(c, "ResetObj", &PM::ResetObj);
  Forms(c, "SetObjSize", &PM::SetObjSize);
  Forms(c, "SetObjRotation", &PM::SetObjRotation);
  Forms(c, "SetObjRotationAbsolute", &PM::SetObjRotationAbsolute);
  Forms(c, "SetObjOffset_X", &PM::SetObjOffset_X);
  Forms(c, "SetObjName", &PM::SetObjName);
  Forms(c, "SetObjFirstSibling", &PM::SetObjFirstSibling);
  Forms(c, "SetObjLastSibling", &PM::SetObjLastSibling);
  Forms(c, "SetSiblingIndex", &PM::SetSiblingIndex);
  Forms(c, "SetCanvasAlpha", &PM::SetCanvasAlpha);

  Forms(c, "SetLocalScale", &PM::SetLocalScale);
  Forms(c, "SetLocalPosition", &PM::SetLocalPosition);
  Forms(c, "SetLocalRotation", &PM::SetLocalRotation);
  Forms(c, "GetLocalPosition", &PM::GetLocalPosition);
  Forms(c, "SetSizeDelta", &PM::SetSizeDelta);
  Forms(c, "GetSizeDelta", &PM::GetSizeDelta);
  Forms(c, "SetAnchoredPosition", &PM::SetAnchoredPosition);
  Forms(c, "GetAnchoredPosition", &PM::GetAnchoredPosition);
  Forms(c, "SetOffsetMin", &PM::SetOffsetMin);
  Forms(c, "GetOffsetMin", &PM::GetOffsetMin);
  Forms(c, "SetOffsetMax", &PM::SetOffsetMax);
  Forms(c, "GetOffsetMax", &PM::GetOffsetMax);

  Forms(c, "SetGridLayoutGroupSpacing", &PM::SetGridLayoutGroupSpacing);
  c.Function("GetGridLayoutGroupSpacing", [](engine::GridLayoutGroup* grid) {
    return ToLua(PM::GetGridLayoutGroupSpacing(grid));
  });
  IdForms(
      c, "GetGridLayoutGroupSpacing", +[](LB* t, int compid) {
        return PM::GetGridLayoutGroupSpacing(t ? t->GetBehaviour<engine::GridLayoutGroup>(compid)
                                               : nullptr);
      });
  Forms(c, "StopMovement", &PM::StopMovement);
  Forms(c, "AddScrollRectChange", &PM::AddScrollRectChange);
  Forms(c, "RemoveScrollValueChanged", &PM::RemoveScrollValueChanged);
  Forms(c, "SetScrollRectVertical", &PM::SetScrollRectVertical);
  Forms(c, "SetScrollRectHorizontal", &PM::SetScrollRectHorizontal);

  ObjForms(c, "GetUIPosition", &PM::GetUIPosition);
  ObjForms(c, "GetUIPositionInScreen", &PM::GetUIPositionInScreen);
  ObjForms(c, "GetUIPositionInCanvas", &PM::GetUIPositionInCanvas);
  ObjForms(c, "GetUI3DPosition", &PM::GetUI3DPosition);
  ObjForms(c, "SetUIPosition", &PM::SetUIPosition);
  c.Function(
      "SetUIRootScale", [](LB* t, float x, float y, float z) { PM::SetUIRootScale(t, x, y, z); },
      [](int pid, float x, float y, float z) {
        PM::SetUIRootScale(PM::GetLuaBehaviourByID(pid), x, y, z);
      },
      [](int pid, int subpid, float x, float y, float z) {
        PM::SetUIRootScale(PM::GetLuaBehaviourByID2(pid, subpid), x, y, z);
      },
      [](int pid, int subpid, int subsub, float x, float y, float z) {
        PM::SetUIRootScale(PM::GetLuaBehaviourByID3(pid, subpid, subsub), x, y, z);
      });
  ObjForms(c, "SetUIScale", &PM::SetUIScale);
  ObjForms(c, "SetUIScaleWithGameView", &PM::SetUIScaleWithGameView);
  ObjForms(c, "SetUISize", &PM::SetUISize);
  ObjIdForms(c, "GetUISize", &PM::GetUISize);
  ObjForms(c, "SetUIRotation", &PM::SetUIRotation);
  ObjForms(c, "SetUIAnchorType", &PM::SetUIAnchorType);
  ObjForms(c, "SetUIPos_Size", &PM::SetUIPos_Size);
  ObjForms(c, "SetSibling_Index", &PM::SetSibling_Index);

  c.Function("GetMousePos", [] { return ToLua(PM::GetMousePos()); });
  c.Function("GetUIMousePos", [] { return ToLua(PM::GetUIMousePos()); });
}

void RegisterSpineOperations(C& c) {
  Forms(c, "SetSpine", &PM::SetSpine);
  Forms(c, "SetSpineSkin", &PM::SetSpineSkin);
  c.Function(
      "SpinePlay",
      [](LB* t, int compid, std::string name, bool loop, Lua<std::function<void()>> func) {
        PM::SpinePlay(t, compid, name, loop, ToFn(func));
      },
      [](int pid, int compid, std::string name, bool loop) {
        SpinePlayWithout(PM::GetLuaBehaviourByID(pid), compid, name, loop);
      },
      [](int pid, int subpid, int compid, std::string name, bool loop,
         Lua<std::function<void()>> func) {
        PM::SpinePlay(PM::GetLuaBehaviourByID2(pid, subpid), compid, name, loop, ToFn(func));
      },
      [](int pid, int subpid, int subsub, int compid, std::string name, bool loop,
         Lua<std::function<void()>> func) {
        PM::SpinePlay(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid, name, loop,
                      ToFn(func));
      });
  c.Function("SpinePlay2",
             [](int pid, int subpid, int subsub, int compid, std::string name, bool loop) {
               SpinePlayWithout(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid, name, loop);
             });
  c.Function("SpinePlayFunc",
             [](int pid, int compid, std::string name, bool loop, Lua<std::function<void()>> func) {
               PM::SpinePlay(PM::GetLuaBehaviourByID(pid), compid, name, loop, ToFn(func));
             });
  Forms(c, "SpineStop", &PM::SpineStop);
  Forms(c, "DeleteSpine", &PM::DeleteSpine);
  c.Function("SpineFadeIn", [](LB* t, int compid, float colora, int speed) {
    PM::SpineFadeIn(t, compid, colora, speed);
  });
  IdForms(c, "PlaySpineFadeIn", &PM::SpineFadeIn);
  Forms(c, "SetSpineGray", &PM::SetSpineGray);
  Forms(c, "SetAnimationMix", &PM::SetAnimationMix);
  Forms(c, "GetAnimEndTime", &PM::GetAnimEndTime);

  Forms(c, "SetParticle", &PM::SetParticle);
  c.Function("SetParticleScale",
             [](LB* t, int compid, Vector3 scale) { PM::SetParticleScale(t, compid, scale); });
  IdForms(c, "SetParticleScale", &ParticleScaleXYZ);
  c.Function("SetParticlePos",
             [](LB* t, int compid, Vector3 pos) { PM::SetParticlePos(t, compid, pos); });
  IdForms(c, "SetParticlePos", &ParticlePosXYZ);
  Forms(c, "PlayParticle", &PM::PlayParticle);
  Forms(c, "SetMaterialAttribute", &PM::SetMaterialAttribute);
  Forms(c, "RemoveParticleAllChildren", &PM::RemoveParticleAllChildren);

  ObjForms(c, "PlayBaseResAnim", &PM::PlayBaseResAnim);
  ObjForms(c, "StopBaseResAnim", &PM::StopBaseResAnim);
  ObjForms(c, "PlayResAnim", &PM::PlayResAnim);

  Forms(c, "SetHpBarFollowItem", &PM::SetHpBarFollowItem);
  Forms(c, "ClearFollowItem", &PM::ClearFollowItem);
  c.Function("SetSubPidPos2EntityHead", [](int pid, int subPid, unsigned entityId) {
    PM::SetSubPidPos2EntityHead(pid, subPid, entityId);
  });
}

void RegisterWarpOperations(C& c) {
  PanelForm(c, "InitWarpContent", &PM::InitWarpContent);
  PanelForm(c, "InitWarpMultiContent", &PM::InitWarpMultiContent);
  PanelForm(c, "InitWarpLoopContent", &PM::InitWarpLoopContent);
  PanelForm(c, "ClearWarpMultiContent", &PM::ClearWarpMultiContent);
  PanelForm(c, "ClearWarpLoopContent", &PM::ClearWarpLoopContent);
  PanelForm(c, "SetViewCount", &PM::SetViewCount);
  PanelForm(c, "SetWarpLoopContentIndex", &PM::SetWarpLoopContentIndex);
  PanelForm(c, "RemoveItem", &PM::RemoveItem);
  PanelForm(c, "InsertItem", &PM::InsertItem);
  PanelForm(c, "JumpToIndex", &PM::JumpToIndex);
  PanelForm(c, "JumpToIndexNew", &PM::JumpToIndexNew);
  PanelForm(c, "RemoveItemBydataIndex", &PM::RemoveItemBydataIndex);
  PanelForm(c, "InsertItemBytemplateIdx", &PM::InsertItemBytemplateIdx);
  PanelForm(c, "JumpToIndex_Bottom_MultiWarp", &PM::JumpToIndex_Bottom_MultiWarp);
  PanelForm(c, "JumpToPosByPercent", &PM::JumpToPosByPercent);
  ObjPanelForm(c, "OnChangeArrangement", &PM::OnChangeArrangement);
  // The module argument is not used; the list's compid reaches the callback.
  c.Function("OnValueChangeVec3", [](int pid, int compid, std::string, int count,
                                     Lua<std::function<void(int, int)>> luafunc) {
    PM::OnValueChangeVec3(PM::GetPanelCompomentObj(pid, compid), compid, count, ToFn(luafunc));
  });
}

namespace {

// The hex colours arrive as Lua numbers; 0xRRGGBBAA fits a double exactly.
std::uint64_t HexOf(double hex) {
  return hex >= 0 && hex < 18446744073709551616.0 ? static_cast<std::uint64_t>(hex) : 0;
}

void SetImageColorForms(C& c) {
  c.Function("SetImageColor", [](LB* t_lua, int compid, float r, float g, float b, float a) {
    PM::SetImageColor(t_lua, compid, r, g, b, a);
  });
  c.Function(
      "SetImageColor",
      [](int pid, int compid, double hex) {
        PM::SetImageColorHex(PM::GetLuaBehaviourByID(pid), compid, HexOf(hex));
      },
      [](int pid, int subpid, int compid, double hex) {
        PM::SetImageColorHex(PM::GetLuaBehaviourByID2(pid, subpid), compid, HexOf(hex));
      },
      // Five numbers are either (pid, compid, r, g, b) or (pid, subpid, sub_subpid, compid, hex):
      // a colour component never exceeds 1, a hex colour with one does.
      [](int a, int b, double c3, double c4, double c5) {
        if (c5 > 1)
          PM::SetImageColorHex(PM::GetLuaBehaviourByID3(a, b, static_cast<int>(c3)),
                               static_cast<int>(c4), HexOf(c5));
        else
          PM::SetImageColor(PM::GetLuaBehaviourByID(a), b, static_cast<float>(c3),
                            static_cast<float>(c4), static_cast<float>(c5), 1);
      },
      [](int pid, int subpid, int compid, float r, float g, float b) {
        PM::SetImageColor(PM::GetLuaBehaviourByID2(pid, subpid), compid, r, g, b, 1);
      },
      [](int pid, int subpid, int subsub, int compid, float r, float g, float b) {
        PM::SetImageColor(PM::GetLuaBehaviourByID3(pid, subpid, subsub), compid, r, g, b, 1);
      });
}

// The raw image value: the panel, item and nested item forms, and the core SetValue.
void SetRawImageForms(C& c) {
  c.Function("SetValue", [](LB* t_lua, int compid, std::string textureName) {
    PM::SetRawImageValue(t_lua, compid, textureName);
  });
  IdForms(c, "SetRawImageValue", &PM::SetRawImageValue);
}

void OnImageLoadCompleteOf(LB* t_lua, engine::Image* image, engine::Sprite* sprite) {
  PM::OnImageLoadComplete(t_lua, image, sprite);
}

}  // namespace

void RegisterImageOperations(C& c) {
  Forms(c, "SetImageValue", &PM::SetImageValue);
  Forms(c, "SetImageValueAndResize", &PM::SetImageValueAndResize);
  c.Function("OnImageLoadComplete", &OnImageLoadCompleteOf);
  Forms(c, "SetNativeSize", &PM::SetNativeSize);
  Forms(c, "GetImageAtlas", &PM::GetImageAtlas);
  Forms(c, "SetImageFillAmount", &PM::SetImageFillAmount);
  SetImageColorForms(c);
  Forms(c, "SetImageAlpha", &PM::SetImageAlpha);
  Forms(c, "SetImageRaycastTarget", &PM::SetImageRaycastTarget);
  Forms(c, "SetImageAlphaHitTestMinimumThreshold", &PM::SetImageAlphaHitTestMinimumThreshold);
  Forms(c, "SetImageEnable", &PM::SetImageEnable);
  Forms(c, "SetImageGray", &PM::SetImageGray);
  Forms(c, "SetMaterialAttributeValueByName", &PM::SetMaterialAttributeValueByName);
  Forms(c, "SetMaterial", &PM::SetMaterial);
  Forms(c, "ClearImageRef", &PM::ClearImageRef);

  Forms(c, "SetIcon", &PM::SetIcon);
  Forms(c, "SetGrey", &PM::SetGrey);
  Forms(c, "SetWebTexture", &PM::SetWebTexture);
  Forms(c, "ClearWebTexture", &PM::ClearWebTexture);
  SetRawImageForms(c);
  Forms(c, "SetTexture", &PM::SetTexture);
  Forms(c, "SetGray", &PM::SetGray);
  Forms(c, "SetGrayValu", &PM::SetGrayValu);
  Forms(c, "SetGrayColor", &PM::SetGrayColor);
  Forms(c, "SetMaterialAttributeByAttributeName", &PM::SetMaterialAttributeByAttributeName);
  Forms(c, "SetTextureMaterial", &PM::SetTextureMaterial);
  Forms(c, "ClearTexrueRef", &PM::ClearTexrueRef);
}

}  // namespace ui
