#include "widgets/media/video_players_bindings.h"

#include <string>
#include <utility>
#include <vector>

#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "widgets/media/video_players.h"

namespace widgets {
namespace {

template <class T>
T* As(engine::Behaviour* b) {
  return dynamic_cast<T*>(b);
}

// The fields the two views share, as properties over their checked handles.
template <class C, class B>
void ViewFields(B& builder) {
  builder
      .Property(
          "displayUGUI", [](C& c) -> engine::Behaviour* { return c.displayUGUI.get(); },
          [](C& c, engine::Behaviour* b) { c.displayUGUI = As<engine::VideoDisplay>(b); })
      .Property(
          "mediaPlayer", [](C& c) -> engine::Behaviour* { return c.mediaPlayer.get(); },
          [](C& c, engine::Behaviour* b) { c.mediaPlayer = As<engine::VideoPlayer>(b); });
}

}  // namespace

void RegisterVideoCtrl(bridge::Binder& binder) {
  using C = VideoCtrl;
  auto b = binder.BeginClass<C, engine::MonoBehaviour>("VideoCtrl");
  b.Method("RegisterCallback", [](C& c, bridge::LuaFunction fn) { c.RegisterCallback(fn); })
      .Method("LoadVideo",
              [](C& c, int location, const std::string& path, bool loop, bool autoPlay) {
                return c.LoadVideo(location, path, loop, autoPlay);
              })
      .Method("Play", [](C& c) { c.Play(); })
      .Method("RePlay", [](C& c, bool pause) { c.RePlay(pause); })
      .Method("Stop", [](C& c) { c.Stop(); })
      .Method("Seek", [](C& c, float ms) { c.Seek(ms); })
      .Method("GetTimeMs", [](C& c) { return c.GetTimeMs(); })
      .Method("SetVideoPath", [](C& c, std::string path) { c.SetVideoPath(std::move(path)); })
      .Method("ResetMediaPlayer", [](C& c) { c.ResetMediaPlayer(); })
      .Method("OnVideoEvent", [](C& c, engine::Behaviour* player, int type, int error) {
        c.OnVideoEvent(As<engine::VideoPlayer>(player),
                       static_cast<engine::VideoPlayer::EventType>(type), error);
      });
  ViewFields<C>(b);
  b.Field("callback", &C::callback).Field("videoPath", &C::videoPath).EndClass();
}

void RegisterRobotVideo(bridge::Binder& binder) {
  using C = RobotVideo;
  auto b = binder.BeginClass<C, engine::MonoBehaviour>("RobotVideo");
  b.Method("SetVideoPath", [](C& c, std::string path) { c.SetVideoPath(std::move(path)); })
      .Method("ResetMediaPlayer", [](C& c) { c.ResetMediaPlayer(); })
      .Method("AddDisplayUgui", [](C& c, engine::GameObject* go) { c.AddDisplayUgui(go); })
      .Method("Play", [](C& c) { c.Play(); })
      .Method("GetTimeMs", [](C& c) { return c.GetTimeMs(); })
      .Method("Seek", [](C& c, float ms) { c.Seek(ms); })
      .Method("RegisterCallback", [](C& c, bridge::LuaFunction fn) { c.RegisterCallback(fn); })
      .Method("OnVideoEvent", [](C& c, engine::Behaviour* player, int type, int error) {
        c.OnVideoEvent(As<engine::VideoPlayer>(player),
                       static_cast<engine::VideoPlayer::EventType>(type), error);
      });
  ViewFields<C>(b);
  b.Field("timeMs", &C::timeMs)
      .Field("callback", &C::callback)
      .Field("videoPath", &C::videoPath)
      .EndClass();
}

void RegisterPigVedio(bridge::Binder& binder) {
  using C = PigVedio;
  binder.BeginClass<C, engine::MonoBehaviour>("PigVedio")
      .Method("Play", [](C& c, const std::string& name, bool loop) { c.Play(name, loop); })
      .Method("PlayEnd", [](C& c) { c.PlayEnd(); })
      .Method("OnVideoEvent",
              [](C& c, engine::Behaviour* player, int type, int error) {
                c.OnVideoEvent(As<engine::VideoPlayer>(player),
                               static_cast<engine::VideoPlayer::EventType>(type), error);
              })
      .Property(
          "m_PlayingPlayer", [](C& c) -> engine::Behaviour* { return c.m_PlayingPlayer.get(); },
          [](C& c, engine::Behaviour* b) { c.m_PlayingPlayer = As<engine::VideoPlayer>(b); })
      .Property(
          "rawImage", [](C& c) -> engine::Behaviour* { return c.rawImage.get(); },
          [](C& c, engine::Behaviour* b) { c.rawImage = As<engine::RawImage>(b); })
      .EndClass();
}

void RegisterPigIcon(bridge::Binder& binder) {
  using C = PigIcon;
  binder.BeginClass<C, engine::MonoBehaviour>("PigIcon")
      .Method("UpdatePigState",
              [](C& c) {
                app::ClientEvent e;
                c.UpdatePigState(e);
              })
      .Method("ClickGoto", [](C& c) { c.ClickGoto(); })
      .Property(
          "pigStates",
          [](C& c) {
            std::vector<engine::GameObject*> out;
            for (const auto& h : c.pigStates) out.push_back(h.get());
            return out;
          },
          [](C& c, std::vector<engine::GameObject*> list) {
            c.pigStates.assign(list.begin(), list.end());
          })
      .Property(
          "saleObj", [](C& c) { return c.saleObj.get(); },
          [](C& c, engine::GameObject* go) { c.saleObj = go; })
      .Property(
          "tipObj", [](C& c) { return c.tipObj.get(); },
          [](C& c, engine::GameObject* go) { c.tipObj = go; })
      .Property(
          "effectAni", [](C& c) -> engine::Behaviour* { return c.effectAni.get(); },
          [](C& c, engine::Behaviour* b) { c.effectAni = As<engine::Animator>(b); })
      .EndClass();
}

}  // namespace widgets
