// LoadWebImageMgr: pictures by URL for the UI. One decoded texture per URL is kept in memory with
// a reference count; every downloaded picture is also stored as "<persistent data>/pics/" + the
// lower-case hex MD5 of the URL + ".png", so that later runs load it from there. Unreferenced
// textures are dropped by a sweep every 901 frames once more than maxCachedCount are held.
// A failed download is logged and forgets the callbacks that waited for it, so the next request
// for that URL tries again.
//
// Main thread only (loads are routines of the manager's object). Owned by the engine (see
// foundation/component_singleton.h); the textures it hands out stay the cache's: a caller hands
// them back with ReleaseImage and must not use them after that.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/texture.h"
#include "foundation/component_singleton.h"

namespace ui {

class LoadWebImageMgr : public foundation::ComponentSingleton<LoadWebImageMgr> {
 public:
  using LoadEnd = std::function<void(engine::Texture2D*)>;

  struct Texture2dCached {
    std::unique_ptr<engine::Texture2D> Tex2d;
    int referenceCount = 0;
    double expireTime = 0;
    bool IsExpire() const;
  };

  static constexpr int CheckExpireTime = 900;

  // At once with the cached texture (one reference more); otherwise the callback waits for the
  // URL's load (a callback with the same non-null key waits only once) and the first waiting
  // callback starts the load.
  void LoadImage(const std::string& url, LoadEnd loadEnd, const void* key = nullptr);
  // Every entry holding the texture releases one reference; at 0 the texture is destroyed.
  void ReleaseImage(const engine::Texture2D* tex);
  void ReleaseAll();
  // Downloads each URL without a cache file into its cache file, one after the other.
  void PreLoadImage(std::vector<std::string> urls);
  static void S_PreLoadImage(std::vector<std::string> urls);
  // Starts a load of a URL that is not cached (even when one runs already).
  void RreLoadImageToDic(const std::string& url);
  static void S_RreLoadImageToDic(const std::string& url);
  bool ExistsFile(const std::string& url) const;
  static bool S_ExistsFile(const std::string& url);
  void InitCachedCount();

  // "<persistent data>/pics" and the cache file of a URL.
  static std::string CacheFolder();
  static std::string CacheFileOf(const std::string& url);

  int maxCachedCount = 20;
  int checkExpireAdd = 0;

  // Inspection for tests and tools.
  const Texture2dCached* CachedOf(const std::string& url) const;
  std::size_t CachedCount() const { return imageCachedDic.size(); }
  bool IsLoading(const std::string& url) const { return loadFuncs.contains(url); }
  // The sweep as it runs every 901 frames.
  void Sweep();

  void LateUpdate() override;

 protected:
  void OnInit() override;
  void OnRelease() override {}

 private:
  struct Waiting {
    LoadEnd callback;
    const void* key;
  };
  engine::Routine LoadRoutine(std::string url);
  engine::Routine PreLoadRoutine(std::vector<std::string> urls);

  std::map<std::string, Texture2dCached> imageCachedDic;
  std::map<std::string, std::vector<Waiting>> loadFuncs;
  std::vector<std::string> removeCachedKeys;
};

}  // namespace ui
