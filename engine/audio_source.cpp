#include "engine/audio_source.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {

void AudioSource::SetState(bool playing, bool paused) {
  m_playing = playing;
  m_paused = paused;
  SetUpdateIdle(!playing || paused);
}

void AudioSource::set_clip(AudioClip* clip) {
  if (clip == m_clip.get()) return;
  m_clip = clip;
  SetState(false, false);
  m_time = 0;
}

void AudioSource::Play() {
  AudioClip* c = m_clip.get();
  if (c == nullptr) return;
  SetState(true, false);
  m_time = 0;
  c->Play();
  m_calls.push_back("Play " + c->name());
  Debug::Log("AudioSource " + gameObject()->name() + ": plays " + c->name() +
             (loop ? " (loop" : " (once") + ", volume " + std::to_string(volume) + ")");
}

void AudioSource::Stop() {
  SetState(false, false);
  m_time = 0;
  m_calls.emplace_back("Stop");
}

void AudioSource::Pause() {
  SetState(m_playing, true);
  m_calls.emplace_back("Pause");
}

void AudioSource::UnPause() {
  SetState(m_playing, false);
  m_calls.emplace_back("UnPause");
}

void AudioSource::set_time(float seconds) {
  const AudioClip* c = m_clip.get();
  const float length = c ? c->length() : 0;
  m_time = seconds < 0 ? 0 : (seconds > length ? length : seconds);
}

void AudioSource::Awake() {
  if (playOnAwake && m_clip) Play();
}

void AudioSource::Update() {
  if (!m_playing || m_paused || AudioListener::pause()) return;
  const AudioClip* c = m_clip.get();
  if (c == nullptr) {
    SetState(false, m_paused);
    m_time = 0;
    return;
  }
  const float length = c->length();
  m_time += static_cast<float>(Time::unscaledDeltaTime());
  if (m_time < length) return;
  if (loop && length > 0) {
    m_time = std::fmod(m_time, length);
  } else {
    SetState(false, m_paused);
    m_time = 0;
  }
}

void AudioSource::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& from = static_cast<const AudioSource&>(source);
  volume = from.volume;
  loop = from.loop;
  playOnAwake = from.playOnAwake;
  m_clip = from.m_clip;
}

}  // namespace engine
