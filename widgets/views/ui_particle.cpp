#include "widgets/views/ui_particle.h"

#include <utility>

#include "assets/asset_manager.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace widgets {

void UIParticle::SetParticle(const std::string& name, std::function<void()> callback) {
  if (!getParticleManagerFakeNum)
    engine::Debug::LogWarning("UIParticle.SetParticle getParticleManagerFakeNum is null");
  else if (getParticleManagerFakeNum() == 0)
    return;
  if (!loadParticleRes) return;
  m_callback = std::move(callback);
  engine::Handle<UIParticle> self(this);
  loadParticleRes(
      name,
      [self](engine::GameObject* asset) {
        if (UIParticle* view = self.get()) view->OnParticleLoadComplete(asset);
      },
      nullptr);
}

void UIParticle::OnParticleLoadComplete(engine::GameObject* p_particle) {
  if (!p_particle) {
    engine::Debug::LogError("p_particle is null!!!");
    return;
  }
  engine::Object* copy = assets::AssetManager::HasInstance() && !assets::AssetManager::IsReleased()
                             ? assets::AssetManager::Instance()->Clone(p_particle)
                             : engine::Object::Instantiate(p_particle);
  auto* go = dynamic_cast<engine::GameObject*>(copy);
  if (!go) return;
  go->SetActive(true);
  go->transform()->SetParent(transform());
  auto* rect = go->GetComponent<engine::RectTransform>();
  m_Particle = rect;
  if (!rect) return;
  m_ps = go->GetComponent<engine::ParticleSystem>();
  rect->set_localPosition({0, 0, 0});
  rect->set_localScale({1, 1, 1});
  engine::ParticleSystem* ps = m_ps.get();
  if (!m_callback || !ps) return;
  auto* notice = ps->GetComponent<UIParticleCallback>();
  if (!notice) notice = ps->gameObject()->AddComponent<UIParticleCallback>();
  notice->SetAction(m_callback);
}

engine::GameObject* UIParticle::effect() const {
  engine::RectTransform* rect = m_Particle.get();
  return rect ? rect->gameObject() : nullptr;
}

void UIParticle::SetScale(engine::Vector3 p_scale) {
  if (engine::RectTransform* rect = m_Particle.get()) rect->set_localScale(p_scale);
}

void UIParticle::SetPosition(engine::Vector3 p_pos) {
  if (engine::RectTransform* rect = m_Particle.get()) rect->set_localPosition(p_pos);
}

void UIParticle::Play() {
  if (engine::ParticleSystem* ps = m_ps.get()) ps->Play();
}

void UIParticle::OnDestroy() {
  m_Particle = nullptr;
  m_ps = nullptr;
}

void UIParticleCallback::OnParticleSystemStopped() {
  if (m_callback) {
    std::function<void()> callback = m_callback;
    callback();
  }
}

}  // namespace widgets
