#include "phone/rtc_engine.h"

#include <utility>

#include "engine/seam.h"

namespace phone {
namespace {

engine::Mutex g_recordMutex;
std::vector<std::string> g_calls HOST_GUARDED_BY(g_recordMutex);
// Main thread only (the engine's calls and the tests that script them).
RtcEngine::Scripted g_script;

bool IsAppId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string Flag(bool b) { return b ? "true" : "false"; }

const engine::ProcessReset kProcessReset{"phone.RtcEngine", engine::ResetLayer::StandIns,
                                         [] { RtcEngine::Reset(); }};

}  // namespace

std::unique_ptr<RtcEngine> RtcEngine::Create() {
  {
    engine::MutexLock lock(g_recordMutex);
    g_calls.push_back("Create()");
  }
  if (g_script.createFails) return nullptr;
  return std::unique_ptr<RtcEngine>(new RtcEngine());
}

RtcEngine::RtcEngine() : m_thread([this] { Run(); }) {}

RtcEngine::~RtcEngine() { Dispose(); }

int RtcEngine::Record(std::string call) {
  engine::MutexLock lock(g_recordMutex);
  g_calls.push_back(std::move(call));
  return m_disposed ? kRtcErrNotInitialized : kRtcOk;
}

int RtcEngine::Initialize(const RtcEngineContext& context) {
  if (int r = Record("Initialize(" + context.appId + ", " +
                     std::to_string(static_cast<int>(context.channelProfile)) + ", " +
                     std::to_string(static_cast<int>(context.audioScenario)) + ", " +
                     std::to_string(context.areaCode) + ")"))
    return r;
  if (!IsAppId(context.appId)) return kRtcErrInvalidAppId;
  const int result = g_script.initializeResult;
  m_initialized = result == kRtcOk;
  return result;
}

void RtcEngine::InitEventHandler(IRtcEngineEventHandler* handler) {
  Record("InitEventHandler()");
  engine::MutexLock lock(m_mutex);
  m_handler = handler;
}

int RtcEngine::SetVideoEncoderConfiguration(const VideoEncoderConfiguration& c) {
  return Record("SetVideoEncoderConfiguration(" + std::to_string(c.width) + "x" +
                std::to_string(c.height) + ", " + std::to_string(c.frameRate) + ", " +
                std::to_string(c.bitrate) + ")");
}
int RtcEngine::SetChannelProfile(ChannelProfile profile) {
  return Record("SetChannelProfile(" + std::to_string(static_cast<int>(profile)) + ")");
}
int RtcEngine::SetClientRole(ClientRole role) {
  return Record("SetClientRole(" + std::to_string(static_cast<int>(role)) + ")");
}
int RtcEngine::EnableAudio() { return Record("EnableAudio()"); }
int RtcEngine::DisableAudio() { return Record("DisableAudio()"); }
int RtcEngine::EnableVideo() { return Record("EnableVideo()"); }
int RtcEngine::DisableVideo() { return Record("DisableVideo()"); }
int RtcEngine::SetAudioProfile(AudioProfile profile, AudioScenario scenario) {
  return Record("SetAudioProfile(" + std::to_string(static_cast<int>(profile)) + ", " +
                std::to_string(static_cast<int>(scenario)) + ")");
}
int RtcEngine::SetAudioScenario(AudioScenario scenario) {
  return Record("SetAudioScenario(" + std::to_string(static_cast<int>(scenario)) + ")");
}
int RtcEngine::SetParameters(const std::string& parameters) {
  return Record("SetParameters(" + parameters + ")");
}
int RtcEngine::StartPreview() { return Record("StartPreview()"); }
int RtcEngine::StopPreview() { return Record("StopPreview()"); }

int RtcEngine::JoinChannel(const std::string& token, const std::string& channel,
                           const std::string& info, std::uint32_t uid) {
  if (int r = Record("JoinChannel(" + token + ", " + channel + ", " + info + ", " +
                     std::to_string(uid) + ")"))
    return r;
  if (!m_initialized) return kRtcErrNotInitialized;
  if (g_script.joinResult != kRtcOk) return g_script.joinResult;
  {
    engine::MutexLock lock(m_mutex);
    if (m_inChannel) return kRtcErrJoinChannelRejected;
    m_inChannel = true;
  }
  if (g_script.raiseJoinSuccess)
    Raise([channel, uid](IRtcEngineEventHandler& h) { h.OnJoinChannelSuccess(channel, uid, 0); });
  return kRtcOk;
}

int RtcEngine::LeaveChannel() {
  if (int r = Record("LeaveChannel()")) return r;
  bool was = false;
  {
    engine::MutexLock lock(m_mutex);
    was = m_inChannel;
    m_inChannel = false;
  }
  if (was) Raise([](IRtcEngineEventHandler& h) { h.OnLeaveChannel(); });
  return kRtcOk;
}

int RtcEngine::MuteLocalAudioStream(bool mute) {
  return Record("MuteLocalAudioStream(" + Flag(mute) + ")");
}
int RtcEngine::MuteRemoteAudioStream(std::uint32_t uid, bool mute) {
  return Record("MuteRemoteAudioStream(" + std::to_string(uid) + ", " + Flag(mute) + ")");
}
int RtcEngine::MuteLocalVideoStream(bool mute) {
  return Record("MuteLocalVideoStream(" + Flag(mute) + ")");
}
int RtcEngine::MuteRemoteVideoStream(std::uint32_t uid, bool mute) {
  return Record("MuteRemoteVideoStream(" + std::to_string(uid) + ", " + Flag(mute) + ")");
}

void RtcEngine::Dispose() {
  {
    engine::MutexLock lock(m_mutex);
    if (m_stop) return;
    m_stop = true;
  }
  {
    engine::MutexLock lock(g_recordMutex);
    g_calls.push_back("Dispose()");
  }
  m_disposed = true;
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void RtcEngine::Raise(std::function<void(IRtcEngineEventHandler&)> event) {
  {
    engine::MutexLock lock(m_mutex);
    if (m_stop) return;
    m_events.push_back(std::move(event));
  }
  m_wake.notify_one();
}

void RtcEngine::RaiseUserJoined(std::uint32_t uid) {
  Raise([uid](IRtcEngineEventHandler& h) { h.OnUserJoined(uid, 0); });
}
void RtcEngine::RaiseUserOffline(std::uint32_t uid) {
  Raise([uid](IRtcEngineEventHandler& h) { h.OnUserOffline(uid, 0); });
}
void RtcEngine::RaiseRemoteVideoStateChanged(std::uint32_t uid, RemoteVideoState state) {
  Raise([uid, state](IRtcEngineEventHandler& h) { h.OnRemoteVideoStateChanged(uid, state, 0, 0); });
}
void RtcEngine::RaiseUserMuteAudio(std::uint32_t uid, bool muted) {
  Raise([uid, muted](IRtcEngineEventHandler& h) { h.OnUserMuteAudio(uid, muted); });
}
void RtcEngine::RaiseError(int error) {
  Raise([error](IRtcEngineEventHandler& h) { h.OnError(error, "error " + std::to_string(error)); });
}
void RtcEngine::RaiseConnectionLost() {
  Raise([](IRtcEngineEventHandler& h) { h.OnConnectionLost(); });
}

void RtcEngine::WaitForEvents() {
  engine::MutexLock lock(m_mutex);
  while (!m_events.empty() || m_busy) m_idle.wait(m_mutex);
}

void RtcEngine::Run() {
  for (;;) {
    std::function<void(IRtcEngineEventHandler&)> event;
    IRtcEngineEventHandler* handler = nullptr;
    {
      engine::MutexLock lock(m_mutex);
      while (m_events.empty() && !m_stop) m_wake.wait(m_mutex);
      if (m_events.empty()) break;  // stopping, and every raised event handled
      event = std::move(m_events.front());
      m_events.pop_front();
      handler = m_handler;
      m_busy = true;
    }
    if (handler) event(*handler);
    {
      engine::MutexLock lock(m_mutex);
      m_busy = false;
    }
    m_idle.notify_all();
  }
  m_idle.notify_all();
}

std::vector<std::string> RtcEngine::Calls() {
  engine::MutexLock lock(g_recordMutex);
  return g_calls;
}

RtcEngine::Scripted& RtcEngine::Script() { return g_script; }

void RtcEngine::Reset() {
  {
    engine::MutexLock lock(g_recordMutex);
    g_calls.clear();
  }
  g_script = {};
}

}  // namespace phone
