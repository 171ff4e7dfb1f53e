// LoadWebVideoMgr: the web-video cache. Until its subsystem builds it, this is the least the
// start-up and the quit need of it: a component singleton whose start-up ends at once and whose
// release does nothing.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include "foundation/component_singleton.h"

namespace widgets {

class LoadWebVideoMgr : public foundation::ComponentSingleton<LoadWebVideoMgr> {
 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace widgets
