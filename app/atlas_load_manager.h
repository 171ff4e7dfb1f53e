// AtlasLoadManager: the hook through which the engine asks for a sprite atlas by tag. When it
// wakes it subscribes to the engine's "atlas requested" event (engine/sprite_atlas.h); a request
// loads the sprite atlas at AtlasFolder + "/" + tag synchronously, owned by the manager's scene
// object, and hands it (or null, after the log "load SpriteAtlas failed." + tag) to the engine's
// callback, which binds it. The load itself is the asset manager's, a higher layer: the start-up
// installs it (SetAtlasLoader); without one every atlas counts as missing.
//
// A component singleton; main thread only. The atlases belong to the asset manager (their
// package), held for the manager's object.
#pragma once

#include <functional>
#include <string>

#include "engine/game_object.h"
#include "engine/sprite_atlas.h"
#include "foundation/component_singleton.h"

namespace app {

class AtlasLoadManager : public foundation::ComponentSingleton<AtlasLoadManager> {
 public:
  using AtlasCallback = std::function<void(engine::SpriteAtlas* atlas)>;
  // The asset manager's synchronous load of the sprite atlas at an asset path, referenced for
  // the owner object; null when there is none.
  using AtlasLoader =
      std::function<engine::SpriteAtlas*(const std::string& path, engine::GameObject* owner)>;

  // The folder of the UI's sprite atlases.
  static inline const std::string AtlasFolder = "Assets/Arts/ui/atlas";

  static void SetAtlasLoader(AtlasLoader loader);

  ~AtlasLoadManager() override;

  void Init() {}
  // Loads the atlas of the tag and calls the callback with it, or with null when it is missing;
  // the callback always runs.
  void OnAtlasRequested(const std::string& tag, const AtlasCallback& callback);

 protected:
  void OnInit() override;
  void OnRelease() override {}

 private:
  int m_subscription = 0;
};

}  // namespace app
