// The video views of the Lua panels and the piggy-bank icon:
//   VideoCtrl   a general video view that the scripts load and control; it reports the player's
//               events to its callback as 1 ready, 2 started, 3 first frame, 4 finished.
//   RobotVideo  a video view over an absolute path or URL; it reports 3 started, 1 first frame and
//               2 finished (nothing when the video is merely ready).
//   PigVedio    the piggy-bank video: packaged clips "video/<name>.mp4" of the streaming assets;
//               its picture is shown from the first frame on.
//   PigIcon     the piggy-bank icon: on client event 100020 it asks the scripts for the pig state
//               ("PigCaster.GetPigState" with the server time in seconds) and shows that state.
// The playback is the engine's video player (engine/video_player.h); these components create,
// configure and drive it and translate its events. Script functions named here are skipped when
// they do not exist.
//
// Main thread only. Components of their game objects; players, displays and objects they refer to
// are checked handles. The Lua callbacks are registry references released with the component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "bridge/lua_ref.h"
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/ui/ui_components.h"
#include "engine/video_player.h"

namespace widgets {

// What the video views share: the player, its display, the Lua callback and the path.
class VideoView : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::VideoPlayer> mediaPlayer;
  engine::Handle<engine::VideoDisplay> displayUGUI;
  bridge::LuaFunction callback;
  std::string videoPath;

  void RegisterCallback(bridge::LuaFunction fn) { callback = std::move(fn); }
  void SetVideoPath(std::string path) { videoPath = std::move(path); }
  void Play();
  // Fast seek to the time in milliseconds.
  void Seek(float timeMs);
  // The player's current time in milliseconds; 0 without a player.
  double GetTimeMs() const;
  // Destroys the current player at once and creates a new one on videoPath.
  void ResetMediaPlayer();
  void OnVideoEvent(engine::VideoPlayer* player, engine::VideoPlayer::EventType type, int error);

  void OnDestroy() override { Unsubscribe(); }

 protected:
  virtual void CreateMediaPlayer() = 0;
  // The Lua code of a player event; 0 for none.
  virtual int CodeOf(engine::VideoPlayer::EventType type) const = 0;
  void Subscribe(engine::VideoPlayer* player);
  void Unsubscribe();

 private:
  engine::Handle<engine::VideoPlayer> m_subscribed;
  int m_subscription = -1;
};

class VideoCtrl : public VideoView {
 public:
  // Sets the loop flag, then opens the media (location code as the scripts give it) and answers
  // what the player answers; false without a player.
  bool LoadVideo(int location, const std::string& path, bool loop, bool autoPlay);
  void RePlay(bool pause);
  void Stop();

  void Awake() override;

 protected:
  void CreateMediaPlayer() override;
  int CodeOf(engine::VideoPlayer::EventType type) const override;
};

class RobotVideo : public VideoView {
 public:
  float timeMs = 0;  // kept for the scripts

  // Shows this player in the first video display of `target` or its descendants.
  void AddDisplayUgui(engine::GameObject* target);

  void Start() override;

 protected:
  void CreateMediaPlayer() override;
  int CodeOf(engine::VideoPlayer::EventType type) const override;
};

class PigVedio : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::VideoPlayer> m_PlayingPlayer;
  engine::Handle<engine::RawImage> rawImage;

  void Play(const std::string& name, bool loop) { PlayIn(name, loop, true); }
  // Opens "video/" + name + ".mp4" of the streaming assets, the loop flag set first.
  void PlayIn(const std::string& name, bool loop, bool autoPlay);
  // Calls the scripts' "p_PigCtrl.ShowReward".
  void PlayEnd();
  void OnVideoEvent(engine::VideoPlayer* player, engine::VideoPlayer::EventType type, int error);

  void Awake() override { Subscribe(); }
  void OnDestroy() override;

 private:
  // Listens to m_PlayingPlayer (once; again when the panel set another player).
  void Subscribe();
  engine::Handle<engine::VideoPlayer> m_subscribed;
  int m_subscription = -1;
};

class PigIcon : public engine::MonoBehaviour {
 public:
  static constexpr int kPigStateChanged = 100020;

  std::vector<engine::Handle<engine::GameObject>> pigStates;
  engine::Handle<engine::GameObject> saleObj;
  engine::Handle<engine::GameObject> tipObj;  // kept for the scripts
  engine::Handle<engine::Animator> effectAni;
  int curPigState = 0;

  // Reads the pig state from the scripts and shows it: states 3 and 4 show entry 1 with the sale
  // badge and "PigIcon_unlock_sale"; another state shows its own entry without the badge (state 1
  // also plays "PigIcon_unlock_makemoney"). An entry the list does not have is not shown.
  void UpdatePigState(app::ClientEvent& e);
  // Asks the scripts to show "p_PigRulePanel".
  void ClickGoto();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace widgets
