// PackageSceneSource: the scene source (engine/scene_manager.h) of the scenes held by open
// content packages. Opening a package that holds scenes adds it to the current engine's
// sources, so SceneManager::LoadScene / LoadSceneAsync find those scenes by their path as
// GetAllScenePaths lists it ("Assets/Scenes/Login.scene"), by the path without its extension,
// or by the scene's file name without extension ("Login"), all case-insensitively, while the
// package is open. A scene is stored as {"roots": [object templates]} (engine/object_template.h);
// its objects are built when the engine builds the scene.
//
// Main thread only. The source is a process-wide object that keeps no state of its own.
#pragma once

#include <string_view>
#include <vector>

#include "engine/scene_manager.h"

namespace engine {

class AssetBundle;

class PackageSceneSource final : public ISceneSource {
 public:
  static PackageSceneSource& Instance();

  bool HasScene(std::string_view name) const override;
  void BuildScene(std::string_view name) override;

  // The open package holding the scene and its stored path, or null.
  static AssetBundle* FindScene(std::string_view name, std::string* scenePath);
};

}  // namespace engine
