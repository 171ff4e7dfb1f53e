#include "widgets/views/res_anim_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/game_object.h"

namespace widgets {

namespace {

std::string WithoutClone(std::string name) {
  static const std::string kClone = "(Clone)";
  for (size_t at = name.find(kClone); at != std::string::npos; at = name.find(kClone))
    name.erase(at, kClone.size());
  return name;
}

}  // namespace

engine::Animation* ResAnimController::Anim() {
  if (m_Anim && !m_Anim->IsAlive()) m_Anim = nullptr;
  return m_Anim;
}

engine::Animation* ResAnimController::SetAnimClip(const std::string& animClipName) {
  std::shared_ptr<engine::AnimationClip> clip =
      engine::BuiltinResources::LoadClip("Anim/" + animClipName);
  if (!clip) return nullptr;
  m_Anim = GetComponent<engine::Animation>();
  if (!m_Anim) m_Anim = gameObject()->AddComponent<engine::Animation>();
  if (!m_Anim) return nullptr;
  if (!m_AnimName.empty()) {
    if (animClipName == m_AnimName) return m_Anim;
    m_Anim->RemoveClip(m_AnimName);
  }
  m_AnimName = WithoutClone(clip->name());
  m_Anim->AddClip(std::move(clip), m_AnimName);
  return m_Anim;
}

void ResAnimController::Play() {
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  if (engine::Animation* anim = Anim()) anim->Play(m_AnimName);
}

void ResAnimController::Stop() {
  if (engine::Animation* anim = Anim()) anim->Stop();
}

bool ResAnimController::IsAnimEnd() {
  engine::Animation* anim = Anim();
  if (!anim) return true;
  const engine::AnimationState* state = anim->GetState(m_AnimName);
  return !state || !state->enabled;
}

bool ResAnimController::FinishIfEnded() {
  if (!m_CallBack || !IsAnimEnd()) return false;
  // A copy: the callback may replace itself or destroy the object.
  std::function<void()> done = m_CallBack;
  done();
  if (IsAlive() && gameObject()->IsAlive()) gameObject()->SetActive(false);
  return true;
}

void ResAnimController::Update() { FinishIfEnded(); }

void ResAnimController::OnDestroy() {
  m_Anim = nullptr;
  m_CallBack = nullptr;
  m_AnimName.clear();
}

void FloatTextAnimController::Start() {
  m_GraphicArray.clear();
  m_GraphicOriginAlpha.clear();
  for (engine::Graphic* g : GetComponentsInChildren<engine::Graphic>(true)) {
    m_GraphicArray.emplace_back(g);
    m_GraphicOriginAlpha.push_back(g->color.a / 255.0f);
  }
}

void FloatTextAnimController::Update() {
  if (FinishIfEnded()) return;
  if (m_fAlpha == m_fCurAlpha) return;
  m_fCurAlpha = m_fAlpha;
  for (size_t i = 0; i < m_GraphicArray.size(); ++i) {
    engine::Graphic* g = m_GraphicArray[i].get();
    if (!g) continue;
    m_TmpColor = g->color;
    const float a = std::clamp(m_fCurAlpha * m_GraphicOriginAlpha[i], 0.0f, 1.0f);
    m_TmpColor.a = static_cast<std::uint8_t>(std::nearbyint(a * 255.0f));
    g->color = m_TmpColor;
  }
}

void FloatTextAnimController::OnDestroy() {
  ResAnimController::OnDestroy();
  m_GraphicArray.clear();
  m_GraphicOriginAlpha.clear();
}

}  // namespace widgets
