// UIResMgr: turns UI resource names into asset paths and loads them through the asset manager.
// Panel templates go through a queue of its own that loads one panel at a time, smallest
// priority first (oldest first within a priority), and hands over one clone per frame at most;
// its own scene object is the temporary parent of freshly cloned panels.
//
// It also answers the engine's late requests for a sprite atlas by tag (engine/sprite_atlas.h):
// when it wakes it subscribes OnAtlasRequested to them.
//
// Main thread only. A component singleton owned by the engine; the clones it hands to callbacks
// belong to the caller.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "assets/asset_load_request.h"
#include "assets/priority_queue.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/skeleton.h"
#include "engine/sprite_atlas.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "foundation/component_singleton.h"

namespace ui {

class UIResMgr : public foundation::ComponentSingleton<UIResMgr> {
 public:
  using PanelCallback = std::function<void(const std::string&, engine::GameObject*)>;

  static inline const std::string AtlasFolder = "Assets/Arts/ui/atlas";

  // Loads the panel folder + "/" + panelName and calls back with a clone named panelName:
  // priority 0 or less at once, otherwise through the panel queue (a name already queued is
  // dropped). A template that is missing or cannot be copied calls back with a null object, so
  // that the caller can forget the request and try again later.
  void LoadPanel(const std::string& panelName, PanelCallback callBack, int priority);
  // The first texture folder (most specific first) whose "<folder>/<name>" the asset manager
  // knows, or "" with the log "can not find any." + name.
  static std::string GetTextureABPath(const std::string& name);
  static bool ContainsAsset(const std::string& path);

  using TextureCallback = std::function<void(engine::Texture2D*)>;
  using IconCallback = std::function<void(engine::Texture2D*, bool)>;
  using SpriteCallback = std::function<void(engine::Sprite*)>;

  // The texture at GetTextureABPath(name), owned by loadGo; a missing one only logs "load
  // texture failed." + name; else loadGo's reference to a different oldTex goes, then cb.
  static void LoadTexture(const std::string& name, engine::GameObject* loadGo, TextureCallback cb,
                          engine::Texture* oldTex);
  // The texture for a raw image, owned by its object; null (with a log line) when the name has
  // no path or the texture is missing; a different previous texture's reference goes first.
  void LoadTexture(const std::string& texName, TextureCallback callBack, engine::RawImage* img);
  // The icon texture under the icon folder, owned by loadGo; the flag is always true.
  void LoadIcon(const std::string& iconName, engine::GameObject* loadGo, IconCallback callBack);
  // A web texture of the URL in the cache group: (texture, true), or (null, false).
  void LoadUrlIcon(const std::string& groupName, const std::string& iconName,
                   engine::GameObject* loadGo, IconCallback callBack);
  // The sprite spriteName of the sprite atlas named by the fifth '-' part of atlasTexName
  // (empty below five parts), loaded from AtlasFolder + "/" + that name and owned by refImage's
  // object; null with the log "load sprite failed." + bundle + "," + spriteName when the atlas
  // or its sprite is missing. When the image showed a sprite of another atlas, its object's
  // reference to that atlas goes.
  void LoadSprite(const std::string& atlasTexName, const std::string& spriteName,
                  SpriteCallback callBack, engine::Image* refImage);
  // The asset a sprite handed out by LoadSprite is referenced through (its atlas, while it
  // lives), else the sprite itself.
  const engine::Object* AssetOfSprite(const engine::Sprite* sprite);
  // A sprite of the common folders: the atlas is the texture name's second '-' part (the whole
  // name without '-'), cached per texture name; a missing sprite only logs.
  void LoadImage(const std::string& texName, const std::string& spriteName, SpriteCallback callBack,
                 const std::string& old_bundle, engine::Image* refImage);

  using SpineCallback = std::function<void(std::shared_ptr<engine::SkeletonDataAsset>)>;
  using ParticleCallback = std::function<void(engine::GameObject*)>;

  // The skeleton data under the UI skeleton folder, owned by owner. The data stays the asset
  // manager's: the callback's pointer shares nothing and lives while owner holds its
  // reference. Another skeleton the owner's graphic showed loses owner's reference first. Not
  // skeleton data: the log "load ui spine failed." + name and a callback with none (the engine
  // has no built-in skeletons). An empty name loads nothing and calls nothing.
  void LoadSpine(const std::string& spineName, SpineCallback callBack, engine::GameObject* owner);
  // The effect template under the UI particle folder, owned by owner when one is given. Not an
  // object: the log "load ui particle failed." + name and a callback with none (no built-in
  // effects). An empty name loads nothing and calls nothing.
  void LoadPartical(const std::string& particleName, ParticleCallback callBack,
                    engine::GameObject* owner);

  using AtlasCallback = std::function<void(engine::SpriteAtlas*)>;
  // Loads the sprite atlas at AtlasFolder + "/" + tag at once, owned by the loader's object, and
  // calls back with it, or with null after the log "load SpriteAtlas failed." + tag; the
  // callback always runs.
  void OnAtlasRequested(const std::string& tag, const AtlasCallback& callback);

  ~UIResMgr() override;

  std::map<std::string, std::string> tex2Atlas;

  std::set<std::string> loadingUIs;

 protected:
  void OnInit() override;
  void OnRelease() override {}

 private:
  engine::Routine LoadUIProcess();
  void RememberAtlasOf(const engine::Sprite* sprite, engine::SpriteAtlas* atlas);

  assets::PriorityQueue<assets::AssetLoadRequest*> loadingQueue;
  engine::Coroutine* loadUIProcess = nullptr;
  // Instance id of a sprite LoadSprite handed out -> the atlas it came from.
  std::map<int, engine::Handle<engine::SpriteAtlas>> m_spriteAtlases;
  int m_atlasSubscription = 0;
};

}  // namespace ui
