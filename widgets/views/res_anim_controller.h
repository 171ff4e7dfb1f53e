// ResAnimController: plays one clip loaded by name from the application's built-in resources
// ("Anim/" + name) on the object's legacy animation (added when missing); one clip at a time,
// held under the clip's own name. When the clip is no longer playing and a callback is set, the
// callback runs and the object is deactivated; the callback stays for the next Play.
// FloatTextAnimController: the same for floating texts, and each frame that m_fAlpha changed,
// every graphic of its subtree (found at start) gets alpha m_fAlpha times its alpha at start.
//
// Main thread only. Owned by its game object; the animation component is borrowed from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/legacy_animation.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class ResAnimController : public engine::MonoBehaviour, public ui::IAnimController {
 public:
  std::function<void()> m_CallBack;
  engine::Animation* m_Anim = nullptr;
  std::string m_AnimName;

  // The object's animation with the clip (added when missing); null when there is no such
  // built-in clip (nothing changes then).
  engine::Animation* SetAnimClip(const std::string& animClipName) override;
  // Activates the object when inactive and plays the clip held.
  void Play() override;
  void Stop() override;
  void SetCallBack(std::function<void()> callback) override { m_CallBack = std::move(callback); }
  // True without an animation, or when the clip held is not playing.
  bool IsAnimEnd();

  void Update() override;
  void OnDestroy() override;

 protected:
  // Runs the callback and deactivates the object when the clip has ended; true when it did.
  bool FinishIfEnded();
  engine::Animation* Anim();
};

class FloatTextAnimController : public ResAnimController {
 public:
  float m_fAlpha = 1;
  float m_fCurAlpha = -1;
  std::vector<engine::Handle<engine::Graphic>> m_GraphicArray;
  std::vector<float> m_GraphicOriginAlpha;
  engine::Color32 m_TmpColor{255, 255, 255, 255};

  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace widgets
