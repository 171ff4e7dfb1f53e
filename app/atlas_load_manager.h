// AtlasLoadManager: the small atlas request hook of the host. Its set-up (Init, called at the end
// of start-up step 5), its wake and release and its OnAtlasRequested all do nothing: the
// engine's requests for a sprite atlas by tag are answered by the UI resource loader
// (ui::UIResMgr), which subscribes to them when it wakes.
//
// A component singleton; main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/sprite_atlas.h"
#include "foundation/component_singleton.h"

namespace app {

class AtlasLoadManager : public foundation::ComponentSingleton<AtlasLoadManager> {
 public:
  using AtlasCallback = std::function<void(engine::SpriteAtlas* atlas)>;

  void Init() {}
  // Does nothing; the callback is not called.
  void OnAtlasRequested(const std::string& /*tag*/, const AtlasCallback& /*callback*/) {}

 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace app
