// AudioResMgr: the audio resource manager. Hands out audio clips by key ("Assets/Arts/audio/
// <key>"): an idle clip of the key when there is one, else a copy of the key's template clip,
// else a load through the asset manager whose first result becomes the key's template. It counts
// the clips in use per key, keeps up to cacheMaxCount (2) idle clips per key, and lists the keys
// with no clip in use so that ClearUseless can destroy their idle clips and template at once.
// A clip handed out is counted whatever the callback answers; a callback that throws gives the
// clip back to the idle cache (the game-side log, which writes nothing, gets the exception).
// A failed load calls nothing back.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); clips in use
// belong to the caller until given back with AddCache; idle clips and templates are the
// manager's.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets/asset_ref.h"
#include "engine/handle.h"
#include "engine/media_clip.h"
#include "foundation/common_counter.h"
#include "foundation/component_singleton.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace assets {

class AudioResMgr : public foundation::ComponentSingleton<AudioResMgr> {
 public:
  using AudioComplete = std::function<bool(const std::string& key, engine::AudioClip* clip)>;

  void LoadRes(const std::string& key, engine::GameObject* ins, AudioComplete fun);
  void AddCache(const std::string& key, engine::AudioClip* clip);
  void ClearUseless(const std::string& key);
  void ClearAllUseless();

  int cacheMaxCount() const { return mCacheMaxCount; }
  void set_cacheMaxCount(int count);

  // Tests and diagnostics.
  int IdleCount(const std::string& key) const { return mCacheCounter.GetTypeCount(key); }
  int ActiveCount(const std::string& key) const { return mActiveCounter.GetTypeCount(key); }
  bool HasTemplete(const std::string& key) const {
    auto it = mAudioMap.find(key);
    return it != mAudioMap.end() && it->second.get() != nullptr;
  }
  const std::vector<std::string>& UselessList() const { return mUselessList; }

 protected:
  void OnInit() override;
  void OnRelease() override {}

 private:
  engine::AudioClip* GetAudioClip(const std::string& key);
  void AddTemplete(const std::string& key, engine::AudioClip* clip);
  void DestoryCache(const std::string& key);
  void DestoryTemplete(const std::string& key);
  void OnActorResComplete(engine::AudioClip* clip, const std::string& key, const AudioComplete& fun,
                          engine::GameObject* ins);
  void ActionLoadCompleteDel(const AudioComplete& fun, const std::string& key,
                             engine::AudioClip* clip);
  bool IsUseless(const std::string& key) const;

  // Handles: the first clip loaded for a key is both its template and handed out, so it may be
  // destroyed by its holder or by the idle cache; a destroyed template counts as none.
  std::map<std::string, engine::Handle<engine::AudioClip>> mAudioMap;
  foundation::CommonCounter<std::string, engine::AudioClip*> mActiveCounter;
  foundation::CommonCounter<std::string, engine::AudioClip*> mCacheCounter;
  std::vector<std::string> mUselessList;
  AssetRefList assetRefList;  // kept empty
  int mCacheMaxCount = 2;
};

}  // namespace assets
