// Animation controllers: one named animation on a UI object, reporting its end.
// - BaseAnimController plays a state of the object's state-machine animator (added when missing)
//   and calls m_CallBack once when that state has run past its end (normalised time above 1).
// - ResAnimController (res_anim_controller.h) plays one built-in clip on a legacy animation.
// - FloatTextAnimController (res_anim_controller.h) is that clip player for floating texts that
//   also fades every graphic below it by m_fAlpha.
//
// Main thread only. Owned by its game object; the animator is borrowed from it. The callback is
// taken out before it runs, so a callback that plays again sets the next one.
#pragma once

#include <functional>
#include <string>

#include "engine/animator.h"
#include "engine/component.h"
#include "ui/widget_components.h"

namespace widgets {

class BaseAnimController : public engine::MonoBehaviour, public ui::IAnimController {
 public:
  std::function<void()> m_CallBack;
  engine::Animator* m_Anim = nullptr;
  std::string m_AnimName;
  engine::AnimatorStateInfo cur_state;

  // m_Anim = the object's animator (added when missing); the state to play is `animClipName`.
  engine::Animator* SetAnimClip(const std::string& animClipName) override;
  // Enables the animator and switches at once to the state (with a controller).
  void Play() override;
  // Freezes the animation (disables the animator).
  void Stop() override;
  void SetCallBack(std::function<void()> callback) override { m_CallBack = std::move(callback); }
  // True without an animator or controller; else whether the current state of layer 0 is the
  // one asked for and past its end.
  bool IsAnimEnd();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Animator* Anim();
};

}  // namespace widgets
