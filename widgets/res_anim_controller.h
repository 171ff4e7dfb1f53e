// ResAnimController: loads the clip "Anim/" + name from the built-in resources into the
// object's legacy animation component (added when missing), replacing the previous clip, plays
// it and calls m_CallBack when it ends.
//
// Main thread only. Owned by its game object.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/legacy_animation.h"
#include "ui/widget_components.h"

namespace widgets {

class ResAnimController : public engine::MonoBehaviour, public ui::IAnimController {
 public:
  std::function<void()> m_CallBack;

  void SetAnimClip(const std::string& name) override;
  void Play() override;
  void Stop() override;
  void SetCallBack(std::function<void()> callback) override { m_CallBack = std::move(callback); }

  void Update() override;

 private:
  engine::Animation* m_animation = nullptr;
  std::string m_clipName;
  bool m_playing = false;
};

}  // namespace widgets
