// BaseAnimController: plays one state of the object's animator (added when missing) and calls
// m_CallBack when that state ends.
//
// Main thread only. Owned by its game object.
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

  void SetAnimClip(const std::string& name) override;
  void Play() override;
  void Stop() override;
  void SetCallBack(std::function<void()> callback) override { m_CallBack = std::move(callback); }

  const std::string& stateName() const { return m_stateName; }
  bool playing() const { return m_playing; }

  void Update() override;

 private:
  engine::Animator* m_animator = nullptr;
  std::string m_stateName;
  bool m_playing = false;
};

}  // namespace widgets
