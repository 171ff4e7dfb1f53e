// ParticleManager: the effect-instance manager. Until the assets subsystem builds it, this is the
// least the start-up and the quit need of it: a component singleton whose start-up ends at once,
// and FakeNum, the effect budget that the UI particle widget asks for.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include "foundation/component_singleton.h"

namespace assets {

class ParticleManager : public foundation::ComponentSingleton<ParticleManager> {
 public:
  static constexpr int FakeNum = 50;

 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace assets
