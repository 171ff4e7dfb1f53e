// RtcEngine: the stand-in for the phone's real-time voice and video SDK. It records every call
// (Calls()), answers with scripted results (Script()), and raises its events on a thread of its
// own, as the real SDK does: a handler installed with InitEventHandler is called on that thread,
// never on the caller's. A successful JoinChannel raises "joined channel"; LeaveChannel while in
// (or joining) a channel raises "left channel"; tests raise the other events with Raise...().
// WaitForEvents() blocks until every event raised so far has been handled, so a test can wait for
// the SDK's thread without sleeping.
//
// Also here: the SDK's video surface component (VideoSurface, VideoSurfaceType), which the
// scripts add to the objects that show a user's video.
//
// Threads: the engine's methods and Script from the main thread; Raise..., WaitForEvents and Calls
// from any thread. Ownership: Create hands the engine to its caller; Dispose (or destruction)
// stops its event thread after the events already raised have been handled. The handler is
// borrowed and must outlive the engine or be replaced first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/component.h"
#include "engine/thread_annotations.h"

namespace phone {

// The SDK's result codes (0 is success).
enum RtcError : int {
  kRtcOk = 0,
  kRtcErrFailed = 1,
  kRtcErrInvalidArgument = 2,
  kRtcErrNotInitialized = 7,
  kRtcErrJoinChannelRejected = 17,
  kRtcErrInvalidAppId = 101,
};

enum class ChannelProfile : int { Communication = 0, LiveBroadcasting = 1 };
enum class ClientRole : int { Broadcaster = 1, Audience = 2 };
enum class AudioProfile : int { Default = 0 };
enum class AudioScenario : int { Default = 0, GameStreaming = 3 };
// The remote video states the SDK reports.
enum class RemoteVideoState : int {
  Stopped = 0,
  Starting = 1,
  Decoding = 2,
  Frozen = 3,
  Failed = 4
};

struct RtcEngineContext {
  std::string appId;
  ChannelProfile channelProfile = ChannelProfile::LiveBroadcasting;
  AudioScenario audioScenario = AudioScenario::Default;
  // -1: every area.
  int areaCode = -1;
};

struct VideoEncoderConfiguration {
  int width = 640;
  int height = 360;
  int frameRate = 15;
  // kbit/s.
  int bitrate = 0;
};

// The engine's events. Every method is called on the SDK's event thread; the defaults ignore it.
class IRtcEngineEventHandler {
 public:
  virtual ~IRtcEngineEventHandler() = default;
  virtual void OnJoinChannelSuccess(const std::string& channel, std::uint32_t uid, int elapsed) {}
  virtual void OnRejoinChannelSuccess(const std::string& channel, std::uint32_t uid, int elapsed) {}
  virtual void OnLeaveChannel() {}
  virtual void OnUserJoined(std::uint32_t uid, int elapsed) {}
  virtual void OnUserOffline(std::uint32_t uid, int reason) {}
  virtual void OnRemoteVideoStateChanged(std::uint32_t uid, RemoteVideoState state, int reason,
                                         int elapsed) {}
  virtual void OnUserMuteAudio(std::uint32_t uid, bool muted) {}
  virtual void OnError(int error, const std::string& message) {}
  virtual void OnClientRoleChanged(ClientRole oldRole, ClientRole newRole) {}
  virtual void OnTokenPrivilegeWillExpire(const std::string& token) {}
  virtual void OnConnectionStateChanged(int state, int reason) {}
  virtual void OnConnectionLost() {}
  virtual void OnAudioVolumeIndication(int totalVolume) {}
};

class RtcEngine {
 public:
  // What the SDK answers; tests change it through Script().
  struct Scripted {
    bool createFails = false;
    // Initialize's result; an application id that is not 32 lower-case hexadecimal digits is
    // refused with kRtcErrInvalidAppId whatever this says.
    int initializeResult = kRtcOk;
    int joinResult = kRtcOk;
    // Whether a successful join raises "joined channel".
    bool raiseJoinSuccess = true;
  };

  // Null when the script says creation fails.
  static std::unique_ptr<RtcEngine> Create();
  ~RtcEngine();
  RtcEngine(const RtcEngine&) = delete;
  RtcEngine& operator=(const RtcEngine&) = delete;

  int Initialize(const RtcEngineContext& context);
  void InitEventHandler(IRtcEngineEventHandler* handler) HOST_EXCLUDES(m_mutex);
  int SetVideoEncoderConfiguration(const VideoEncoderConfiguration& config);
  int SetChannelProfile(ChannelProfile profile);
  int SetClientRole(ClientRole role);
  int EnableAudio();
  int DisableAudio();
  int EnableVideo();
  int DisableVideo();
  int SetAudioProfile(AudioProfile profile, AudioScenario scenario);
  int SetAudioScenario(AudioScenario scenario);
  int SetParameters(const std::string& parameters);
  int StartPreview();
  int StopPreview();
  int JoinChannel(const std::string& token, const std::string& channel, const std::string& info,
                  std::uint32_t uid) HOST_EXCLUDES(m_mutex);
  int LeaveChannel() HOST_EXCLUDES(m_mutex);
  int MuteLocalAudioStream(bool mute);
  int MuteRemoteAudioStream(std::uint32_t uid, bool mute);
  int MuteLocalVideoStream(bool mute);
  int MuteRemoteVideoStream(std::uint32_t uid, bool mute);
  // Stops the event thread (after the events raised so far); later calls answer
  // kRtcErrNotInitialized.
  void Dispose() HOST_EXCLUDES(m_mutex);

  // ---- for tests: any thread ----
  void RaiseUserJoined(std::uint32_t uid) HOST_EXCLUDES(m_mutex);
  void RaiseUserOffline(std::uint32_t uid) HOST_EXCLUDES(m_mutex);
  void RaiseRemoteVideoStateChanged(std::uint32_t uid, RemoteVideoState state)
      HOST_EXCLUDES(m_mutex);
  void RaiseUserMuteAudio(std::uint32_t uid, bool muted) HOST_EXCLUDES(m_mutex);
  void RaiseError(int error) HOST_EXCLUDES(m_mutex);
  void RaiseConnectionLost() HOST_EXCLUDES(m_mutex);
  // Blocks until every event raised before the call has been handled.
  void WaitForEvents() HOST_EXCLUDES(m_mutex);

  // The calls made to every engine since Reset, in order ("JoinChannel(token, channel, info,
  // 7)", ...).
  static std::vector<std::string> Calls();
  static Scripted& Script();
  // Forgets the calls and restores the script. Engines still alive keep running.
  static void Reset();

 private:
  RtcEngine();
  int Record(std::string call);
  void Raise(std::function<void(IRtcEngineEventHandler&)> event) HOST_EXCLUDES(m_mutex);
  void Run() HOST_EXCLUDES(m_mutex);

  bool m_initialized = false;
  bool m_disposed = false;
  mutable engine::Mutex m_mutex;
  std::condition_variable_any m_wake;
  std::condition_variable_any m_idle;
  IRtcEngineEventHandler* m_handler HOST_GUARDED_BY(m_mutex) = nullptr;
  std::deque<std::function<void(IRtcEngineEventHandler&)>> m_events HOST_GUARDED_BY(m_mutex);
  bool m_busy HOST_GUARDED_BY(m_mutex) = false;
  bool m_stop HOST_GUARDED_BY(m_mutex) = false;
  // Joining or in a channel.
  bool m_inChannel HOST_GUARDED_BY(m_mutex) = false;
  std::thread m_thread;
};

// How a video surface draws: on a mesh renderer or on a UI raw image.
enum class VideoSurfaceType : int { Renderer = 0, RawImage = 1 };

// The component that shows one user's video (uid 0: the local camera). Main thread only.
class VideoSurface : public engine::MonoBehaviour {
 public:
  void SetForUser(std::uint32_t uid) { m_uid = uid; }
  void SetVideoSurfaceType(VideoSurfaceType type) { m_type = type; }
  void SetEnable(bool enable) { m_enabled = enable; }
  std::uint32_t uid() const { return m_uid; }
  VideoSurfaceType videoSurfaceType() const { return m_type; }
  bool isEnabled() const { return m_enabled; }

 private:
  std::uint32_t m_uid = 0;
  VideoSurfaceType m_type = VideoSurfaceType::Renderer;
  bool m_enabled = true;
};

}  // namespace phone
