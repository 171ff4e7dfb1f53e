#include "widgets/input/button_base.h"

#include <cmath>
#include <utility>

#include "engine/game_object.h"

namespace widgets::GameUI {

namespace {

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, float k) {
  return static_cast<std::uint8_t>(std::lround(a + (static_cast<float>(b) - a) * k));
}

}  // namespace

std::shared_ptr<engine::AnimationCurve> ReleaseCurve() {
  // The authored keys carry tangents and weights; the stand-in's curves go straight between
  // their (time, value) points.
  return std::make_shared<engine::AnimationCurve>(
      engine::AnimationCurve{{{0, 0}, {0.5003868f, 1.09817f}, {0.8122246f, 0.9283631f}, {1, 1}}});
}

void Do_PlayTweenColor(engine::Transform* target, engine::Color32 color, float duration,
                       bool recursive) {
  if (!target) return;
  if (auto* g = target->GetComponent<engine::Graphic>()) {
    const engine::Color32 from = g->color;
    engine::Handle<engine::Graphic> held(g);
    auto t = engine::Tweens::To(
        g,
        [held, from, color](float k) {
          if (engine::Graphic* gr = held.get())
            gr->color = {Mix(from.r, color.r, k), Mix(from.g, color.g, k), Mix(from.b, color.b, k),
                         Mix(from.a, color.a, k)};
        },
        duration);
    t->ease = engine::Ease::Linear;
  }
  if (!recursive) return;
  for (engine::Transform* child : target->children())
    Do_PlayTweenColor(child, color, duration, true);
}

void Do_PlayNoTweenColor(engine::Transform* target, engine::Color32 color, bool recursive) {
  if (!target) return;
  if (auto* g = target->GetComponent<engine::Graphic>()) g->color = color;
  if (!recursive) return;
  for (engine::Transform* child : target->children()) Do_PlayNoTweenColor(child, color, true);
}

void PlayTweenScale(engine::Transform* target, engine::Vector3 scale, float duration,
                    engine::Ease ease, std::shared_ptr<engine::AnimationCurve> curve) {
  if (!target) return;
  const engine::Vector3 from = target->localScale();
  engine::Handle<engine::Transform> held(target);
  auto t = engine::Tweens::To(
      target,
      [held, from, scale](float k) {
        if (engine::Transform* tr = held.get())
          tr->set_localScale({from.x + (scale.x - from.x) * k, from.y + (scale.y - from.y) * k,
                              from.z + (scale.z - from.z) * k});
      },
      duration);
  t->ease = curve ? engine::Ease::INTERNAL_Custom : ease;
  t->curve = std::move(curve);
}

ButtonBase* ButtonBase::CreateButtonBase(engine::GameObject* obj, ButtonTweenType buttonTweenType) {
  if (!obj) return nullptr;
  switch (buttonTweenType) {
    case ButtonTweenType::None:
      return obj->AddComponent<ButtonBase>();
    case ButtonTweenType::Scale:
      return obj->AddComponent<ButtonScale>();
  }
  return nullptr;
}

ButtonBase* ButtonBase::SetEventListener(engine::GameObject* obj, std::function<void()> onClick,
                                         ButtonTweenType buttonTweenType) {
  if (!obj) return nullptr;
  ButtonBase* button = obj->GetComponent<ButtonBase>();
  if (!button) button = CreateButtonBase(obj, buttonTweenType);
  if (button && onClick) button->onClick.AddListener(std::move(onClick));
  return button;
}

engine::Transform* ButtonBase::tTween() const {
  engine::Transform* own = transform();
  return own->children().empty() ? own : own->children().front();
}

void ButtonBase::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (kind == engine::PointerEvent::Down) return OnPointerDown(data);
  if (kind == engine::PointerEvent::Up) return OnPointerUp(data);
  engine::Button::OnPointer(kind, data);
}

void ButtonBase::OnPointerDown(const engine::PointerEventData& data) {
  engine::Button::OnPointer(engine::PointerEvent::Down, data);
  if (isActiveAndEnabled() && IsInteractable()) PlayTweenDown();
  if (std::function<void(bool)> press = onPress) press(true);
}

void ButtonBase::OnPointerUp(const engine::PointerEventData& data) {
  engine::Button::OnPointer(engine::PointerEvent::Up, data);
  if (isActiveAndEnabled() && IsInteractable()) PlayTweenUp();
  if (std::function<void(bool)> press = onPress) press(false);
}

void ButtonColor::PlayTweenDown() { Do_PlayTweenColor(tTween(), pressColor, duration, recursive); }

void ButtonColor::PlayTweenUp() { Do_PlayTweenColor(tTween(), kWhite, duration, recursive); }

void ButtonScale::PlayTweenDown() {
  PlayTweenScale(tTween(), pressScale, duration, engine::Ease::OutBack);
}

void ButtonScale::PlayTweenUp() {
  PlayTweenScale(tTween(), {1, 1, 1}, duration, engine::Ease::INTERNAL_Custom, m_AnimationCurveUp);
}

void ButtonTween::Start() {
  ButtonBase* b = GetComponent<ButtonBase>();
  if (!b) return;
  m_ButtonBase = b;
  // Joined to what is there; through a handle, so a tween removed before its button stops
  // hearing the presses.
  engine::Handle<ButtonTween> self(this);
  b->onPress = [before = std::move(b->onPress), self](bool press) {
    if (before) before(press);
    if (ButtonTween* t = self.get()) t->OnPress(press);
  };
}

void ButtonTween::OnEnable() {
  ButtonBase* b = m_ButtonBase.get();
  if (!b) return;
  if (m_IsSacle) b->tTween()->set_localScale({1, 1, 1});
  if (m_IsColor) Do_PlayNoTweenColor(b->tTween(), kWhite, recursive);
}

void ButtonTween::OnPress(bool press) {
  ButtonBase* b = m_ButtonBase.get();
  if (!b || !isActiveAndEnabled() || !b->IsInteractable()) return;
  if (press) {
    if (m_IsSacle) PlayTweenScale(b->tTween(), pressScale, b->duration, engine::Ease::OutBack);
    if (m_IsColor) Do_PlayTweenColor(b->tTween(), pressColor, b->duration, recursive);
  } else {
    if (m_IsSacle)
      PlayTweenScale(b->tTween(), {1, 1, 1}, b->duration, engine::Ease::INTERNAL_Custom,
                     m_AnimationCurveUp);
    if (m_IsColor) Do_PlayTweenColor(b->tTween(), kWhite, b->duration, recursive);
  }
}

}  // namespace widgets::GameUI

namespace widgets {

void UIButtonEffect::OnEnable() {
  if (engine::GameObject* fx = m_GEffect.get()) fx->SetActive(true);
}

void UIButtonEffect::OnPointer(engine::PointerEvent kind, const engine::PointerEventData&) {
  engine::GameObject* fx = m_GEffect.get();
  if (!fx) return;
  if (kind == engine::PointerEvent::Down) fx->SetActive(false);
  if (kind == engine::PointerEvent::Up) fx->SetActive(true);
}

}  // namespace widgets
