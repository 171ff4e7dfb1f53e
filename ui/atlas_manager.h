// AtlasManager: the runtime icon atlases by group. Each group has a list of render-texture
// atlases (ui/render_texture_atlas.h) made on demand with the sizes of the group's level from the
// configuration document "atlas_group_config"; the manager installs itself as the icon
// component's atlas provider and checks every atlas once a frame for a lost render texture.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the atlases it
// hands out stay its own until ReleaseAllAtlas, Clear or its release.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "foundation/component_singleton.h"
#include "ui/render_texture_atlas.h"

namespace ui {

class AtlasManager : public foundation::ComponentSingleton<AtlasManager> {
 public:
  struct AtlasLevel {
    int value = 0;
    int atlasWidth = 0;
    int atlasHeight = 0;
    int iconWidth = 0;
    int iconHeight = 0;
  };
  struct AtlasGroup {
    std::string key;
    std::vector<std::shared_ptr<AtlasLevel>> level;
  };
  struct AtlasGroupConfig {
    std::string name;
    std::vector<std::shared_ptr<AtlasGroup>> atlas_groups;
  };

  // The size level every new atlas is made for.
  static inline int Level = 0;

  void SetConfig(std::shared_ptr<AtlasGroupConfig> atlasGroupConfig) {
    m_AtlasGroupConfig = std::move(atlasGroupConfig);
  }
  // The configuration; null with the error "AtlasManager.atlasGroupConfig.get m_AtlasGroupConfig
  // is null" when none was set.
  std::shared_ptr<AtlasGroupConfig> atlasGroupConfig() const {
    if (!m_AtlasGroupConfig) {
      engine::Debug::LogError("AtlasManager.atlasGroupConfig.get m_AtlasGroupConfig is null");
    }
    return m_AtlasGroupConfig;
  }

  // Null for an empty group, else GetAtlas.
  RenderTextureAtlas* LoadRenderTextureAtlas(const std::string& group, bool isurl);
  // The group's first atlas that is not full; else a new one of the group's level (null when the
  // group has no level).
  RenderTextureAtlas* GetAtlas(const std::string& group, bool isurl);
  // The level entry whose value is Level in the first entry of the group that has one.
  std::shared_ptr<AtlasLevel> GetAtlasLevel(const std::string& group) const;
  // Icon textures through the UI resource loader: by name, or by URL in a web group.
  void LoadIcon(const std::string& name, RenderTextureAtlas::TextureCallback callback);
  void LoadUrlIcon(const std::string& groupName, const std::string& url,
                   RenderTextureAtlas::TextureCallback callback);
  void Clear() { ReleaseAllAtlas(); }
  void ReleaseAllAtlas();

  const std::vector<std::unique_ptr<RenderTextureAtlas>>* AtlasesOf(const std::string& group) const;
  AtlasChecker* checker() const { return m_checker.get(); }

  void Update() override;

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  std::map<std::string, std::vector<std::unique_ptr<RenderTextureAtlas>>> m_RenderTextureAtlases;
  std::shared_ptr<AtlasGroupConfig> m_AtlasGroupConfig;
  std::unique_ptr<AtlasChecker> m_checker;
};

}  // namespace ui
