// SpriteAtlas: a tagged set of named sprites over one texture, loaded from content packages like
// other assets (engine/package_format.h, ObjectType::SpriteAtlas); and SpriteAtlasManager: the
// engine's binding of atlas tags to atlases, with the "atlas requested" event it raises when a
// sprite names a tag that no atlas is bound to yet.
//
//   SpriteAtlasManager::atlasRequested().Add([](const std::string& tag, const AtlasBind& bind) {
//     bind(LoadAtlasSomehow(tag));  // binds it; null leaves the tag unbound
//   });
//   Sprite* s = SpriteAtlasManager::GetSprite("common", "btn_ok");  // raises the event once
//
// Main thread only. An atlas owns its sprites; its texture is borrowed (a packaged atlas and its
// texture belong to their package until it is unloaded). The manager keeps handles: a bound
// atlas that is destroyed reads as unbound again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/texture.h"

namespace engine {

class SpriteAtlas final : public Object {
 public:
  SpriteAtlas(std::string name, std::string tag)
      : Object(Kind::Plain, std::move(name)), m_tag(std::move(tag)) {}

  const std::string& tag() const { return m_tag; }
  int spriteCount() const { return static_cast<int>(m_sprites.size()); }
  // The first sprite of that name, or null.
  Sprite* GetSprite(std::string_view name) const;
  std::vector<Sprite*> GetSprites() const;
  // Takes the sprite over (a null one is ignored).
  void AddSprite(std::unique_ptr<Sprite> sprite);

  // The name a packaged atlas gives the texture its sprites are cut from:
  // "atlas-0-<width>x<height>-RGBA32-<atlas name>", the atlas's own name being the fifth '-'
  // part, so that whoever holds one of its sprites can tell which atlas to load for another.
  static std::string TextureName(std::string_view atlasName, int width, int height);

 protected:
  // Copies of the sprites over the same (borrowed) texture.
  std::unique_ptr<Object> CopyPlain() const override;

 private:
  std::string m_tag;
  std::vector<std::unique_ptr<Sprite>> m_sprites;
};

// What a handler of the "atlas requested" event calls with the atlas for the tag (or null).
using AtlasBind = std::function<void(SpriteAtlas*)>;

class SpriteAtlasManager {
 public:
  SpriteAtlasManager() = delete;

  // Raised with (tag, bind) for a tag that no atlas is bound to.
  static Event<const std::string&, const AtlasBind&>& atlasRequested();
  // The atlas bound to the tag, or null.
  static SpriteAtlas* GetBoundAtlas(const std::string& tag);
  // The sprite `name` of the atlas bound to `tag`. When none is bound, the event is raised first
  // and its handlers may bind one; null when none is bound then or it has no such sprite.
  static Sprite* GetSprite(const std::string& tag, std::string_view name);

  // Tests only: forgets the bindings (the handlers stay with their subscribers).
  static void ResetForTesting();
};

}  // namespace engine
