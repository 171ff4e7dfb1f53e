// AudioSource and AudioListener: the engine's sound output as the stand-in keeps it. A source
// plays its clip over the stepped clock (unscaled frame time): it has a play position in
// seconds, a loop flag, a volume and its own pause; the global listener pause holds every source
// where it is. Nothing leaves the machine: each start of a clip is written to the engine log
// ("AudioSource <object>: plays <clip> ...") and kept in the source's record of what it was
// asked.
//
// Main thread only. Components of their game objects; a source borrows its clip through a checked
// handle (a destroyed clip reads as none and stops the source).
#pragma once

#include <string>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/media_clip.h"

namespace engine {

// The global listener. Its pause holds every source (their positions stay) until it is lifted.
class AudioListener final : public Behaviour {
 public:
  static bool pause() { return s_pause; }
  static void set_pause(bool paused) { s_pause = paused; }
  static void ResetForTesting() { s_pause = false; }

 private:
  static inline bool s_pause = false;
};

class AudioSource final : public Behaviour {
 public:
  float volume = 1;
  bool loop = false;
  bool playOnAwake = true;

  AudioSource() { SetUpdateIdle(true); }

  AudioClip* clip() const { return m_clip.get(); }
  // A new clip stops the source and rewinds it.
  void set_clip(AudioClip* clip);

  // Starts the clip from its beginning (also when it was playing or paused); nothing without a
  // clip.
  void Play();
  // Stops and rewinds.
  void Stop();
  // Holds the position; UnPause goes on from there.
  void Pause();
  void UnPause();

  // True from Play until Stop or the end of a clip that does not loop; a pause (its own or the
  // listener's) does not end it.
  bool isPlaying() const { return m_playing; }
  bool isPaused() const { return m_paused; }
  // The play position in seconds.
  float time() const { return m_time; }
  void set_time(float seconds);

  // What the source was asked, in order: "Play <clip>", "Stop", "Pause", "UnPause".
  const std::vector<std::string>& calls() const { return m_calls; }

  void Awake() override;
  // Advances the position by the unscaled frame time unless paused; at the clip's end a looping
  // source starts over, another one stops.
  void Update() override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  // Sets the play state; Update only has work while playing and not paused.
  void SetState(bool playing, bool paused);

  Handle<AudioClip> m_clip;
  bool m_playing = false;
  bool m_paused = false;
  float m_time = 0;
  std::vector<std::string> m_calls;
};

}  // namespace engine
