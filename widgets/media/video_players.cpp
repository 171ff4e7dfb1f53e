#include "widgets/media/video_players.h"

#include <utility>

#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "bridge/lua_stack.h"
#include "engine/object.h"
#include "net/net_manager.h"

namespace widgets {
namespace {

using Ev = engine::VideoPlayer::EventType;
using Loc = engine::VideoPlayer::FileLocation;

app::LuaManager* LuaHost() {
  if (app::CsToLuaHelper::host->luaManager) return app::CsToLuaHelper::host->luaManager();
  return engine::Object::FindObjectOfType<app::LuaManager>(true);
}

bridge::LuaFunction LuaFunctionOf(std::string_view name) {
  app::LuaManager* lua = LuaHost();
  return lua ? lua->GetFunction(name) : bridge::LuaFunction();
}

void SetActive(const engine::Handle<engine::GameObject>& go, bool active) {
  if (engine::GameObject* g = go.get()) g->SetActive(active);
}

}  // namespace

// ---- VideoView ----

void VideoView::Subscribe(engine::VideoPlayer* player) {
  if (player == m_subscribed.get() && m_subscription >= 0) return;
  Unsubscribe();
  if (player == nullptr) return;
  engine::Handle<VideoView> self(this);
  m_subscription = player->Events.Add([self](engine::VideoPlayer* p, Ev type, int error) {
    if (VideoView* view = self.get()) view->OnVideoEvent(p, type, error);
  });
  m_subscribed = player;
}

void VideoView::Unsubscribe() {
  if (engine::VideoPlayer* old = m_subscribed.get(); old && m_subscription >= 0)
    old->Events.Remove(m_subscription);
  m_subscription = -1;
  m_subscribed = nullptr;
}

void VideoView::Play() {
  if (engine::VideoPlayer* p = mediaPlayer.get()) p->Play();
}

void VideoView::Seek(float timeMs) {
  if (engine::VideoPlayer* p = mediaPlayer.get()) p->SeekFast(timeMs);
}

double VideoView::GetTimeMs() const {
  const engine::VideoPlayer* p = mediaPlayer.get();
  return p ? p->currentTimeMs() : 0.0;
}

void VideoView::ResetMediaPlayer() {
  if (engine::VideoPlayer* old = mediaPlayer.get()) {
    Unsubscribe();
    engine::Object::DestroyImmediate(old);
    mediaPlayer = nullptr;
  }
  CreateMediaPlayer();
}

void VideoView::OnVideoEvent(engine::VideoPlayer*, Ev type, int) {
  const int code = CodeOf(type);
  if (code != 0 && callback) callback.Call(code);
}

// ---- VideoCtrl ----

void VideoCtrl::Awake() {
  if (!mediaPlayer) mediaPlayer = GetComponent<engine::VideoPlayer>();
  if (!displayUGUI) displayUGUI = GetComponent<engine::VideoDisplay>();
  Subscribe(mediaPlayer.get());
}

void VideoCtrl::CreateMediaPlayer() {
  auto* player = gameObject()->AddComponent<engine::VideoPlayer>();
  mediaPlayer = player;
  player->OpenMedia(Loc::RelativeToStreamingAssetsFolder, videoPath, false);
  player->autoOpen = false;
  player->fallbackStereoPacking = engine::VideoPlayer::StereoPacking::TopBottom;
  Subscribe(player);
  if (engine::VideoDisplay* display = displayUGUI.get()) display->set_CurrentMediaPlayer(player);
}

bool VideoCtrl::LoadVideo(int location, const std::string& path, bool loop, bool autoPlay) {
  engine::VideoPlayer* p = mediaPlayer.get();
  if (p == nullptr) return false;
  Subscribe(p);
  p->loop = loop;
  return p->OpenMedia(static_cast<Loc>(location), path, autoPlay);
}

void VideoCtrl::RePlay(bool pause) {
  if (engine::VideoPlayer* p = mediaPlayer.get()) p->Rewind(pause);
}

void VideoCtrl::Stop() {
  if (engine::VideoPlayer* p = mediaPlayer.get()) p->Stop();
}

int VideoCtrl::CodeOf(Ev type) const {
  switch (type) {
    case Ev::ReadyToPlay:
      return 1;
    case Ev::Started:
      return 2;
    case Ev::FirstFrameReady:
      return 3;
    case Ev::FinishedPlaying:
      return 4;
    default:
      return 0;
  }
}

// ---- RobotVideo ----

void RobotVideo::Start() {
  mediaPlayer = GetComponent<engine::VideoPlayer>();
  if (!mediaPlayer) {
    CreateMediaPlayer();
  } else {
    Subscribe(mediaPlayer.get());
  }
}

void RobotVideo::CreateMediaPlayer() {
  auto* player = gameObject()->AddComponent<engine::VideoPlayer>();
  mediaPlayer = player;
  player->autoOpen = true;
  Subscribe(player);
  player->OpenMedia(Loc::AbsolutePathOrURL, videoPath, false);
  if (auto* display = GetComponentInChildren<engine::VideoDisplay>(true)) {
    displayUGUI = display;
    display->set_CurrentMediaPlayer(player);
  }
}

void RobotVideo::AddDisplayUgui(engine::GameObject* target) {
  engine::VideoPlayer* p = mediaPlayer.get();
  if (p == nullptr || target == nullptr) return;
  if (auto* display = target->GetComponentInChildren<engine::VideoDisplay>(true))
    display->set_CurrentMediaPlayer(p);
}

int RobotVideo::CodeOf(Ev type) const {
  switch (type) {
    case Ev::Started:
      return 3;
    case Ev::FirstFrameReady:
      return 1;
    case Ev::FinishedPlaying:
      return 2;
    default:
      return 0;
  }
}

// ---- PigVedio ----

void PigVedio::Subscribe() {
  engine::VideoPlayer* player = m_PlayingPlayer.get();
  if (player == m_subscribed.get() && m_subscription >= 0) return;
  if (engine::VideoPlayer* old = m_subscribed.get(); old && m_subscription >= 0)
    old->Events.Remove(m_subscription);
  m_subscription = -1;
  m_subscribed = player;
  if (player == nullptr) return;
  engine::Handle<PigVedio> self(this);
  m_subscription = player->Events.Add([self](engine::VideoPlayer* p, Ev type, int error) {
    if (PigVedio* pig = self.get()) pig->OnVideoEvent(p, type, error);
  });
}

void PigVedio::OnDestroy() {
  if (engine::VideoPlayer* old = m_subscribed.get(); old && m_subscription >= 0)
    old->Events.Remove(m_subscription);
  m_subscription = -1;
}

void PigVedio::PlayIn(const std::string& name, bool loop, bool autoPlay) {
  engine::VideoPlayer* p = m_PlayingPlayer.get();
  if (p == nullptr) return;
  Subscribe();
  p->loop = loop;
  p->OpenMedia(Loc::RelativeToStreamingAssetsFolder, "video/" + name + ".mp4", autoPlay);
}

void PigVedio::PlayEnd() {
  if (bridge::LuaFunction fn = LuaFunctionOf("p_PigCtrl.ShowReward")) fn.Call();
}

void PigVedio::OnVideoEvent(engine::VideoPlayer*, Ev type, int) {
  if (type != Ev::FirstFrameReady) return;
  if (engine::RawImage* image = rawImage.get()) image->gameObject()->SetActive(true);
}

// ---- PigIcon ----

void PigIcon::Awake() {
  app::ClientEventHelper::RegisterEvent(kPigStateChanged,
                                        app::EventDelegate::Bind<&PigIcon::UpdatePigState>(this));
}

void PigIcon::OnDestroy() {
  app::ClientEventHelper::UnRegisterEvent(kPigStateChanged,
                                          app::EventDelegate::Bind<&PigIcon::UpdatePigState>(this));
}

void PigIcon::UpdatePigState(app::ClientEvent&) {
  if (pigStates.empty()) return;
  int state = 0;
  if (bridge::LuaFunction fn = LuaFunctionOf("PigCaster.GetPigState")) {
    const std::int64_t seconds = net::NetManager::GetInstance()->GetCurServerTime() / 1000;
    state = fn.Invoke<int>(seconds).value_or(0);
  }
  curPigState = state;
  for (const auto& entry : pigStates) SetActive(entry, false);
  auto show = [this](int index) {
    if (index >= 0 && index < static_cast<int>(pigStates.size())) SetActive(pigStates[index], true);
  };
  engine::Animator* ani = effectAni.get();
  if (state == 3 || state == 4) {
    show(1);
    SetActive(saleObj, true);
    if (ani) ani->Play("PigIcon_unlock_sale");
  } else {
    show(state);
    SetActive(saleObj, false);
    if (state == 1 && ani) ani->Play("PigIcon_unlock_makemoney");
  }
}

void PigIcon::ClickGoto() { app::CsToLuaHelper::GetInstance()->SetStartLuaUI("p_PigRulePanel"); }

}  // namespace widgets
