#include "widgets/res_anim_controller.h"

#include "engine/game_object.h"

namespace widgets {

void ResAnimController::SetAnimClip(const std::string& name) {
  m_animation = GetComponent<engine::Animation>();
  if (!m_animation) m_animation = gameObject()->AddComponent<engine::Animation>();
  if (!m_clipName.empty()) m_animation->RemoveClip(m_clipName);
  m_clipName.clear();
  m_playing = false;
  std::shared_ptr<engine::AnimationClip> clip = engine::BuiltinResources::LoadClip("Anim/" + name);
  if (!clip) return;
  m_clipName = name;
  m_animation->AddClip(std::move(clip), name);
}

void ResAnimController::Play() {
  if (m_animation && !m_clipName.empty()) m_playing = m_animation->Play(m_clipName);
}

void ResAnimController::Stop() {
  m_playing = false;
  if (m_animation) m_animation->Stop();
}

void ResAnimController::Update() {
  if (!m_playing || !m_animation || m_animation->isPlaying()) return;
  m_playing = false;
  if (std::function<void()> done = m_CallBack) done();
}

}  // namespace widgets
