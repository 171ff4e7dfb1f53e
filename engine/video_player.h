// VideoPlayer and VideoDisplay: the engine's video playback as the stand-in keeps it. A player
// opens a media (an absolute path or URL, or a path relative to the packaged streaming-assets
// folder), then reports its events over the stepped clock: ready to play in the first frame after
// the open (started too when it plays at once), the first frame one frame after the start, and
// the end when the play position reaches the media's length (a looping player starts over).
// A local file that does not exist reports an error in the frame after the open. A local file's
// length is its bytes at 16000 a second; a URL is taken as kUrlLengthMs long. Nothing is decoded
// or shown: the display only records which player it shows.
//
// Main thread only. Components of their game objects; the display borrows its player through a
// checked handle.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/handle.h"

namespace engine {

class VideoPlayer final : public Behaviour {
 public:
  enum class EventType {
    ReadyToPlay = 0,
    Started = 1,
    FirstFrameReady = 2,
    FinishedPlaying = 3,
    Closing = 4,
    Error = 5,
  };
  enum class FileLocation {
    AbsolutePathOrURL = 0,
    RelativeToProjectFolder = 1,
    RelativeToStreamingAssetsFolder = 2,
    RelativeToDataFolder = 3,
    RelativeToPersistentDataFolder = 4,
  };
  enum class StereoPacking { None = 0, TopBottom = 1, LeftRight = 2 };

  static constexpr double kBytesPerSecond = 16000;
  static constexpr double kUrlLengthMs = 10000;

  // (player, event, error code): every event of the player.
  Event<VideoPlayer*, EventType, int> Events;

  bool loop = false;
  // Opens the media set in the editor when the component starts (this stand-in has no such
  // media: the flag is only kept).
  bool autoOpen = true;
  StereoPacking fallbackStereoPacking = StereoPacking::None;

  // Opens the media; false (and nothing opened) for an empty path or an unknown location code.
  bool OpenMedia(FileLocation location, const std::string& path, bool autoPlay = true);
  void CloseMedia();
  // Plays the open media (at once when it is ready, else as soon as it is).
  void Play();
  void Pause();
  void Stop();
  // Back to the start; with `pause` it holds there, else it plays.
  void Rewind(bool pause);
  // The position in milliseconds, clamped to the media.
  void SeekFast(float timeMs);

  bool isOpen() const { return m_state != State::Closed; }
  bool isPlaying() const { return m_playing; }
  double currentTimeMs() const { return m_timeMs; }
  double durationMs() const { return m_durationMs; }
  // The opened media: the resolved path or URL, and the location and path as given.
  const std::string& mediaPath() const { return m_mediaPath; }
  FileLocation location() const { return m_location; }
  const std::string& requestedPath() const { return m_requestedPath; }
  // What the player was asked, in order ("Open <path>", "Play", "Pause", "Stop", "Rewind",
  // "Seek <ms>", "Close").
  const std::vector<std::string>& calls() const { return m_calls; }

  void Update() override;

 private:
  enum class State { Closed, Opening, Ready, Failed };
  void Raise(EventType type, int error = 0) { Events.Invoke(this, type, error); }

  State m_state = State::Closed;
  bool m_playing = false;
  bool m_wantPlay = false;
  bool m_firstFrameDue = false;
  bool m_firstFrameShown = false;
  double m_timeMs = 0;
  double m_durationMs = 0;
  FileLocation m_location = FileLocation::AbsolutePathOrURL;
  std::string m_requestedPath;
  std::string m_mediaPath;
  std::vector<std::string> m_calls;
};

// The UI display of a player's picture.
class VideoDisplay final : public Behaviour {
 public:
  VideoPlayer* CurrentMediaPlayer() const { return m_player.get(); }
  void set_CurrentMediaPlayer(VideoPlayer* player) { m_player = player; }

 private:
  Handle<VideoPlayer> m_player;
};

}  // namespace engine
