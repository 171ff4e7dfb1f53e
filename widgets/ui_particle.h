// UIParticle: the UI particle widget. Unless the effect budget (getParticleManagerFakeNum, set
// up by the panel set-up and cleared by its release) says 0, it asks its installed loader
// (loadParticleRes) for an effect by name and attaches a copy of it under its object; it sets
// the copy's local scale and position and plays its particle systems. While the budget query is
// empty nothing loads (the warning "UIParticle.SetParticle getParticleManagerFakeNum is null").
//
// Main thread only. Owned by its game object; the attached copy is a child of it.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/seam.h"
#include "ui/widget_components.h"

namespace widgets {

class UIParticle : public engine::MonoBehaviour, public ui::IUIParticle {
 public:
  static inline engine::Seam<std::function<int()>> getParticleManagerFakeNum{
      "UIParticle.getParticleManagerFakeNum"};
  using ParticleLoaded = std::function<void(engine::GameObject*)>;
  // (effect name, callback with the effect template, owner object or null).
  using ParticleLoader =
      std::function<void(const std::string&, ParticleLoaded, engine::GameObject* owner)>;
  static inline engine::Seam<ParticleLoader> loadParticleRes{"UIParticle.loadParticleRes"};

  void SetParticle(const std::string& name,
                   std::function<void(engine::GameObject*)> callback) override;
  void SetScale(engine::Vector3 scale) override;
  void SetPosition(engine::Vector3 position) override;
  void Play() override;

  // The attached copy, null when none.
  engine::GameObject* effect() const { return m_effect.get(); }

 private:
  void OnLoaded(const std::string& name, engine::GameObject* asset,
                const std::function<void(engine::GameObject*)>& callback);

  engine::Handle<engine::GameObject> m_effect;
  std::string m_requested;
};

}  // namespace widgets
