// AvatarManager: avatar pictures by URL on UI images. The decoded sprites stay in memory by the
// URL's 32-bit text hash; the downloaded pictures are kept as PNG files named
// "<persistent data>/Texture/Avatar" + the hash in decimal + ".txt" (so they lie beside the folder
// "Avatar", which stays empty), and a later run loads the file instead of downloading. A failed
// download is logged and leaves the image as it was. Nothing calls it today: it is not registered
// for Lua.
//
// Main thread only (loads are routines of the manager's object). The manager is a component on
// its own kept object "AvatarManager", made on first use; it owns the sprites and their textures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class AvatarManager : public engine::MonoBehaviour {
 public:
  // The manager, made on first use.
  static AvatarManager* Instance();
  // Makes the folder when missing; true.
  bool Init();
  // The folder text.
  std::string path;

  // The URL's hash: two accumulators over its UTF-16 code units taken in pairs, a + b * 1566083941
  // (32-bit wrapping, signed).
  static int HashOf(std::string_view url);
  // The picture file of a hash.
  std::string FileOf(int hash) const { return path + std::to_string(hash) + ".txt"; }

  // Shows the avatar on the image now (from memory) or once it has loaded (file or download).
  void SetAsyncSprite(const std::string& url, engine::Image* image);

  // Inspection for tests and tools.
  const engine::Sprite* SpriteOf(int hash) const;

  // Tests only: the instance forgotten.
  static void ResetForTesting() { _instance = nullptr; }

 private:
  engine::Routine DownloadSprite(std::string url, engine::Handle<engine::Image> image, int hash);
  engine::Routine LoadLocalSprite(std::string url, engine::Handle<engine::Image> image, int hash);
  // Makes the sprite of the whole texture (pivot at the lower-left corner), shows and keeps it.
  void Keep(std::unique_ptr<engine::Texture2D> texture, engine::Image* image, int hash);

  struct Entry {
    std::unique_ptr<engine::Texture2D> texture;
    std::unique_ptr<engine::Sprite> sprite;
  };
  std::map<int, Entry> m_dicHeadSpr;
  // Sprites replaced by a later load of the same URL stay alive while images may show them.
  std::vector<Entry> m_replaced;
  static inline engine::Handle<AvatarManager> _instance;
};

}  // namespace widgets
