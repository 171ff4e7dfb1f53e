// CinemaResMgr: the cinema resource manager. Passes one cinema template load through the asset
// facade and calls back with the name, the template and an empty argument array; a failed load
// calls nothing back (the facade gives nothing).
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the template
// handed to the callback is the asset manager's.
#pragma once

#include <any>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_velotra.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "foundation/component_singleton.h"

namespace assets {

class CinemaResMgr : public foundation::ComponentSingleton<CinemaResMgr> {
 public:
  using CinemaDelegate = std::function<void(const std::string& cinemaName, engine::GameObject*,
                                            const std::vector<std::any>&)>;

  void LoadCinema(const std::string& name, CinemaDelegate completeFun) {
    AssetVelotra::LoadCinema(name, [name, completeFun](engine::GameObject* tmpl) {
      if (!completeFun) return;
      try {
        completeFun(name, tmpl, {});
      } catch (const std::exception& e) {
        engine::Debug::LogWarning(e.what());
      }
    });
  }

 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace assets
