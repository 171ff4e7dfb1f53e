// AtlasLoadManager: the hook through which the engine asks for a sprite atlas by tag. Sprite
// atlases are packed with their panels here, so every operation does nothing and no callback is
// called. A component singleton; main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/object.h"
#include "foundation/component_singleton.h"

namespace app {

class AtlasLoadManager : public foundation::ComponentSingleton<AtlasLoadManager> {
 public:
  using AtlasCallback = std::function<void(engine::Object* atlas)>;

  void Init() {}
  void OnInit() override {}
  void OnRelease() override {}
  void OnAtlasRequested(std::string_view tag, const AtlasCallback& callback) {}
};

}  // namespace app
