// PermissionManager: the runtime-permission service, in the least form the start-up needs until
// the platform services are built: a component singleton (added in start-up step 5) whose
// per-frame contact-permission poll is counted here.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include "foundation/component_singleton.h"

namespace platform {

class PermissionManager : public foundation::ComponentSingleton<PermissionManager> {
 public:
  void UpdateContact() { ++m_contactPolls; }
  long contactPolls() const { return m_contactPolls; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  long m_contactPolls = 0;
};

}  // namespace platform
