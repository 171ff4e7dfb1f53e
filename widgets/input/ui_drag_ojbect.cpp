#include "widgets/input/ui_drag_ojbect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/mathf.h"
#include "engine/time.h"
#include "engine/ui/screen_space.h"

namespace widgets {

void UIDragOjbect::Start() {
  if (engine::GameObject* root = engine::GameObject::Find("Canvas"))
    canvas = root->GetComponent<engine::Canvas>();
  if (engine::Scrollbar* bar = m_Scrollbar.get()) bar->set_value(0);
  toggles.clear();
  if (engine::GameObject* s = sola.get())
    for (engine::Toggle* t : s->GetComponentsInChildren<engine::Toggle>(true)) {
      toggles.emplace_back(t);
      engine::Handle<UIDragOjbect> self(this);
      t->onValueChanged.AddListener([self](bool on) {
        if (UIDragOjbect* d = self.get()) d->OnChange(on);
      });
    }
}

void UIDragOjbect::OnChange(bool isOn) {
  if (!isOn) return;
  for (size_t i = 0; i < toggles.size(); ++i) {
    engine::Toggle* t = toggles[i].get();
    if (!t || !t->isOn()) continue;
    if (i < std::size(kPages)) mTargetValue = kPages[i];
    mNeedMove = true;
  }
}

void UIDragOjbect::Update() {
  engine::Scrollbar* bar = m_Scrollbar.get();
  if (!mNeedMove || !bar) return;
  if (std::fabs(bar->value() - mTargetValue) < 0.01f) {
    bar->set_value(mTargetValue);
    mNeedMove = false;
    return;
  }
  bar->set_value(engine::Mathf::SmoothDamp(bar->value(), mTargetValue, mMoveSpeed, SMOOTH_TIME,
                                           std::numeric_limits<float>::infinity(),
                                           static_cast<float>(engine::Time::deltaTime())));
}

bool UIDragOjbect::CanvasX(engine::Vector2 screen, float& x) const {
  const engine::Canvas* c = canvas.get();
  const auto* rect = c ? c->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return false;
  const engine::Camera* cam = nullptr;
  if (!c->worldCamera.empty())
    if (engine::GameObject* go = engine::GameObject::Find(c->worldCamera))
      cam = go->GetComponent<engine::Camera>();
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, cam, local))
    return false;
  x = local.x;
  return true;
}

int UIDragOjbect::FirstOn() const {
  for (size_t i = 0; i < toggles.size(); ++i)
    if (const engine::Toggle* t = toggles[i].get(); t && t->isOn()) return static_cast<int>(i);
  return -1;
}

void UIDragOjbect::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  if (kind == engine::PointerEvent::BeginDrag) {
    mNeedMove = false;
    CanvasX(data.position, begin_pos);
    return;
  }
  if (kind != engine::PointerEvent::EndDrag) return;
  CanvasX(data.position, end_pos);
  const int count = static_cast<int>(toggles.size());
  const int on = FirstOn();
  if (on >= 0) {
    if (end_pos < begin_pos - interval_value)
      team_ID = std::min(on + 1, count - 1);
    else if (begin_pos < end_pos - interval_value)
      team_ID = std::max(on - 1, 0);
  }
  if (team_ID >= 0 && team_ID < count)
    if (engine::Toggle* t = toggles[team_ID].get()) {
      // Switching on the toggle already on changes nothing: the glide goes back to its page.
      t->set_isOn(true);
      OnChange(true);
    }
  mNeedMove = true;
  mMoveSpeed = 0;
}

}  // namespace widgets
