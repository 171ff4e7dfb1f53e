// AtlasManager: the runtime icon atlases. Until its subsystem builds it, this is the least the
// start-up and the quit need of it: a component singleton whose start-up ends at once and whose
// release does nothing, holding the atlas-group configuration the start-up reads from the
// configuration document "atlas_group_config".
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the configuration
// is shared with whoever holds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/component_singleton.h"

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

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  std::shared_ptr<AtlasGroupConfig> m_AtlasGroupConfig;
};

}  // namespace ui
