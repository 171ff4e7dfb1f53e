#include "engine/sprite_atlas.h"

#include <map>
#include <utility>

#include "engine/handle.h"
#include "engine/seam.h"

namespace engine {
namespace {

struct AtlasBindings {
  std::map<std::string, Handle<SpriteAtlas>, std::less<>> bound;
  Event<const std::string&, const AtlasBind&> requested;
};

AtlasBindings& Bindings() {
  static AtlasBindings b;
  return b;
}

}  // namespace

Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
  for (const auto& s : m_sprites)
    if (s->name() == name) return s.get();
  return nullptr;
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const {
  std::vector<Sprite*> out;
  out.reserve(m_sprites.size());
  for (const auto& s : m_sprites) out.push_back(s.get());
  return out;
}

void SpriteAtlas::AddSprite(std::unique_ptr<Sprite> sprite) {
  if (sprite) m_sprites.push_back(std::move(sprite));
}

std::string SpriteAtlas::TextureName(std::string_view atlasName, int width, int height) {
  return "atlas-0-" + std::to_string(width) + "x" + std::to_string(height) + "-RGBA32-" +
         std::string(atlasName);
}

std::unique_ptr<Object> SpriteAtlas::CopyPlain() const {
  auto copy = std::make_unique<SpriteAtlas>(name(), m_tag);
  for (const auto& s : m_sprites)
    copy->AddSprite(Sprite::Create(s->texture(), s->rect(), s->pivotX(), s->pivotY(), s->name()));
  return copy;
}

Event<const std::string&, const AtlasBind&>& SpriteAtlasManager::atlasRequested() {
  return Bindings().requested;
}

SpriteAtlas* SpriteAtlasManager::GetBoundAtlas(const std::string& tag) {
  auto it = Bindings().bound.find(tag);
  return it == Bindings().bound.end() ? nullptr : it->second.get();
}

Sprite* SpriteAtlasManager::GetSprite(const std::string& tag, std::string_view name) {
  SpriteAtlas* atlas = GetBoundAtlas(tag);
  if (atlas == nullptr) {
    const AtlasBind bind = [tag](SpriteAtlas* found) {
      if (found != nullptr) Bindings().bound[tag] = found;
    };
    Bindings().requested.Invoke(tag, bind);
    atlas = GetBoundAtlas(tag);
  }
  return atlas ? atlas->GetSprite(name) : nullptr;
}

void SpriteAtlasManager::ResetForTesting() { Bindings().bound.clear(); }

}  // namespace engine

namespace engine {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"engine.SpriteAtlasManager", engine::ResetLayer::StandIns,
                                         [] { SpriteAtlasManager::ResetForTesting(); }};

}  // namespace
}  // namespace engine
