#include "widgets/views/base_anim_controller.h"

#include "engine/game_object.h"

namespace widgets {

engine::Animator* BaseAnimController::Anim() {
  // The animator may go before its controller does.
  if (m_Anim && !m_Anim->IsAlive()) m_Anim = nullptr;
  return m_Anim;
}

engine::Animator* BaseAnimController::SetAnimClip(const std::string& animClipName) {
  m_Anim = GetComponent<engine::Animator>();
  if (!m_Anim) m_Anim = gameObject()->AddComponent<engine::Animator>();
  if (!m_Anim) return nullptr;
  m_AnimName = animClipName;
  return m_Anim;
}

void BaseAnimController::Play() {
  engine::Animator* anim = Anim();
  if (!anim) return;
  if (!anim->enabled()) anim->set_enabled(true);
  if (anim->runtimeAnimatorController()) anim->CrossFade(m_AnimName, 0);
}

void BaseAnimController::Stop() {
  if (engine::Animator* anim = Anim()) anim->set_enabled(false);
}

bool BaseAnimController::IsAnimEnd() {
  engine::Animator* anim = Anim();
  if (!anim || !anim->runtimeAnimatorController()) return true;
  cur_state = anim->GetCurrentAnimatorStateInfo(0);
  return cur_state.IsName(m_AnimName) && cur_state.normalizedTime > 1;
}

void BaseAnimController::Start() {
  if (Anim()) return;
  m_Anim = GetComponent<engine::Animator>();
  if (!m_Anim) m_Anim = gameObject()->AddComponent<engine::Animator>();
}

void BaseAnimController::Update() {
  if (!m_CallBack || !IsAnimEnd()) return;
  std::function<void()> done = std::move(m_CallBack);
  m_CallBack = nullptr;
  done();
}

void BaseAnimController::OnDestroy() {
  m_Anim = nullptr;
  m_AnimName.clear();
}

}  // namespace widgets
