// UIDragOjbect: a five-page team pager over a horizontal strip positioned by a scroll bar. A
// toggle switched on below `sola` glides the bar to its page (critically damped, 0.1 s, landing
// exactly once within 0.01); a swipe of more than interval_value canvas units moves one page
// left or right, a shorter one glides back to the page it came from.
//
// Main thread only. Owned by its game object; the scroll bar, the toggles and the canvas are
// borrowed through handles.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class UIDragOjbect : public engine::MonoBehaviour, public engine::IPointerHandler {
 public:
  static constexpr float SMOOTH_TIME = 0.1f;
  // Scroll bar values of pages 0..4.
  static constexpr float kPages[5] = {0.0f, 0.2513853f, 0.4994832f, 0.75f, 0.999f};

  engine::Handle<engine::Scrollbar> m_Scrollbar;
  engine::Handle<engine::GameObject> sola;
  std::vector<engine::Handle<engine::Toggle>> toggles;
  float mTargetValue = 0;
  bool mNeedMove = false;
  float mMoveSpeed = 0;
  float begin_pos = 0;
  float end_pos = 0;
  float interval_value = 100;
  int team_ID = 0;
  engine::Handle<engine::Canvas> canvas;

  void OnChange(bool isOn);

  void Start() override;
  void Update() override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;

 private:
  // The pointer's x in the canvas's local space; false when it cannot be converted.
  bool CanvasX(engine::Vector2 screen, float& x) const;
  int FirstOn() const;
};

}  // namespace widgets
