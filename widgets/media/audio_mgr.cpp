#include "widgets/media/audio_mgr.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace widgets {

void AudioMgr::OnInit() {
  m_audioPools.clear();
  gameObject()->AddComponent<engine::AudioListener>();
  engine::GameObject* sound = engine::GameObject::Create("SoundAudioSource", transform());
  soundGameObj = sound;
  for (int i = 0; i < SoundAsArrayLen; ++i) {
    auto* source = sound->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
    soundAsArray[i] = source;
  }
  engine::GameObject* music = engine::GameObject::Create("MusicAudioSource", transform());
  musicGameObj = music;
  auto* source = music->AddComponent<engine::AudioSource>();
  source->volume = musicVolume;
  source->playOnAwake = false;
  source->loop = true;
  musicAudioSource = source;
}

void AudioMgr::OnRelease() {
  m_audioPools.clear();
  for (auto& source : soundAsArray) source = nullptr;
}

void AudioMgr::LoadAudioClipAsync(const std::string& mAudioName, engine::GameObject* obj,
                                  std::function<void(engine::AudioClip*)> fun) {
  const std::string path = app::ResourcesSetting::AudioFolder + "/" + mAudioName;
  assets::AssetManager* assets =
      assets::AssetManager::IsReleased() ? nullptr : assets::AssetManager::Instance();
  if (assets == nullptr) return;
  assets->LoadAssetAsync<engine::AudioClip>(
      path, obj,
      [path, fun = std::move(fun)](assets::AssetLoadRequest* req) {
        if (req->path() != path) return;
        if (fun) fun(dynamic_cast<engine::AudioClip*>(req->asset()));
      },
      100);
}

void AudioMgr::CreateMusic(const std::string& inName) {
  engine::Handle<AudioMgr> self(this);
  LoadAudioClipAsync(inName, musicGameObj.get(), [self, inName](engine::AudioClip* clip) {
    AudioMgr* me = self.get();
    if (me == nullptr) return;
    if (clip == nullptr) {
      engine::Debug::LogWarning("The music file named " + inName + " not found!");
      return;
    }
    engine::AudioSource* source = me->musicAudioSource.get();
    if (source == nullptr) return;
    if (source->clip() == clip && source->isPlaying()) return;
    source->Stop();
    source->set_clip(clip);
    source->volume = me->musicVolume;
    source->Play();
  });
}

void AudioMgr::StopMusic() {
  if (engine::AudioSource* source = musicAudioSource.get()) {
    source->Stop();
    source->set_clip(nullptr);
  }
}

void AudioMgr::CreateSound(const std::string& inName) {
  if (!soundSwitch) return;
  if (auto it = m_audioPools.find(inName); it != m_audioPools.end()) {
    ++it->second.times;
    PlaySound(it->second.clip.get());
    return;
  }
  engine::Handle<AudioMgr> self(this);
  LoadAudioClipAsync(inName, soundGameObj.get(), [self, inName](engine::AudioClip* clip) {
    AudioMgr* me = self.get();
    if (me == nullptr) return;
    if (!me->m_audioPools.contains(inName)) {
      me->UnloadClip();
      me->m_audioPools.emplace(inName, AudioClipRef(1, clip, me->soundGameObj.get()));
    }
    me->PlaySound(clip);
  });
}

void AudioMgr::PlaySound(engine::AudioClip* clip) {
  if (clip == nullptr) {
    engine::Debug::LogWarning("The clip file was not found!");
    return;
  }
  soundAsIndex = (soundAsIndex + 1) % SoundAsArrayLen;
  engine::AudioSource* source = soundAsArray[soundAsIndex].get();
  if (source == nullptr) return;
  source->set_clip(clip);
  source->volume = soundVolume;
  if (inVoiceRoom && inVoiceRoom()) source->volume = soundVolume + 0.2f;
  source->Play();
}

void AudioMgr::StopAudio() {
  for (auto& handle : soundAsArray) {
    engine::AudioSource* source = handle.get();
    if (source != nullptr && source->clip() != nullptr) source->Stop();
  }
}

void AudioMgr::StopAudio(const std::string& name) {
  for (auto& handle : soundAsArray) {
    engine::AudioSource* source = handle.get();
    if (source != nullptr && source->clip() != nullptr && source->clip()->name() == name)
      source->Stop();
  }
}

void AudioMgr::ChangeAudioVolume(float volume) {
  if (volume <= 0) {
    volume = 0;
  } else if (volume > 1) {
    volume = 1;
  }
  soundVolume = volume;
  musicVolume = volume;
  if (engine::AudioSource* music = musicAudioSource.get()) music->volume = volume;
  engine::AudioListener::set_pause(volume == 0);
  soundSwitch = volume != 0;
  if (volume == 0) StopAudio();
}

void AudioMgr::set_SoundSwitch(bool on) {
  soundSwitch = on;
  if (!on) StopAudio();
}

bool AudioMgr::IsPlayingOnAnEffectSource(const engine::AudioClip* clip) const {
  if (clip == nullptr) return false;
  for (const auto& handle : soundAsArray) {
    const engine::AudioSource* source = handle.get();
    if (source != nullptr && source->clip() == clip && source->isPlaying()) return true;
  }
  return false;
}

void AudioMgr::UnloadClip() {
  assets::AssetManager* assets =
      assets::AssetManager::IsReleased() ? nullptr : assets::AssetManager::Instance();
  int maxTimes = 0;
  for (const auto& [name, ref] : m_audioPools) maxTimes = std::max(maxTimes, ref.times);
  for (int i = 1; static_cast<int>(m_audioPools.size()) > MaxPool && i <= maxTimes; ++i) {
    std::vector<std::string> names;
    for (const auto& [name, ref] : m_audioPools) {
      if (ref.times == i && !IsPlayingOnAnEffectSource(ref.clip.get())) names.push_back(name);
    }
    for (const std::string& name : names) {
      auto it = m_audioPools.find(name);
      if (assets != nullptr && it->second.clip)
        assets->RemoveAssetRef(it->second.obj.get(), it->second.clip.get());
      m_audioPools.erase(it);
    }
  }
}

}  // namespace widgets
