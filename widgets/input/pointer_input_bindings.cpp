#include "widgets/input/pointer_input_bindings.h"

#include <string>
#include <utility>

#include "bridge/delegate.h"
#include "engine/component.h"
#include "engine/ui/ui_components.h"
#include "widgets/input/ani_finish_call_back.h"
#include "widgets/input/press_and_drag.h"
#include "widgets/input/ui_anim_event.h"
#include "widgets/input/ui_drag.h"

namespace widgets {

namespace {

using DragDelegate = bridge::Delegate<void(engine::PointerEventData)>;
using PositionAction = bridge::Delegate<void(float, float)>;
using FinishDelegate = bridge::Delegate<void()>;

UIDrag::Action ToAction(PositionAction action) {
  if (!action) return nullptr;
  return [action = std::move(action)](float x, float y) { action(x, y); };
}

// A delegate field of PressAndDrag: reading gives the handler (nil for none), writing replaces
// it (nil clears it).
template <PressAndDrag::OnDragEventHandler PressAndDrag::*Field>
auto GetHandler() {
  return [](PressAndDrag& p) {
    const PressAndDrag::OnDragEventHandler& h = p.*Field;
    if (!h) return DragDelegate();
    return DragDelegate(
        std::function<void(engine::PointerEventData)>([h](engine::PointerEventData d) { h(d); }));
  };
}
template <PressAndDrag::OnDragEventHandler PressAndDrag::*Field>
auto SetHandler() {
  return [](PressAndDrag& p, DragDelegate d) {
    if (!d) {
      p.*Field = nullptr;
      return;
    }
    p.*Field = [d = std::move(d)](const engine::PointerEventData& e) { d(e); };
  };
}

}  // namespace

void RegisterUIDrag(bridge::Binder& b) {
  using engine::PointerEventData;
  b.BeginClass<UIDrag, engine::MonoBehaviour>("UIDrag")
      .Method("SetBeginDragEvent",
              [](UIDrag& d, PositionAction a) { d.SetBeginDragEvent(ToAction(std::move(a))); })
      .Method("SetDragEvent",
              [](UIDrag& d, PositionAction a) { d.SetDragEvent(ToAction(std::move(a))); })
      .Method("SetEndDragEvent",
              [](UIDrag& d, PositionAction a) { d.SetEndDragEvent(ToAction(std::move(a))); })
      .Method("OnBeginDrag", [](UIDrag& d, const PointerEventData& e) { d.OnBeginDrag(e); })
      .Method("OnDrag", [](UIDrag& d, const PointerEventData& e) { d.OnDrag(e); })
      .Method("OnEndDrag", [](UIDrag& d, const PointerEventData& e) { d.OnEndDrag(e); })
      .EndClass();
}

void RegisterPressAndDrag(bridge::Binder& b) {
  using engine::PointerEventData;
  using P = PressAndDrag;
  b.BeginClass<P, engine::MonoBehaviour>("PressAndDrag")
      .Method("OnPointerDown", [](P& p, const PointerEventData& e) { p.OnPointerDown(e); })
      .Method("OnDrag", [](P& p, const PointerEventData& e) { p.OnDrag(e); })
      .Method("OnPointerUp", [](P& p, const PointerEventData& e) { p.OnPointerUp(e); })
      .Property("mOnBeginDragHandler", GetHandler<&P::mOnBeginDragHandler>(),
                SetHandler<&P::mOnBeginDragHandler>())
      .Property("mOnDragHandler", GetHandler<&P::mOnDragHandler>(),
                SetHandler<&P::mOnDragHandler>())
      .Property("mOnEndDragHandler", GetHandler<&P::mOnEndDragHandler>(),
                SetHandler<&P::mOnEndDragHandler>())
      .Property(
          "slider", [](P& p) { return p.slider.get(); },
          [](P& p, engine::Slider* s) { p.slider = s; })
      .EndClass();
}

void RegisterPressAndDragDelegates(bridge::Binder& b) {
  b.RegisterDelegate<void(engine::PointerEventData)>("OnDragEventHandler");
}

void RegisterUIAnimEvent(bridge::Binder& b) {
  b.BeginClass<UIAnimEvent, engine::MonoBehaviour>("UIAnimEvent")
      .Method("CallAnimEvent",
              [](UIAnimEvent& e, const std::string& luaFun) { e.CallAnimEvent(luaFun); })
      .EndClass();
}

void RegisterAniFinishCallBack(bridge::Binder& b) {
  using A = AniFinishCallBack;
  b.BeginClass<A, engine::MonoBehaviour>("AniFinishCallBack")
      .Method("SetOnFinishCallback",
              [](A& a, FinishDelegate onFinish) {
                if (onFinish) a.SetOnFinishCallback([d = std::move(onFinish)] { d(); });
              })
      .Method("AniFinish", [](A& a) { a.AniFinish(); })
      .EndClass();
}

void RegisterAniFinishCallBackDelegates(bridge::Binder& b) {
  b.RegisterDelegate<void()>("OnFinishCallback");
}

}  // namespace widgets
