// The device-quality tier as the whole start-up composes it: the game server's quality answer
// reaches the game manager's handler, is stored in the settings, and the effects and the layout
// code read the new tier.
#include <gtest/gtest.h>

#include <string>

#include "app/app_const.h"
#include "app/local_database_manager.h"
#include "assets/particle_info.h"
#include "engine/application.h"
#include "engine/player_prefs.h"
#include "net/net_manager.h"
#include "platform/game_quality.h"
#include "platform/game_quality_setting.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/system_messages.pb.h"
#include "startup/app_facade.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "testing/game_server_fixture.h"
#include "widgets/effects/post_effects.h"
#include "widgets/screen/screen_adapters.h"

namespace app {
namespace {

namespace cfg = Velotra::Common::Config;
using platform::GameQualitySetting;

class QualitySeamsTest : public StartupTest {
 protected:
  QualitySeamsTest() {
    InstallSeams();
    WriteSampleScripts();
  }
  // The settings store stays open over the process reset: it is closed with its folder.
  ~QualitySeamsTest() override { engine::PlayerPrefs::Close(); }
  // The start-up to its end, then a connection to the loopback game server.
  void StartAndConnect() {
    ASSERT_TRUE(RunRoutine(AppFacade::Instance().StartUp()));
    AppConst::SetServerAddr("127.0.0.1");
    AppConst::SetServerPort(m_server.port());
    net::NetManager::GetInstance()->ConnectGameServerGateway();
    ASSERT_TRUE(m_server.WaitForConnections(1));
  }
  void PushQualityAnswer(const cfg::PBGetQualitySettingResponse& answer) {
    const std::string bytes = answer.SerializeAsString();
    m_server.Push(cfg::MSG_QualitySetting_Response,
                  testing_support::Bytes(bytes.begin(), bytes.end()));
  }
  static std::string Stored(const char* name) {
    return LocalDatabaseManager::GetStringDatabase(GameQualitySetting::Key(name));
  }

  testing_support::GameServerFixture m_server;
};

TEST_F(QualitySeamsTest, TheServersQualityAnswerChangesTheSettingsAndWhatTheEffectsRead) {
  StartAndConnect();
  EXPECT_EQ(assets::GameQuality::ParticleLevel(), 1) << "no tier chosen yet";
  EXPECT_FALSE(widgets::PostEffectHooks::ScreenEffect());

  cfg::PBGetQualitySettingResponse answer;
  cfg::PBQualitySettingData* s = answer.mutable_setting();
  s->set_quality_level(2);
  s->set_shader_lod(300);
  s->set_particle_effect_level(3);
  s->set_screen_resolution(0.5f);
  s->set_max_screen_resolution(1280);
  s->set_graphics_tier(1);
  s->set_show_screen_effect(true);
  s->set_show_particle_effect(true);
  answer.mutable_device_info()->set_white_list(true);
  answer.mutable_device_info()->set_white_value(7);
  PushQualityAnswer(answer);
  ASSERT_TRUE(StepUntil([] { return assets::GameQuality::ParticleLevel() == 3; }));

  EXPECT_EQ(Stored("QualityLevel"), "2");
  EXPECT_EQ(Stored("ShaderLod"), "300");
  EXPECT_EQ(Stored("ParticleEffectLevel"), "3");
  EXPECT_EQ(Stored("ScreenResolution"), "0.5");
  EXPECT_EQ(Stored("MaxScreenResolution"), "1280");
  EXPECT_EQ(Stored("ScreenEffect"), "True");
  EXPECT_EQ(Stored("WhiteList"), "True");
  EXPECT_EQ(Stored("WhiteValue"), "7");
  EXPECT_TRUE(widgets::PostEffectHooks::ScreenEffect());
  EXPECT_TRUE(widgets::ScreenAdaptHooks::qualityWhiteList());
  EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
  // The 1080 x 1920 screen's longer side is above 1280: half the size.
  EXPECT_EQ(engine::Screen::width(), 540);
  EXPECT_EQ(engine::Screen::height(), 960);
}

TEST_F(QualitySeamsTest, AnAnswerWithoutASettingChangesNothing) {
  StartAndConnect();
  cfg::PBGetQualitySettingResponse answer;
  answer.mutable_device_info()->set_white_list(true);
  PushQualityAnswer(answer);
  // A later answer with a setting shows the first one was dispatched before it.
  cfg::PBGetQualitySettingResponse later;
  later.mutable_setting()->set_particle_effect_level(2);
  later.mutable_setting()->set_screen_resolution(1);
  PushQualityAnswer(later);
  ASSERT_TRUE(StepUntil([] { return assets::GameQuality::ParticleLevel() == 2; }));
  EXPECT_EQ(Stored("WhiteList"), "");
  EXPECT_FALSE(widgets::ScreenAdaptHooks::qualityWhiteList());
  EXPECT_EQ(engine::Screen::width(), 1080) << "a resolution of 1 changes nothing";
}

}  // namespace
}  // namespace app
