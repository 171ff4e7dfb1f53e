// UIParticle: the UI particle view. Unless the load guard (getParticleManagerFakeNum, set by the
// panel set-up and cleared by its release) answers 0, it asks its installed loader
// (loadParticleRes) for an effect by name and places a copy of it under its object; it sets the
// newest copy's local scale and position and plays its particle system. While the guard is unset
// the warning "UIParticle.SetParticle getParticleManagerFakeNum is null" is logged and loading
// goes on. Every request adds a copy; earlier ones stay under the view.
//
// UIParticleCallback: on the effect's particle-system object, runs its callback each time that
// system reports it has stopped.
//
// Main thread only. Owned by their game objects; the copies are children of the view. A load
// that comes back after the view is gone does nothing.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/particle_system.h"
#include "engine/seam.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class UIParticle : public engine::MonoBehaviour, public ui::IUIParticle {
 public:
  static inline engine::Seam<std::function<int()>> getParticleManagerFakeNum{
      "UIParticle.getParticleManagerFakeNum"};
  using ParticleLoaded = std::function<void(engine::GameObject*)>;
  // LoadParticleRes: (name, callBack with the effect asset or none, loadGo or none).
  using ParticleLoader =
      std::function<void(const std::string&, ParticleLoaded, engine::GameObject* owner)>;
  static inline engine::Seam<ParticleLoader> loadParticleRes{"UIParticle.loadParticleRes"};

  void SetParticle(const std::string& name, std::function<void()> callback) override;
  void OnParticleLoadComplete(engine::GameObject* p_particle);
  void SetScale(engine::Vector3 p_scale) override;
  void SetPosition(engine::Vector3 p_pos) override;
  void Play() override;

  // The newest copy's object, none when there is none.
  engine::GameObject* effect() const;
  engine::ParticleSystem* particleSystem() const { return m_ps.get(); }

  void OnDestroy() override;

 private:
  engine::Handle<engine::RectTransform> m_Particle;
  engine::Handle<engine::ParticleSystem> m_ps;
  std::function<void()> m_callback;
};

class UIParticleCallback : public engine::MonoBehaviour, public engine::IParticleSystemStopped {
 public:
  void SetAction(std::function<void()> callback) { m_callback = std::move(callback); }
  void OnParticleSystemStopped() override;

 private:
  std::function<void()> m_callback;
};

}  // namespace widgets
