// UIDrag: hands the pointer's screen position (x, y) of a drag on its object to three actions,
// one each for the begin, every move and the end of the drag. The setters replace the action.
//
// Main thread only. Owned by its game object; the actions belong to it.
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class UIDrag : public engine::MonoBehaviour, public engine::IPointerHandler {
 public:
  using Action = std::function<void(float, float)>;
  Action m_onBeginDrag, m_onDrag, m_onEndDrag;

  void SetBeginDragEvent(Action action) { m_onBeginDrag = std::move(action); }
  void SetDragEvent(Action action) { m_onDrag = std::move(action); }
  void SetEndDragEvent(Action action) { m_onEndDrag = std::move(action); }

  void OnBeginDrag(const engine::PointerEventData& eventData) { Raise(m_onBeginDrag, eventData); }
  void OnDrag(const engine::PointerEventData& eventData) { Raise(m_onDrag, eventData); }
  void OnEndDrag(const engine::PointerEventData& eventData) { Raise(m_onEndDrag, eventData); }

  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;

 private:
  static void Raise(const Action& action, const engine::PointerEventData& data);
};

}  // namespace widgets
