// UIResMgr: the loader of the panels' templates, sprites and textures. Until its subsystem builds
// it, this is the least the start-up and the quit need of it: a component singleton whose start-up
// ends at once and whose release does nothing.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include "foundation/component_singleton.h"

namespace ui {

class UIResMgr : public foundation::ComponentSingleton<UIResMgr> {
 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace ui
