#include "platform/agora_manager_bindings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/lua_binder.h"
#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "platform/agora_manager.h"

namespace platform {
namespace {

void RegisterAgoraSingleton(bridge::Binder& b) {
  app::RegisterComponentSingleton<AgoraManager>(b, "ComponentSingleton_AgoraManager");
}

void RegisterAgoraManager(bridge::Binder& b) {
  using M = AgoraManager;
  b.BeginClass<M, foundation::ComponentSingleton<M>>("AgoraManager")
      .Method("InitAgora", [](M& m) { m.InitAgora(); })
      .Method("HasPermissions", [](M& m) { return m.HasPermissions(); })
      .Method("Join", [](M& m, const std::string& channel, int uid) { m.Join(channel, uid); })
      .Method("Leave", [](M& m) { m.Leave(); })
      .Method("MuteLocalAudioStream",
              [](M& m, int uid, bool mute) { return m.MuteLocalAudioStream(uid, mute); })
      .Method("MuteRemoteAudioStream",
              [](M& m, int uid, bool mute) { return m.MuteRemoteAudioStream(uid, mute); })
      .Method("MuteRemoteVideoStream",
              [](M& m, int uid, bool mute) { return m.MuteRemoteVideoStream(uid, mute); })
      .Method("ShowVideo",
              [](M& m, app::ClientEvent* e) {
                if (e) m.ShowVideo(*e);
              })
      .Method("HideVideo",
              [](M& m, app::ClientEvent* e) {
                if (e) m.HideVideo(*e);
              })
      .Method("SetLocalVideoCaptureTarget",
              [](M& m, engine::GameObject* host) { m.SetLocalVideoCaptureTarget(host); })
      .Method("ClearLocalVideoCaptureTarget",
              [](M& m, engine::GameObject* host) { m.ClearLocalVideoCaptureTarget(host); })
      .Method("CaptureLocalFrame",
              [](M& m, std::optional<bridge::LuaFunction> callback) {
                M::CaptureCallback done;
                if (callback && callback->IsValid())
                  done = [cb = std::move(*callback)](const std::string& text) { cb.Call(text); };
                m.CaptureLocalFrame(std::move(done));
              })
      .Method("OnUserMuteVideoHandler",
              [](M& m, std::int64_t uid, bool muted) {
                m.OnUserMuteVideoHandler(static_cast<std::uint32_t>(uid), muted);
              })
      .Property(
          "InRoom", [](M& m) { return m.InRoom(); }, [](M& m, bool value) { m.SetInRoom(value); })
      .EndClass();
}

void RegisterVideoSurfaceType(bridge::Binder& b) {
  b.BeginEnum("VideoSurfaceType")
      .Value("Renderer", static_cast<int>(phone::VideoSurfaceType::Renderer))
      .Value("RawImage", static_cast<int>(phone::VideoSurfaceType::RawImage))
      .EndEnum();
}

void RegisterVideoSurface(bridge::Binder& b) {
  using V = phone::VideoSurface;
  b.BeginClass<V, engine::MonoBehaviour>("VideoSurface")
      .Method("SetForUser",
              [](V& v, std::int64_t uid) { v.SetForUser(static_cast<std::uint32_t>(uid)); })
      .Method(
          "SetVideoSurfaceType",
          [](V& v, int type) { v.SetVideoSurfaceType(static_cast<phone::VideoSurfaceType>(type)); })
      .Method("SetEnable", [](V& v, bool enable) { v.SetEnable(enable); })
      .EndClass();
}

void RegisterOnTextureSizeModify(bridge::Binder& b) {
  b.RegisterDelegate<void(int, int)>("OnTextureSizeModify");
}

}  // namespace

void ProvideAgoraLuaBindings(bool provide) {
  auto fill = [provide](const char* path, app::LuaRegisterFn fn) {
    app::LuaBinder::Provide(path, provide ? std::move(fn) : nullptr);
  };
  fill("AgoraManager", RegisterAgoraManager);
  fill("Velotra.Engine.Utility.ComponentSingleton_AgoraManager", RegisterAgoraSingleton);
  fill("Agora.VideoSurface", RegisterVideoSurface);
  fill("Agora.VideoSurfaceType", RegisterVideoSurfaceType);
  fill("Agora.OnTextureSizeModify", RegisterOnTextureSizeModify);
}

}  // namespace platform
