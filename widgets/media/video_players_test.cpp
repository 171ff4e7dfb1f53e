#include "widgets/media/video_players.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/animator.h"
#include "engine/ui/ui_components.h"
#include "net/net_manager.h"
#include "widgets/media/lua_host_fixture_test.h"
#include "widgets/media/video_players_bindings.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

namespace fs = std::filesystem;

// Packaged clips "video/clip.mp4" and "video/intro.mp4" (a quarter of a second each) and a video
// object "Screen" with a player and a display; the scripts' side is a Lua state with the four
// classes registered, whose "codes" collects what the views report.
class VideoPlayersTest : public LuaHostTest {
 protected:
  VideoPlayersTest() {
    fs::create_directories(m_dir.path() / "StreamingAssets/video");
    for (const char* name : {"clip", "intro"})
      std::ofstream(m_dir.path() / "StreamingAssets/video" / (std::string(name) + ".mp4"),
                    std::ios::binary)
          << std::string(4000, 'v');
    bridge::Binder b(m_scripts);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    RegisterVideoCtrl(b);
    RegisterRobotVideo(b);
    RegisterPigVedio(b);
    RegisterPigIcon(b);
    b.EndModule();
    m_scripts.Start();
    Script("codes = {} function record(c) codes[#codes + 1] = c end");
  }
  bool Script(const std::string& chunk) { return testing_support::LuaRun(m_scripts.L(), chunk); }
  std::string Codes() {
    std::string out = testing_support::LuaEval(m_scripts.L(), "table.concat(codes, ',')");
    Script("codes = {}");
    return out;
  }
  template <class T>
  T* Give(const std::string& global, T* object) {
    lua_State* L = m_scripts.L();
    bridge::Stack<T*>::Push(L, object);
    lua_setglobal(L, global.c_str());
    return object;
  }

  bridge::LuaState m_scripts;
};

// The two views map the player's events to their own codes, from the scripts' side.
TEST_F(VideoPlayersTest, ViewsReportTheirEventCodes) {
  engine::GameObject* screen = engine::GameObject::Create("Screen");
  screen->AddComponent<engine::VideoPlayer>();
  screen->AddComponent<engine::VideoDisplay>();
  auto* ctrl = Give("ctrl", screen->AddComponent<VideoCtrl>());
  ASSERT_EQ(ctrl->mediaPlayer.get(), screen->GetComponent<engine::VideoPlayer>());
  ASSERT_TRUE(
      Script("ctrl:RegisterCallback(record) ok = ctrl:LoadVideo(2, 'video/clip.mp4', "
             "false, true)"));
  EXPECT_EQ(testing_support::LuaEval(m_scripts.L(), "ok"), "true");
  StepFrames(20, 0.05);
  EXPECT_EQ(Codes(), "1,2,3,4");

  engine::GameObject* robotObject = engine::GameObject::Create("Robot");
  engine::GameObject* child = engine::GameObject::Create("Picture", robotObject->transform());
  auto* childDisplay = child->AddComponent<engine::VideoDisplay>();
  auto* robot = Give("robot", robotObject->AddComponent<RobotVideo>());
  const std::string absolute = (m_dir.path() / "StreamingAssets/video/clip.mp4").string();
  ASSERT_TRUE(Script("robot:SetVideoPath('" + absolute + "') robot:RegisterCallback(record)"));
  Step();  // starts: its own player, opened without playing, shown by the child's display
  ASSERT_NE(robot->mediaPlayer.get(), nullptr);
  EXPECT_EQ(robot->mediaPlayer->mediaPath(), absolute);
  EXPECT_EQ(childDisplay->CurrentMediaPlayer(), robot->mediaPlayer.get());
  StepFrames(3);
  EXPECT_EQ(Codes(), "") << "ready to play is not reported";
  ASSERT_TRUE(Script("robot:Play()"));
  StepFrames(20, 0.05);
  EXPECT_EQ(Codes(), "3,1,2");
}

TEST_F(VideoPlayersTest, ControlsWithAndWithoutAPlayerAndAReset) {
  engine::GameObject* bare = engine::GameObject::Create("Bare");
  auto* none = bare->AddComponent<VideoCtrl>();
  EXPECT_FALSE(none->LoadVideo(2, "video/clip.mp4", false, true));
  none->Play();
  none->Seek(100);
  none->RePlay(true);
  none->Stop();
  EXPECT_EQ(none->GetTimeMs(), 0.0);

  engine::GameObject* screen = engine::GameObject::Create("Screen");
  auto* first = screen->AddComponent<engine::VideoPlayer>();
  auto* display = screen->AddComponent<engine::VideoDisplay>();
  auto* ctrl = screen->AddComponent<VideoCtrl>();
  ASSERT_TRUE(ctrl->LoadVideo(2, "video/clip.mp4", true, true));
  EXPECT_TRUE(first->loop);
  StepFrames(2);
  ctrl->Seek(125);
  EXPECT_DOUBLE_EQ(ctrl->GetTimeMs(), 125);
  ctrl->RePlay(true);
  EXPECT_DOUBLE_EQ(ctrl->GetTimeMs(), 0);
  EXPECT_FALSE(first->isPlaying());

  ctrl->SetVideoPath("video/intro.mp4");
  ctrl->ResetMediaPlayer();
  engine::VideoPlayer* second = ctrl->mediaPlayer.get();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->IsAlive());
  EXPECT_EQ(second->requestedPath(), "video/intro.mp4");
  EXPECT_EQ(second->location(), engine::VideoPlayer::FileLocation::RelativeToStreamingAssetsFolder);
  EXPECT_FALSE(second->autoOpen);
  EXPECT_EQ(second->fallbackStereoPacking, engine::VideoPlayer::StereoPacking::TopBottom);
  EXPECT_EQ(display->CurrentMediaPlayer(), second);
  // The new player was opened without playing.
  StepFrames(2);
  EXPECT_FALSE(second->isPlaying());
  ctrl->Play();
  StepFrames(10, 0.05);
  EXPECT_DOUBLE_EQ(second->currentTimeMs(), second->durationMs());
}

TEST_F(VideoPlayersTest, PiggyBankVideoShowsItsPictureFromTheFirstFrame) {
  engine::GameObject* panel = engine::GameObject::Create("PigPanel");
  auto* player = panel->AddComponent<engine::VideoPlayer>();
  engine::GameObject* picture = engine::GameObject::Create("Picture", panel->transform());
  auto* image = picture->AddComponent<engine::RawImage>();
  picture->SetActive(false);
  auto* pig = panel->AddComponent<PigVedio>();
  pig->m_PlayingPlayer = player;
  pig->rawImage = image;
  pig->Play("intro", false);
  EXPECT_EQ(player->requestedPath(), "video/intro.mp4");
  EXPECT_EQ(player->location(), engine::VideoPlayer::FileLocation::RelativeToStreamingAssetsFolder);
  EXPECT_FALSE(player->loop);
  Step();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_FALSE(picture->activeSelf());
  Step();
  EXPECT_TRUE(picture->activeSelf());

  ASSERT_TRUE(Lua("rewards = 0 p_PigCtrl = { ShowReward = function() rewards = rewards + 1 end }"));
  pig->PlayEnd();
  EXPECT_EQ(testing_support::LuaNumber(m_lua->lua()->L(), "rewards"), 1);
  ASSERT_TRUE(Lua("p_PigCtrl = nil"));
  pig->PlayEnd();  // skipped
}

// Client event 100020: the state comes from "PigCaster.GetPigState" (server time in seconds).
TEST_F(VideoPlayersTest, PiggyBankIconShowsTheStateTheScriptsGive) {
  engine::GameObject* icon = engine::GameObject::Create("PigIcon");
  auto* pig = icon->AddComponent<PigIcon>();
  std::vector<engine::GameObject*> states;
  for (int i = 0; i < 3; ++i) {
    states.push_back(engine::GameObject::Create("State" + std::to_string(i), icon->transform()));
    pig->pigStates.emplace_back(states.back());
  }
  engine::GameObject* sale = engine::GameObject::Create("Sale", icon->transform());
  pig->saleObj = sale;
  auto* animator = icon->AddComponent<engine::Animator>();
  pig->effectAni = animator;

  struct Case {
    int state;
    int shown;  // entry shown; -1 none
    bool sale;
    const char* animation;
  };
  const std::vector<Case> cases = {
      {0, 0, false, ""},
      {1, 1, false, "Play PigIcon_unlock_makemoney"},
      {2, 2, false, ""},
      {3, 1, true, "Play PigIcon_unlock_sale"},
      {4, 1, true, "Play PigIcon_unlock_sale"},
      {7, -1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(Lua("PigCaster = { GetPigState = function(t) seen = t return " +
                    std::to_string(c.state) + " end }"));
    const std::size_t calls = animator->calls().size();
    app::ClientEventHelper::PushEvent(PigIcon::kPigStateChanged);
    EXPECT_EQ(pig->curPigState, c.state);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(states[i]->activeSelf(), i == c.shown) << i;
    EXPECT_EQ(sale->activeSelf(), c.sale);
    const std::string played = animator->calls().size() > calls ? animator->calls().back() : "";
    EXPECT_EQ(played, c.animation);
  }
  const double seen = testing_support::LuaNumber(m_lua->lua()->L(), "seen");
  EXPECT_EQ(seen, std::floor(seen));
  const std::int64_t seconds = net::NetManager::GetInstance()->GetCurServerTime() / 1000;
  EXPECT_NEAR(seen, static_cast<double>(seconds), 1);

  // Without the script function the state is 0.
  ASSERT_TRUE(Lua("PigCaster = nil"));
  app::ClientEventHelper::PushEvent(PigIcon::kPigStateChanged);
  EXPECT_EQ(pig->curPigState, 0);
  EXPECT_TRUE(states[0]->activeSelf());

  pig->ClickGoto();
  EXPECT_EQ(Shown(), "p_PigRulePanel");
  engine::Object::DestroyImmediate(icon);
  app::ClientEventHelper::PushEvent(PigIcon::kPigStateChanged);  // no longer listened to
  EXPECT_EQ(app::ClientEventManager::Instance()->HandlerCount(PigIcon::kPigStateChanged), 0);
}

TEST_F(VideoPlayersTest, PanelTemplatesNameTheMediaComponents) {
  RegisterUIWidgetComponents();
  engine::GameObject* go = engine::GameObject::Create("Named");
  for (const char* name : {"AudioSource", "AudioListener", "VideoPlayer", "VideoDisplay",
                           "VideoCtrl", "RobotVideo", "PigVedio", "PigIcon"})
    EXPECT_NE(go->AddComponent(name), nullptr) << name;
  EXPECT_NE(go->GetComponent<PigIcon>(), nullptr);
  EXPECT_NE(go->GetComponent<engine::VideoDisplay>(), nullptr);
}

}  // namespace
}  // namespace widgets
