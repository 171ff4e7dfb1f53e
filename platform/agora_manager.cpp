#include "platform/agora_manager.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "app/platform_manager.h"
#include "bridge/lua_ref.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "engine/ui/ui_components.h"
#include "phone/permission_plugins.h"

namespace platform {
namespace {

constexpr int kShowVideoEvent = 10001;
constexpr int kHideVideoEvent = 10002;
constexpr const char* kKeepAudioSession = "\"che.audio.keep.audiosession\": true";
constexpr int kCaptureJpegQuality = 55;

std::string Format(std::string_view text, const std::string& arg) {
  std::string out(text);
  const auto at = out.find("{0}");
  if (at != std::string::npos) out.replace(at, 3, arg);
  return out;
}

std::string SettingText(const char* key) {
  const nlohmann::json& settings = engine::Application::facts().settings;
  if (!settings.is_object()) return {};
  const auto agora = settings.find("Agora");
  if (agora == settings.end() || !agora->is_object()) return {};
  const auto value = agora->find(key);
  return value != agora->end() && value->is_string() ? value->get<std::string>() : std::string();
}

bridge::LuaFunction LuaFunctionOf(std::string_view name) {
  app::LuaManager* lua = app::CsToLuaHelper::host->luaManager
                             ? app::CsToLuaHelper::host->luaManager()
                             : engine::Object::FindObjectOfType<app::LuaManager>(true);
  return lua ? lua->GetFunction(name) : bridge::LuaFunction();
}

// The scripts see user ids as signed 32-bit integers; the SDK's unsigned ids map onto them one
// to one (Join hands a script's id to the SDK the other way), so ids above 2^31 - 1 round-trip.
std::int32_t LuaUid(std::uint32_t uid) { return static_cast<std::int32_t>(uid); }

// Calls the named Lua function when it exists; a Lua error is logged as `what` and the uid.
template <class... A>
void CallGuarded(std::string_view name, const char* what, std::uint32_t uid, const A&... args) {
  bridge::LuaFunction fn = LuaFunctionOf(name);
  if (!fn) return;
  try {
    fn.CallOrThrow(args...);
  } catch (const std::exception&) {
    engine::Debug::LogError(std::string(what) + std::to_string(uid));
  }
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = bytes[i] << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

// ---- UserEventHandler ----

UserEventHandler::UserEventHandler(AgoraManager* manager)
    : _agoraManagerNew(manager), m_tasks(engine::Engine::Current().tasks()) {}

void UserEventHandler::Post(std::function<void(AgoraManager&)> call) {
  engine::Handle<AgoraManager> manager = _agoraManagerNew;
  m_tasks->Post([manager, call = std::move(call)] {
    if (AgoraManager* m = manager.get()) call(*m);
  });
}

void UserEventHandler::OnJoinChannelSuccess(const std::string&, std::uint32_t, int) {
  Post([](AgoraManager& m) { m.OnJoinChannelSuccess(); });
}
void UserEventHandler::OnLeaveChannel() {
  Post([](AgoraManager& m) { m.OnLeaveChannel(); });
}
void UserEventHandler::OnUserJoined(std::uint32_t uid, int) {
  Post([uid](AgoraManager& m) { m.OnUserJoined(uid); });
}
void UserEventHandler::OnUserOffline(std::uint32_t uid, int) {
  Post([uid](AgoraManager& m) { m.OnUserOffline(uid); });
}
void UserEventHandler::OnRemoteVideoStateChanged(std::uint32_t uid, phone::RemoteVideoState state,
                                                 int, int) {
  Post([uid, state](AgoraManager& m) { m.OnRemoteVideoStateChanged(uid, state); });
}
void UserEventHandler::OnUserMuteAudio(std::uint32_t uid, bool muted) {
  Post([uid, muted](AgoraManager& m) { m.OnUserMutedAudio(uid, muted); });
}
void UserEventHandler::OnError(int error, const std::string&) {
  Post([error](AgoraManager& m) { m.OnError(error); });
}

// ---- AgoraManager ----

void AgoraManager::InitAgora() {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::InitAgora");
  if (RtcEngine) {
    engine::Debug::LogWarning("RtcEngine already exists");
    return;
  }
  RtcEngine = phone::RtcEngine::Create();
  if (!RtcEngine) {
    engine::Debug::LogError("Failed to create RtcEngine");
    return;
  }
  permissionList.push_back("android.permission.RECORD_AUDIO");
  permissionList.push_back("android.permission.CAMERA");
  if (!m_handler) m_handler = std::make_unique<UserEventHandler>(this);
  appId = SettingText("AppId");
  _channelToken = SettingText("ChannelToken");
  const int init = RtcEngine->Initialize({.appId = appId,
                                          .channelProfile = phone::ChannelProfile::LiveBroadcasting,
                                          .audioScenario = phone::AudioScenario::Default,
                                          .areaCode = -1});
  if (init != 0) {
    engine::Debug::LogError(Format("Failed to initialize RtcEngine: {0}", std::to_string(init)));
    DisposeEngine();
    return;
  }
  RtcEngine->InitEventHandler(m_handler.get());
  app::ClientEventHelper::RegisterEvent(kShowVideoEvent,
                                        app::EventDelegate::Bind<&AgoraManager::ShowVideo>(this));
  app::ClientEventHelper::RegisterEvent(kHideVideoEvent,
                                        app::EventDelegate::Bind<&AgoraManager::HideVideo>(this));
  (void)RtcEngine->SetVideoEncoderConfiguration(
      {.width = VideoEncodeWidth, .height = VideoEncodeHeight, .frameRate = 24, .bitrate = 200});
  (void)RtcEngine->SetChannelProfile(phone::ChannelProfile::Communication);
  (void)RtcEngine->SetClientRole(phone::ClientRole::Broadcaster);
  (void)RtcEngine->EnableAudio();
  (void)RtcEngine->EnableVideo();
  (void)RtcEngine->SetAudioProfile(phone::AudioProfile::Default, phone::AudioScenario::Default);
  (void)RtcEngine->SetAudioScenario(phone::AudioScenario::GameStreaming);
  (void)RtcEngine->SetParameters(kKeepAudioSession);
  (void)RtcEngine->StartPreview();
  app::PlatformManager::ResetAudioSession();
}

AgoraManager::~AgoraManager() { DisposeEngine(); }

void AgoraManager::DisposeEngine() {
  if (!RtcEngine) return;
  RtcEngine->Dispose();
  RtcEngine.reset();
}

bool AgoraManager::HasPermissions() const {
  return std::all_of(permissionList.begin(), permissionList.end(),
                     [](const std::string& p) { return phone::RuntimePermissions::IsGranted(p); });
}

void AgoraManager::Join(const std::string& channel, int uid) {
  StartCoroutine(JoinRoutine(channel, uid));
}

engine::Routine AgoraManager::JoinRoutine(std::string channel, int uid) {
  co_await engine::WaitForEndOfFrame{};
  if (!RtcEngine) {
    engine::Debug::LogError("RtcEngine is null");
    co_return;
  }
  engine::MutexLock lock(_lock);
  if (m_currentState != kIdle) {
    engine::Debug::LogWarning(
        Format("Cannot join channel in state {0}", std::to_string(m_currentState)));
    co_return;
  }
  m_currentState = kJoining;
  (void)RtcEngine->SetClientRole(phone::ClientRole::Broadcaster);
  (void)RtcEngine->EnableAudio();
  (void)RtcEngine->EnableVideo();
  currentChannel = channel;
  currentUid = uid;
  (void)RtcEngine->SetParameters(kKeepAudioSession);
  const int result =
      RtcEngine->JoinChannel(_channelToken, channel, "", static_cast<std::uint32_t>(uid));
  if (result != 0) {
    engine::Debug::LogError(Format("Error joining channel: {0}", std::to_string(result)));
    m_currentState = kIdle;
    m_inRoom = false;
    co_return;
  }
  m_inRoom = true;
}

void AgoraManager::Leave() {
  if (!RtcEngine) return;
  currentChannel.clear();
  currentUid = 0;
  bool leave = false;
  {
    engine::MutexLock lock(_lock);
    if (m_currentState != kIdle && m_currentState != kLeaving) {
      m_currentState = kLeaving;
      m_inRoom = false;
      leave = true;
    }
  }
  if (leave) (void)RtcEngine->LeaveChannel();
}

int AgoraManager::MuteLocalAudioStream(int, bool mute) {
  return RtcEngine ? RtcEngine->MuteLocalAudioStream(mute) : 0;
}

int AgoraManager::MuteRemoteAudioStream(int uid, bool mute) {
  return RtcEngine ? RtcEngine->MuteRemoteAudioStream(static_cast<std::uint32_t>(uid), mute) : 0;
}

int AgoraManager::MuteRemoteVideoStream(int uid, bool mute) {
  // The remote user's video, as the name says: the local camera is not touched.
  return RtcEngine ? RtcEngine->MuteRemoteVideoStream(static_cast<std::uint32_t>(uid), mute) : 0;
}

void AgoraManager::ShowVideo(app::ClientEvent& e) {
  if (!RtcEngine) return;
  if (bridge::LuaFunction fn = LuaFunctionOf("p_PokerDeskCtrl.ShowVideo"))
    fn.Call(LuaUid(e.GetParameter<std::uint32_t>(0)));
}

void AgoraManager::HideVideo(app::ClientEvent& e) {
  if (!RtcEngine) return;
  if (bridge::LuaFunction fn = LuaFunctionOf("p_PokerDeskCtrl.hideVideo"))
    fn.Call(LuaUid(e.GetParameter<std::uint32_t>(0)));
}

void AgoraManager::SetLocalVideoCaptureTarget(engine::GameObject* host) {
  _localVideoCaptureHost = host;
}

void AgoraManager::ClearLocalVideoCaptureTarget(engine::GameObject* host) {
  if (host != nullptr && _localVideoCaptureHost.get() == host) _localVideoCaptureHost = nullptr;
}

void AgoraManager::OnUserMuteVideoHandler(std::uint32_t uid, bool muted) {
  if (bridge::LuaFunction fn = LuaFunctionOf("p_PokerDeskCtrl.OnUserEnableVideoHandler"))
    fn.Call(LuaUid(uid), muted);
}

void AgoraManager::OnJoinChannelSuccess() {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnJoinChannelSuccess");
  if (!RtcEngine) return;
  {
    engine::MutexLock lock(_lock);
    m_currentState = kJoined;
  }
  if (bridge::LuaFunction fn = LuaFunctionOf("AgoraVideoManager.OnJoinChannelSuccess")) fn.Call();
}

void AgoraManager::OnLeaveChannel() {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnLeaveChannel");
  if (!RtcEngine) return;
  {
    engine::MutexLock lock(_lock);
    m_currentState = kIdle;
  }
  // A channel still recorded means the scripts did not ask to leave (an error did): rejoin it.
  if (!currentChannel.empty()) Join(currentChannel, currentUid);
}

void AgoraManager::OnUserJoined(std::uint32_t uid) {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnUserJoined");
  CallGuarded("p_PokerDeskCtrl.AgoraUserJoin", "OnUserJoined:", uid, LuaUid(uid));
}

void AgoraManager::OnUserOffline(std::uint32_t uid) {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnUserOffline");
  CallGuarded("p_PokerDeskCtrl.AgoraUserLeave", "OnUserOffline:", uid, LuaUid(uid));
}

void AgoraManager::OnRemoteVideoStateChanged(std::uint32_t uid, phone::RemoteVideoState state) {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnRemoteVideoStateChanged");
  if (state != phone::RemoteVideoState::Stopped && state != phone::RemoteVideoState::Decoding)
    return;
  CallGuarded("p_PokerDeskCtrl.OnUserEnableVideoHandler", "OnRemoteVideoStateChangedHandler:", uid,
              LuaUid(uid), state != phone::RemoteVideoState::Decoding);
}

void AgoraManager::OnUserMutedAudio(std::uint32_t uid, bool muted) {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnUserMutedAudio");
  if (!RtcEngine) return;
  if (bridge::LuaFunction fn = LuaFunctionOf("p_PokerDeskCtrl.OnUserMutedAudio"))
    fn.Call(LuaUid(uid), muted);
}

void AgoraManager::OnError(int error) {
  HOST_ASSERT_MAIN_THREAD("AgoraManager::OnError");
  engine::MutexLock lock(_lock);
  if (error == m_lastError) return;
  if (m_currentState != kIdle && RtcEngine) {
    if (int r = RtcEngine->LeaveChannel(); r != 0)
      engine::Debug::LogError(Format("Error in OnError: {0}", std::to_string(r)));
  }
  m_currentState = kIdle;
  m_lastError = error;
  m_inRoom = false;
}

bool AgoraManager::InRoom() const {
  engine::MutexLock lock(_lock);
  return m_inRoom;
}

void AgoraManager::SetInRoom(bool value) {
  engine::MutexLock lock(_lock);
  m_inRoom = value;
}

int AgoraManager::currentState() const {
  engine::MutexLock lock(_lock);
  return m_currentState;
}

int AgoraManager::LastError() const {
  engine::MutexLock lock(_lock);
  return m_lastError;
}

void AgoraManager::OnRelease() {
  if (RtcEngine) {
    engine::MutexLock lock(_lock);
    if (m_currentState != kIdle) (void)RtcEngine->LeaveChannel();
    (void)RtcEngine->DisableAudio();
    (void)RtcEngine->DisableVideo();
    (void)RtcEngine->StopPreview();
    DisposeEngine();
  }
  {
    engine::MutexLock lock(_lock);
    m_currentState = kIdle;
    m_inRoom = false;
  }
  currentChannel.clear();
  currentUid = 0;
  _localVideoCaptureHost = nullptr;
  _captureReadPixelsTex.reset();
  _captureReadPixelsW = _captureReadPixelsH = 0;
}

// ---- the local frame capture ----

void AgoraManager::CaptureLocalFrame(CaptureCallback callback) {
  StartCoroutine(CaptureRoutine(std::move(callback)));
}

engine::Routine AgoraManager::CaptureRoutine(CaptureCallback callback) {
  co_await engine::WaitForEndOfFrame{};
  const std::string text = CaptureNow();
  if (callback) callback(text);
}

std::string AgoraManager::CaptureNow() {
  engine::GameObject* host = _localVideoCaptureHost.get();
  engine::RawImage* image = host ? host->GetComponent<engine::RawImage>() : nullptr;
  auto* source = image ? dynamic_cast<engine::Texture2D*>(image->texture.get()) : nullptr;
  if (source == nullptr) {
    engine::Debug::LogWarning(
        "CaptureLocalFrame: no preview target or texture; ensure AddVideoSurface(..., uid=0, ...) "
        "ran so SetLocalVideoCaptureTarget is set");
    return {};
  }
  int w = source->width(), h = source->height();
  if (w < 1 || h < 1 || w > CaptureMaxDimension || h > CaptureMaxDimension ||
      static_cast<std::int64_t>(w) * h > CaptureMaxPixels) {
    engine::Debug::LogWarning("CaptureLocalFrame: skip invalid or oversized texture " +
                              std::to_string(w) + "x" + std::to_string(h));
    return {};
  }
  if (w > VideoEncodeWidth || h > VideoEncodeHeight) {
    const double s = std::min(static_cast<double>(VideoEncodeWidth) / w,
                              static_cast<double>(VideoEncodeHeight) / h);
    // nearbyint rounds half to even in the default rounding mode.
    w = std::max(1, static_cast<int>(std::nearbyint(w * s)));
    h = std::max(1, static_cast<int>(std::nearbyint(h * s)));
  }

  engine::RenderTexture* target = engine::RenderTexture::GetTemporary(w, h);
  engine::Graphics::Blit(source, target);
  // A render texture's pixels live on the device: read them back into a new texture; a plain
  // texture reuses the read-back texture kept between captures.
  std::unique_ptr<engine::Texture2D> fresh;
  engine::Texture2D* readBack = nullptr;
  if (dynamic_cast<engine::RenderTexture*>(source) != nullptr) {
    fresh = std::make_unique<engine::Texture2D>(w, h);
    readBack = fresh.get();
  } else {
    if (!_captureReadPixelsTex || _captureReadPixelsW != w || _captureReadPixelsH != h) {
      _captureReadPixelsTex = std::make_unique<engine::Texture2D>(w, h);
      _captureReadPixelsW = w;
      _captureReadPixelsH = h;
    }
    readBack = _captureReadPixelsTex.get();
  }
  const std::vector<std::uint8_t>& rgba = target->GetRawTextureData();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const engine::Color32 c{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], 255};
      readBack->SetPixel(x, y, c);
      rgb[i * 3] = c.r;
      rgb[i * 3 + 1] = c.g;
      rgb[i * 3 + 2] = c.b;
    }
  }
  engine::RenderTexture::ReleaseTemporary(target);

  std::vector<std::uint8_t> jpeg;
  if (stbi_write_jpg_to_func(&AppendBytes, &jpeg, w, h, 3, rgb.data(), kCaptureJpegQuality) == 0 ||
      jpeg.empty()) {
    engine::Debug::LogError("CaptureLocalFrame error: JPEG encoding failed");
    return {};
  }
  return Base64(jpeg);
}

}  // namespace platform
