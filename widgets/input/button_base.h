// Press-feel buttons (GameUI): ButtonBase is the engine's button that also raises onPress (true
// on pointer down, false on pointer up) and plays a press and a release tween on its tween target
// (its first child's transform, else its own) while enabled and interactable; ButtonColor tints
// the target's graphic (and, when recursive, every descendant graphic) to pressColor and back to
// white; ButtonScale scales it to pressScale (out-back) and back to 1 along a springy curve.
// ButtonTween adds both feels to a ButtonBase beside it; UIButtonEffect hides an effect object
// while the button is held. Tweens are started fresh on every press and release.
//
// Main thread only. Components owned by their game objects; tweens belong to their targets and
// die with them; the effect object is borrowed.
#pragma once

#include <functional>
#include <memory>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"

namespace widgets::GameUI {

enum class ButtonTweenType { None = 0, Scale = 1 };

// 160/255 grey, opaque.
constexpr engine::Color32 kPressColor{160, 160, 160, 255};
constexpr engine::Color32 kWhite{255, 255, 255, 255};

// The release curve's keys as (time, value): it overshoots to about 1.098 at half time and
// passes about 0.928 at 0.81 before settling at 1.
std::shared_ptr<engine::AnimationCurve> ReleaseCurve();

// Colour tween of the target's graphic (and, when recursive, of every descendant graphic, depth
// first) to `color` over `duration`, linear; nothing for no target.
void Do_PlayTweenColor(engine::Transform* target, engine::Color32 color, float duration,
                       bool recursive);
// The same at once, without a tween.
void Do_PlayNoTweenColor(engine::Transform* target, engine::Color32 color, bool recursive);
// Scale tween of the target to `scale` over `duration`, with the ease (or the curve).
void PlayTweenScale(engine::Transform* target, engine::Vector3 scale, float duration,
                    engine::Ease ease, std::shared_ptr<engine::AnimationCurve> curve = nullptr);

class ButtonBase : public engine::Button {
 public:
  float duration = 0.16f;
  std::function<void(bool)> onPress;

  // A plain ButtonBase (None) or a ButtonScale (Scale) added to `obj`; null for other values.
  static ButtonBase* CreateButtonBase(engine::GameObject* obj, ButtonTweenType buttonTweenType);
  // The ButtonBase on `obj` (any kind), or a new one; `onClick` joins its click listeners.
  static ButtonBase* SetEventListener(engine::GameObject* obj, std::function<void()> onClick,
                                      ButtonTweenType buttonTweenType);

  // The first child's transform, else the button's own.
  engine::Transform* tTween() const;

  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
  virtual void OnPointerDown(const engine::PointerEventData& data);
  virtual void OnPointerUp(const engine::PointerEventData& data);
  virtual void PlayTweenDown() {}
  virtual void PlayTweenUp() {}
};

class ButtonColor : public ButtonBase {
 public:
  engine::Color32 pressColor = kPressColor;
  bool recursive = true;
  void PlayTweenDown() override;
  void PlayTweenUp() override;
};

class ButtonScale : public ButtonBase {
 public:
  engine::Vector3 pressScale{0.9f, 0.9f, 0.9f};
  void PlayTweenDown() override;
  void PlayTweenUp() override;

 private:
  std::shared_ptr<engine::AnimationCurve> m_AnimationCurveUp = ReleaseCurve();
};

class ButtonTween : public engine::MonoBehaviour {
 public:
  bool m_IsColor = true;
  engine::Color32 pressColor = kPressColor;
  bool recursive = true;
  bool m_IsSacle = true;
  engine::Vector3 pressScale{0.9f, 0.9f, 0.9f};

  ButtonBase* button() const { return m_ButtonBase.get(); }
  void OnPress(bool press);

  void Start() override;
  void OnEnable() override;

 private:
  engine::Handle<ButtonBase> m_ButtonBase;
  std::shared_ptr<engine::AnimationCurve> m_AnimationCurveUp = ReleaseCurve();
};

}  // namespace widgets::GameUI

namespace widgets {

class UIButtonEffect : public engine::MonoBehaviour, public engine::IPointerHandler {
 public:
  engine::Handle<engine::GameObject> m_GEffect;
  void OnEnable() override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
};

}  // namespace widgets
