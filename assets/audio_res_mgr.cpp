#include "assets/audio_res_mgr.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "assets/asset_manager.h"
#include "engine/handle.h"
#include "engine/media_clip.h"

namespace assets {

namespace {
constexpr const char* kAudioFolder = "Assets/Arts/audio";
}  // namespace

void AudioResMgr::OnInit() { set_cacheMaxCount(mCacheMaxCount); }

void AudioResMgr::set_cacheMaxCount(int count) {
  mCacheMaxCount = count;
  mCacheCounter.set_maxCount(count);
}

bool AudioResMgr::IsUseless(const std::string& key) const {
  return std::find(mUselessList.begin(), mUselessList.end(), key) != mUselessList.end();
}

void AudioResMgr::LoadRes(const std::string& key, engine::GameObject* ins, AudioComplete fun) {
  if (key.empty()) {
    ActionLoadCompleteDel(fun, key, nullptr);
    return;
  }
  if (engine::AudioClip* clip = GetAudioClip(key)) {
    clip->set_name(std::to_string(mActiveCounter.GetTotalCount()));
    ActionLoadCompleteDel(fun, key, clip);
    return;
  }
  AssetManager* mgr = AssetManager::Instance();
  if (!mgr) return;
  engine::Handle<AudioResMgr> self(this);
  engine::Handle<engine::GameObject> owner(ins);
  mgr->LoadAssetAsync<engine::AudioClip>(
      std::string(kAudioFolder) + "/" + key, ins,
      [self, key, fun, owner](AssetLoadRequest* req) {
        AudioResMgr* me = self.get();
        auto* clip = dynamic_cast<engine::AudioClip*>(req->asset());
        if (me && clip) me->OnActorResComplete(clip, key, fun, owner.get());
      },
      AssetLoadRequest::Priority_Common);
}

engine::AudioClip* AudioResMgr::GetAudioClip(const std::string& key) {
  if (engine::AudioClip* idle = mCacheCounter.PopupValue(key)) return idle;
  auto it = mAudioMap.find(key);
  if (it == mAudioMap.end() || !it->second.get()) return nullptr;
  AssetManager* mgr = AssetManager::Instance();
  return mgr ? dynamic_cast<engine::AudioClip*>(mgr->Clone(it->second.get())) : nullptr;
}

void AudioResMgr::OnActorResComplete(engine::AudioClip* clip, const std::string& key,
                                     const AudioComplete& fun, engine::GameObject* ins) {
  auto* copy = dynamic_cast<engine::AudioClip*>(AssetManager::Instance()->Clone(clip, ins));
  if (!copy) return;
  copy->set_name("_t_" + key);
  if (!HasTemplete(key)) AddTemplete(key, copy);
  ActionLoadCompleteDel(fun, key, copy);
}

void AudioResMgr::AddTemplete(const std::string& key, engine::AudioClip* clip) {
  if (key.empty() || !clip || HasTemplete(key)) return;
  mAudioMap[key] = clip;
}

void AudioResMgr::ActionLoadCompleteDel(const AudioComplete& fun, const std::string& key,
                                        engine::AudioClip* clip) {
  if (!fun) return;
  try {
    fun(key, clip);  // the answer is not read: a clip handed out is in use
  } catch (const std::exception&) {
    // The game-side log gets the exception (it writes nothing); the clip is idle again.
    if (clip) mCacheCounter.AddValue(key, clip, true, true);
    return;
  }
  if (!clip) return;
  mActiveCounter.AddValue(key, clip, false, true);
  auto it = std::find(mUselessList.begin(), mUselessList.end(), key);
  if (it != mUselessList.end()) mUselessList.erase(it);
}

void AudioResMgr::AddCache(const std::string& key, engine::AudioClip* clip) {
  if (!clip) return;
  if (key.empty()) {
    engine::Object::Destroy(clip);
    return;
  }
  clip->set_name(key);
  mCacheCounter.AddValue(key, clip, true, true);
  mActiveCounter.RemoveValue(key, clip);
  if (mActiveCounter.GetTypeCount(key) == 0 && !IsUseless(key)) mUselessList.push_back(key);
}

void AudioResMgr::ClearUseless(const std::string& key) {
  auto it = std::find(mUselessList.begin(), mUselessList.end(), key);
  if (it == mUselessList.end()) return;
  DestoryCache(key);
  DestoryTemplete(key);
  mUselessList.erase(std::find(mUselessList.begin(), mUselessList.end(), key));
}

void AudioResMgr::ClearAllUseless() {
  std::vector<std::string> keys = mUselessList;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    DestoryCache(*it);
    DestoryTemplete(*it);
  }
  mUselessList.clear();
}

void AudioResMgr::DestoryCache(const std::string& key) {
  auto* list = mCacheCounter.GetList(key, false);
  if (!list) return;
  std::vector<engine::AudioClip*> idle(list->begin(), list->end());
  mCacheCounter.RemoveType(key);
  for (auto it = idle.rbegin(); it != idle.rend(); ++it)
    if (*it) engine::Object::DestroyImmediate(*it);
}

void AudioResMgr::DestoryTemplete(const std::string& key) {
  auto it = mAudioMap.find(key);
  if (it == mAudioMap.end()) return;
  engine::AudioClip* tmpl = it->second.get();
  mAudioMap.erase(it);
  if (tmpl) engine::Object::DestroyImmediate(tmpl);
}

}  // namespace assets
