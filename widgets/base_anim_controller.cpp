#include "widgets/base_anim_controller.h"

#include "engine/game_object.h"

namespace widgets {

void BaseAnimController::SetAnimClip(const std::string& name) {
  m_animator = GetComponent<engine::Animator>();
  if (!m_animator) m_animator = gameObject()->AddComponent<engine::Animator>();
  m_stateName = name;
}

void BaseAnimController::Play() {
  if (!m_animator || !m_animator->HasState(0, m_stateName)) return;
  m_animator->set_enabled(true);
  m_animator->CrossFade(m_stateName, 0);
  m_playing = true;
}

void BaseAnimController::Stop() {
  m_playing = false;
  if (m_animator) m_animator->set_enabled(false);
}

void BaseAnimController::Update() {
  if (!m_playing || !m_animator) return;
  engine::AnimatorStateInfo info = m_animator->GetCurrentAnimatorStateInfo(0);
  if (!info.IsName(m_stateName) || info.loop || info.normalizedTime < 1) return;
  m_playing = false;
  if (std::function<void()> done = m_CallBack) done();
}

}  // namespace widgets
