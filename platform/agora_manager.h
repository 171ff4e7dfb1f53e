// AgoraManager: voice and video chat at the table over the real-time voice and video SDK
// (phone/rtc_engine.h). It creates and configures the SDK's engine (InitAgora), joins and leaves
// one channel, mutes streams, forwards the SDK's events to named Lua functions of the table's
// controller, rejoins the recorded channel after an error, and captures a still of the local
// camera preview as Base64 JPEG text for Lua. UserEventHandler is the SDK's event handler.
//
// Threads: the SDK raises its events on a thread of its own. UserEventHandler does nothing there
// but post each event to the engine's task queue (engine/task_queue.h), so every handler of the
// manager, and every Lua call, runs on the main thread at the posted-task step of a frame. The
// state the join, the error handler and the release change (currentState, LastError, InRoom)
// sits under `_lock`. Every other method is main thread only.
//
// Settings (device profile): "Agora" → "AppId" (the service's application id, 32 lower-case
// hexadecimal digits; without it the SDK refuses to initialise) and "ChannelToken" (the token
// channels are joined with; empty when absent, as for a project without tokens).
//
// Owned by the engine (see foundation/component_singleton.h); the manager owns the SDK's engine
// and the handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client_event.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/task_queue.h"
#include "engine/texture.h"
#include "engine/thread_annotations.h"
#include "foundation/component_singleton.h"
#include "phone/rtc_engine.h"

namespace platform {

class AgoraManager;

class UserEventHandler : public phone::IRtcEngineEventHandler {
 public:
  // Main thread (takes the engine's task queue and a handle to the manager).
  explicit UserEventHandler(AgoraManager* manager);

  // The SDK's thread: each posts the event to the main thread.
  void OnJoinChannelSuccess(const std::string& channel, std::uint32_t uid, int elapsed) override;
  void OnLeaveChannel() override;
  void OnUserJoined(std::uint32_t uid, int elapsed) override;
  void OnUserOffline(std::uint32_t uid, int reason) override;
  void OnRemoteVideoStateChanged(std::uint32_t uid, phone::RemoteVideoState state, int reason,
                                 int elapsed) override;
  void OnUserMuteAudio(std::uint32_t uid, bool muted) override;
  void OnError(int error, const std::string& message) override;

 private:
  void Post(std::function<void(AgoraManager&)> call);

  engine::Handle<AgoraManager> _agoraManagerNew;
  std::shared_ptr<engine::TaskQueue> m_tasks;
};

class AgoraManager : public foundation::ComponentSingleton<AgoraManager> {
 public:
  static constexpr int VideoEncodeWidth = 320;
  static constexpr int VideoEncodeHeight = 240;
  static constexpr int CaptureMaxDimension = 4096;
  static constexpr std::int64_t CaptureMaxPixels = 16777216;
  // The states of currentState.
  static constexpr int kIdle = 0, kJoining = 1, kJoined = 2, kLeaving = 3;

  using CaptureCallback = std::function<void(const std::string& jpegBase64)>;

  // Stops the SDK's engine (and its event thread) before the handler it calls goes.
  ~AgoraManager() override;

  void InitAgora();
  bool HasPermissions() const;
  // Starts the join routine.
  void Join(const std::string& channel, int uid);
  void Leave();
  int MuteLocalAudioStream(int uid, bool mute);
  int MuteRemoteAudioStream(int uid, bool mute);
  int MuteRemoteVideoStream(int uid, bool mute);
  // Client events 10001 and 10002: the first parameter is the user id.
  void ShowVideo(app::ClientEvent& e);
  void HideVideo(app::ClientEvent& e);
  void SetLocalVideoCaptureTarget(engine::GameObject* host);
  void ClearLocalVideoCaptureTarget(engine::GameObject* host);
  // Starts the capture routine; `callback` gets the Base64 JPEG text, or "" when nothing was
  // captured.
  void CaptureLocalFrame(CaptureCallback callback);
  // Called by the scripts.
  void OnUserMuteVideoHandler(std::uint32_t uid, bool muted);

  // The SDK's events, on the main thread (UserEventHandler posts them here).
  void OnJoinChannelSuccess();
  void OnLeaveChannel();
  void OnUserJoined(std::uint32_t uid);
  void OnUserOffline(std::uint32_t uid);
  void OnRemoteVideoStateChanged(std::uint32_t uid, phone::RemoteVideoState state);
  void OnUserMutedAudio(std::uint32_t uid, bool muted);
  void OnError(int error) HOST_EXCLUDES(_lock);

  bool InRoom() const HOST_EXCLUDES(_lock);
  void SetInRoom(bool value) HOST_EXCLUDES(_lock);
  int currentState() const HOST_EXCLUDES(_lock);
  int LastError() const HOST_EXCLUDES(_lock);

  std::vector<std::string> permissionList;
  // From the settings ("Agora" → "AppId").
  std::string appId;
  std::unique_ptr<phone::RtcEngine> RtcEngine;
  std::string currentChannel;
  std::int32_t currentUid = 0;
  std::int32_t _state = 1;
  // From the settings ("Agora" → "ChannelToken"); never logged.
  static inline std::string _channelToken;

 protected:
  void OnInit() override {}
  void OnRelease() override HOST_EXCLUDES(_lock);

 private:
  engine::Routine JoinRoutine(std::string channel, int uid) HOST_EXCLUDES(_lock);
  engine::Routine CaptureRoutine(CaptureCallback callback);
  std::string CaptureNow();
  void DisposeEngine();

  mutable engine::Mutex _lock;
  std::int32_t m_currentState HOST_GUARDED_BY(_lock) = kIdle;
  std::int32_t m_lastError HOST_GUARDED_BY(_lock) = 0;
  bool m_inRoom HOST_GUARDED_BY(_lock) = false;
  std::unique_ptr<UserEventHandler> m_handler;
  engine::Handle<engine::GameObject> _localVideoCaptureHost;
  std::unique_ptr<engine::Texture2D> _captureReadPixelsTex;
  int _captureReadPixelsW = 0;
  int _captureReadPixelsH = 0;
};

}  // namespace platform
