#include "app/atlas_load_manager.h"

#include <utility>

#include "engine/handle.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace app {
namespace {

AtlasLoadManager::AtlasLoader& TheLoader() {
  static AtlasLoadManager::AtlasLoader loader;
  return loader;
}

}  // namespace

void AtlasLoadManager::SetAtlasLoader(AtlasLoader loader) { TheLoader() = std::move(loader); }

AtlasLoadManager::~AtlasLoadManager() {
  if (m_subscription != 0) engine::SpriteAtlasManager::atlasRequested().Remove(m_subscription);
}

void AtlasLoadManager::OnInit() {
  if (m_subscription != 0) return;
  engine::Handle<AtlasLoadManager> self(this);
  m_subscription = engine::SpriteAtlasManager::atlasRequested().Add(
      [self](const std::string& tag, const engine::AtlasBind& bind) {
        if (AtlasLoadManager* manager = self.get()) manager->OnAtlasRequested(tag, bind);
      });
}

void AtlasLoadManager::OnAtlasRequested(const std::string& tag, const AtlasCallback& callback) {
  HOST_ASSERT_MAIN_THREAD("AtlasLoadManager::OnAtlasRequested");
  const std::string path = AtlasFolder + "/" + tag;
  engine::SpriteAtlas* atlas = TheLoader() ? TheLoader()(path, gameObject()) : nullptr;
  if (atlas == nullptr) engine::Debug::LogWarning("load SpriteAtlas failed." + tag);
  if (callback) callback(atlas);
}

}  // namespace app
