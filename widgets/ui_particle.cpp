#include "widgets/ui_particle.h"

#include <utility>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/transform.h"

namespace widgets {

void UIParticle::SetParticle(const std::string& name,
                             std::function<void(engine::GameObject*)> callback) {
  if (!getParticleManagerFakeNum) {
    engine::Debug::LogWarning("UIParticle.SetParticle getParticleManagerFakeNum is null");
    return;
  }
  if (getParticleManagerFakeNum() == 0 || !loadParticleRes) return;
  m_requested = name;
  engine::Handle<UIParticle> self(this);
  loadParticleRes(
      name,
      [self, name, callback = std::move(callback)](engine::GameObject* asset) {
        if (UIParticle* p = self.get()) p->OnLoaded(name, asset, callback);
      },
      nullptr);
}

void UIParticle::OnLoaded(const std::string& name, engine::GameObject* asset,
                          const std::function<void(engine::GameObject*)>& callback) {
  if (name != m_requested || !asset) return;
  if (engine::GameObject* old = m_effect.get()) engine::Object::DestroyImmediate(old);
  engine::GameObject* copy = engine::Object::Instantiate(asset, transform());
  m_effect = copy;
  if (callback) callback(copy);
}

void UIParticle::SetScale(engine::Vector3 scale) {
  if (engine::GameObject* e = m_effect.get()) e->transform()->set_localScale(scale);
}

void UIParticle::SetPosition(engine::Vector3 position) {
  if (engine::GameObject* e = m_effect.get()) e->transform()->set_localPosition(position);
}

void UIParticle::Play() {
  engine::GameObject* e = m_effect.get();
  if (!e) return;
  for (engine::ParticleSystem* ps : e->GetComponentsInChildren<engine::ParticleSystem>(true))
    ps->Play();
}

}  // namespace widgets
