// UIParticle: the UI particle widget, in the least form the start-up needs until the components
// are built: its query of the effect budget, which the panel set-up installs and its release
// clears (nothing loads while it is empty or gives 0).
//
// Main thread only.
#pragma once

#include <functional>

namespace widgets {

struct UIParticle {
  static inline std::function<int()> getParticleManagerFakeNum;
};

}  // namespace widgets
