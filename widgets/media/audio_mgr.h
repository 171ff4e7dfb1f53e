// AudioMgr: the game's sound. One looping music source and five effect sources taken in turn
// (the first effect after start-up plays on source 1, then 2, 3, 4, 0, 1, ...). Clips are asset
// paths under the audio folder ("Assets/Arts/audio"), loaded asynchronously through the asset
// manager; effect clips stay in a use-counted cache that is trimmed, before each new entry, while
// it holds more than MaxPool clips: every clip of the smallest use count present goes at once.
// Music clips are not cached. Volumes and the switch live here only; the persisted audio
// settings belong to Util and reach the manager as the value of ChangeAudioVolume.
//
// A trim keeps the cached clips that an effect source is still playing (it goes on to the next
// use count while the cache is still too big), so a release never cuts off a sound being heard.
//
// Main thread only. A component singleton owned by the engine; the child objects
// "SoundAudioSource" and "MusicAudioSource" go with its object and hold the clips' asset
// references. Whether the voice chat is in a channel comes through the seam inVoiceRoom.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>

#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/media_clip.h"
#include "engine/seam.h"
#include "foundation/component_singleton.h"

namespace widgets {

class AudioMgr : public foundation::ComponentSingleton<AudioMgr> {
 public:
  static constexpr int SoundAsArrayLen = 5;
  static constexpr int MaxPool = 100;

  // AgoraManager.InRoom: the voice and video chat has joined a channel (empty: not in one).
  static inline engine::Seam<std::function<bool()>> inVoiceRoom{"AudioMgr.inVoiceRoom"};

  struct AudioClipRef {
    AudioClipRef(int t, engine::AudioClip* c, engine::GameObject* o) : times(t), clip(c), obj(o) {}
    int times;
    engine::Handle<engine::AudioClip> clip;
    engine::Handle<engine::GameObject> obj;
  };

  float soundVolume = 0.4f;
  float musicVolume = 1.0f;

  // Loads the clip and plays it looping on the music source; the clip already playing there is
  // left playing from where it is.
  void CreateMusic(const std::string& inName);
  void StopMusic();
  // Plays an effect once, from the cache or after loading it; nothing while the switch is off.
  void CreateSound(const std::string& inName);
  // Stops every effect source that holds a clip (the clips stay assigned).
  void StopAudio();
  // Stops the effect sources whose clip's own name is `name`.
  void StopAudio(const std::string& name);
  // Clamps to 0..1, sets both volumes (the music at once), pauses all audio at 0 and resumes it
  // otherwise; the switch becomes (value != 0) and 0 also stops the effects.
  void ChangeAudioVolume(float volume);
  bool SoundSwitch() const { return soundSwitch; }
  void set_SoundSwitch(bool on);
  // Starts the clip on the next effect source.
  void PlaySound(engine::AudioClip* clip);
  // Loads "Assets/Arts/audio/" + name as an audio clip, the reference held by `obj`; `fun` gets
  // the clip, or null when it did not load.
  void LoadAudioClipAsync(const std::string& mAudioName, engine::GameObject* obj,
                          std::function<void(engine::AudioClip*)> fun);
  // Trims the effect cache.
  void UnloadClip();

  // Inspection for tests and tools.
  const std::map<std::string, AudioClipRef>& audioPools() const { return m_audioPools; }
  engine::AudioSource* soundSource(int index) const {
    return index >= 0 && index < SoundAsArrayLen ? soundAsArray[index].get() : nullptr;
  }
  engine::AudioSource* musicSource() const { return musicAudioSource.get(); }
  int soundIndex() const { return soundAsIndex; }
  engine::GameObject* soundObject() const { return soundGameObj.get(); }
  engine::GameObject* musicObject() const { return musicGameObj.get(); }

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  bool IsPlayingOnAnEffectSource(const engine::AudioClip* clip) const;

  bool soundSwitch = true;
  std::array<engine::Handle<engine::AudioSource>, SoundAsArrayLen> soundAsArray;
  int soundAsIndex = 0;
  engine::Handle<engine::AudioSource> musicAudioSource;
  engine::Handle<engine::GameObject> soundGameObj;
  engine::Handle<engine::GameObject> musicGameObj;
  std::map<std::string, AudioClipRef> m_audioPools;
};

}  // namespace widgets
