/*
 * Drives the tier code through the engine fixture with a settings store opened in a temporary
 * directory, then reads the outcome from the stored texts, the static state of GameQuality, the
 * engine's screen and quality level, and the log. As that state is static, the two tests that run
 * the engine through a table of cases reset it before each row. Log texts are matched as the code
 * writes them, odd spellings included.
 */
#include "platform/game_quality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/local_database_manager.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "platform/game_quality_setting.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;
using app::LocalDatabaseManager;

// At file level because the handler registered with the event bus is a plain function and can't
// capture a counter.
int g_resolutionEvents = 0;
void OnResolution(app::ClientEvent&) { ++g_resolutionEvents; }

class GameQualityTest : public testing_support::EngineTest {
 protected:
  GameQualityTest() {
    engine::PlayerPrefs::Open(m_dir.str());
    g_resolutionEvents = 0;
  }
  ~GameQualityTest() override { engine::PlayerPrefs::Close(); }

  static void Screen(int width, int height,
                     engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
    engine::ApplicationFacts facts;
    facts.platform = platform;
    facts.screenWidth = width;
    facts.screenHeight = height;
    engine::Application::Configure(facts);
  }
  // Queued client events run at the bus's next update.
  static int ResolutionEvents() {
    app::ClientEventManager* events = app::ClientEventManager::Instance();
    // Registering this late is enough, since the event is still queued until UpdateManager runs.
    // The result is a running total, so a caller that wants the count for one case zeroes the
    // counter first.
    events->RegisterEvent(100014, app::EventDelegate(&OnResolution, "OnResolution"));
    events->UpdateManager(0);
    return g_resolutionEvents;
  }
  // Leaves show_particle_effect and the device information unset, so they reach the code as
  // protobuf defaults.
  static cfg::PBGetQualitySettingResponse Answer(float resolution, int maxResolution) {
    cfg::PBGetQualitySettingResponse answer;
    cfg::PBQualitySettingData* s = answer.mutable_setting();
    s->set_quality_level(2);
    s->set_shader_lod(300);
    s->set_particle_effect_level(3);
    s->set_screen_resolution(resolution);
    s->set_max_screen_resolution(maxResolution);
    s->set_graphics_tier(1);
    s->set_show_screen_effect(true);
    return answer;
  }
  // The raw text, past the typed getters, so that a test can check the stored form and tell "0"
  // from a missing value.
  static std::string Stored(const char* name) {
    return LocalDatabaseManager::GetStringDatabase(GameQualitySetting::Key(name));
  }

  // As a member it exists before the constructor body opens the store in it, and it is destroyed
  // after the destructor body has closed the store.
  testing_support::TempDir m_dir{"game_quality_test"};
};

TEST_F(GameQualityTest, TheServersTierIsStoredMadeCurrentAndApplied) {
  Screen(1080, 1920);
  // The record at start holds level 0, but 1 is reported until a tier is chosen.
  EXPECT_EQ(GameQuality::ParticleLevel(), 1) << "no tier chosen";
  EXPECT_FALSE(GameQuality::ScreenEffect());
  std::vector<int> heard;
  GameQuality::OnChangeQualityEvent.push_back(
      [&heard](const cfg::ConfQualityInfo& info) { heard.push_back(info.particleeffectlevel()); });

  // A resolution of 1 isn't below 1, so this answer leaves the screen size alone.
  cfg::PBGetQualitySettingResponse answer = Answer(1, 0);
  answer.mutable_device_info()->set_white_list(true);
  answer.mutable_device_info()->set_white_value(9);
  GameQuality::SetCurrentQualityByServer(answer);

  EXPECT_EQ(log().Count("qulity settingData : quality level:2 shader_lod:300 "
                        "particle_effect_level:3 screen_resolution:1  max_screen_resolution:0 "
                        "graphics_tier:1 show_screen_effect:True show_particle_effect:False"),
            1);
  EXPECT_EQ(Stored("QualityLevel"), "2");
  EXPECT_EQ(Stored("ShowParticleEffect"), "False");
  EXPECT_EQ(Stored("WhiteValue"), "9");
  EXPECT_TRUE(GameQualitySetting::GetQualityWhiteList());
  EXPECT_EQ(GameQuality::ParticleLevel(), 3);
  EXPECT_TRUE(GameQuality::ScreenEffect());
  EXPECT_EQ(GameQuality::GetGameQualityConfig().shaderlod(), 300);
  EXPECT_EQ(heard, std::vector<int>{3});
  EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);

  // A setter stores its value, reloads the record from the store and applies it again.
  GameQuality::SetParticleEffect(4);
  EXPECT_EQ(Stored("ParticleEffectLevel"), "4");
  EXPECT_EQ(GameQuality::ParticleLevel(), 4);
  GameQuality::SetSetScreenEffect(false);
  EXPECT_FALSE(GameQuality::ScreenEffect());
  // The second 4 comes from the screen-effect setter: it reloads and applies the whole record, so
  // listeners hear the unchanged particle level again.
  EXPECT_EQ(heard, (std::vector<int>{3, 4, 4}));
}

TEST_F(GameQualityTest, TheResolutionShrinksOnlyBelowOneAndAboveTheMaximum) {
  struct Case {
    int width, height;
    float resolution;
    int maxResolution;
    int wantWidth, wantHeight;
    int events;
  };
  // Row 1: 1920 exceeds 1280, so both sides are halved to 960 x 540. Row 2: 1.0 isn't below 1, so
  // there is neither change nor event. Row 3: 1920 doesn't exceed 1920, so the size stays, yet the
  // event is still expected. Row 4: the longer side is the height, giving 1080 * 0.75 = 810 and
  // 1920 * 0.75 = 1440; the maximum decides whether to scale and doesn't cap the result, as 1440
  // is still above 1000.
  const Case cases[] = {
      {1920, 1080, 0.5f, 1280, 960, 540, 1},
      {1920, 1080, 1.0f, 0, 1920, 1080, 0},
      {1920, 1080, 0.5f, 1920, 1920, 1080, 1},
      {1080, 1920, 0.75f, 1000, 810, 1440, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.resolution) + " max " + std::to_string(c.maxResolution));
    ResetEngine();
    app::ClientEventManager::ResetForTesting();
    g_resolutionEvents = 0;
    Screen(c.width, c.height);
    GameQuality::SetCurrentQualityByServer(Answer(c.resolution, c.maxResolution));
    EXPECT_EQ(engine::Screen::width(), c.wantWidth);
    EXPECT_EQ(engine::Screen::height(), c.wantHeight);
    EXPECT_EQ(GameQuality::mChangeResolutioned, c.wantWidth != c.width);
    // The size before scaling, expected in the rows that don't shrink too.
    EXPECT_EQ(GameQuality::OrginScreenWidth, c.width);
    EXPECT_EQ(ResolutionEvents(), c.events);
  }
  // Counted over all four rows; just the first one ends at this size.
  EXPECT_EQ(log().Count("SetNewResolution mDesScreenWidth:960 mDesScreenHigh:540"), 1);

  // The two resolution setters each keep their own value and apply it.
  ResetEngine();
  Screen(1920, 1080);
  GameQuality::SetScreenResolution(0.5f);
  GameQuality::SetMaxScreenResolution(1280);
  EXPECT_EQ(Stored("ScreenResolution"), "0.5");
  EXPECT_EQ(Stored("MaxScreenResolution"), "1280");
  // Each setter applies the record, yet the width has to end at 1920 * 0.5 = 960 and not be halved
  // again to 480.
  EXPECT_EQ(engine::Screen::width(), 960);
}

TEST_F(GameQualityTest, StoredValuesReadBackAsZeroWhenMissingOrUnparsable) {
  EXPECT_FALSE(GameQualitySetting::HasSetting());
  EXPECT_EQ(GameQualitySetting::GetShaderLod(), 0);
  LocalDatabaseManager::SetStringDatabase(GameQualitySetting::Key("ShaderLod"), "high");
  LocalDatabaseManager::SetStringDatabase(GameQualitySetting::Key("ScreenEffect"), "yes");
  LocalDatabaseManager::SetStringDatabase(GameQualitySetting::Key("ScreenResolution"), "0.5x");
  EXPECT_EQ(GameQualitySetting::GetShaderLod(), 0);
  EXPECT_FALSE(GameQualitySetting::GetScreenEffect());
  EXPECT_EQ(GameQualitySetting::GetScreenResolution(), 0.0f);
  // One for each bad text, each read once. The earlier read of the missing ShaderLod adds none.
  EXPECT_EQ(log().Count(engine::LogType::Exception, "velotra.Marvane."), 3);

  // Every member gets a value other than its default, so one that is lost on the way through the
  // store shows up in the comparison.
  cfg::ConfQualityInfo info;
  info.set_qualitysettingslevel(1);
  info.set_shaderlod(200);
  info.set_particleeffectlevel(2);
  info.set_screenresolution(0.75f);
  info.set_maxscreenresolution(1600);
  info.set_graphicstier(3);
  info.set_showscreeneffect(true);
  info.set_showparticleeffect(true);
  GameQualitySetting::SetQSConf(info);
  EXPECT_TRUE(GameQualitySetting::HasSetting());
  // Compared as bytes because protobuf messages have no equality operator.
  EXPECT_EQ(GameQualitySetting::GetQSConf().SerializeAsString(), info.SerializeAsString());

  GameQualitySetting::SetCPUSetting(2);
  GameQualitySetting::SetQualityWhiteValue(5);
  GameQualitySetting::SetQualityWhiteList(true);
  GameQualitySetting::ClearAllStoredSettings();
  EXPECT_FALSE(GameQualitySetting::HasSetting());
  EXPECT_EQ(GameQualitySetting::GetShaderLod(), 0);
  EXPECT_FALSE(GameQualitySetting::GetQualityWhiteList());
  EXPECT_EQ(GameQualitySetting::GetCPUSetting(), 2);
  EXPECT_EQ(GameQualitySetting::GetQualityWhiteValue(), 5);
  // Kept from the record stored above, although the rest of that record is gone.
  EXPECT_TRUE(GameQualitySetting::GetShowParticleEffect());
}

TEST_F(GameQualityTest, TheHardwareScoringRatesTheDeviceOnce) {
  struct Case {
    const char* what;
    engine::RuntimePlatform platform;
    int memory, cores, gpuMemory, shaderLevel;
    int iosGeneration;  // -1: no generation function
    int level, cpu, gpu, memoryQuality;
  };
  using P = engine::RuntimePlatform;
  // Ratings run from 0, the best, to 2. A value equal to a threshold gets the weaker rating:
  // memory 2048 gives 2, memory 4096 and 6 cores give 1. Little memory also pulls the CPU rating
  // to 2 despite 8 cores, and a shader level of 30 lowers the tier to 2 while all three ratings
  // stay 0. The iPhone rows take their ratings from the generation, not from the zero facts, and
  // the desktop gets 0 throughout despite its low figures.
  const Case cases[] = {
      {"strong phone", P::Android, 8192, 8, 2048, 50, -1, 0, 0, 0, 0},
      {"little memory", P::Android, 2048, 8, 2048, 50, -1, 2, 2, 0, 2},
      {"middle phone", P::Android, 4096, 6, 768, 50, -1, 1, 1, 1, 1},
      {"weak graphics", P::Android, 8192, 2, 256, 50, -1, 2, 2, 2, 0},
      {"old shaders", P::Android, 8192, 8, 2048, 30, -1, 2, 0, 0, 0},
      {"iPhone generation 1", P::IPhonePlayer, 0, 0, 0, 50, 1, 1, 1, 1, 1},
      {"iPhone unknown", P::IPhonePlayer, 0, 0, 0, 50, -1, 0, 0, 0, 0},
      {"desktop", P::LinuxPlayer, 1024, 2, 128, 10, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    GameQuality::ResetForTesting();
    // With a stored quality level HasSetting would be true, and Init would take the stored tier
    // instead of scoring.
    LocalDatabaseManager::DeleteKey(GameQualitySetting::Key("QualityLevel"));
    log().Clear();
    engine::SystemInfoFacts system;
    system.systemMemorySize = c.memory;
    system.processorCount = c.cores;
    system.graphicsMemorySize = c.gpuMemory;
    system.graphicsShaderLevel = c.shaderLevel;
    engine::SystemInfo::Configure(system);
    std::function<int()> generation;
    if (c.iosGeneration >= 0) generation = [g = c.iosGeneration] { return g; };
    GameQuality::Init(c.platform, nullptr, generation);
    EXPECT_EQ(GameQuality::CurQualityLevel(), c.level);
    EXPECT_EQ(GameQuality::CpuQuality(), c.cpu);
    EXPECT_EQ(GameQuality::GpuQuality(), c.gpu);
    EXPECT_EQ(GameQuality::MemoryQuality(), c.memoryQuality);
    EXPECT_EQ(GameQualitySetting::GetCPUSetting(), c.cpu);
    // The expected ratings hold without the configuration documents; their absence is logged as an
    // error and the scoring goes on.
    EXPECT_EQ(log().Count(engine::LogType::Error, "Quality info config failed to load! !"), 1)
        << "no configuration store here";
    EXPECT_EQ(log().Count(engine::LogType::Warning, "DeviceInfor!!! CPU name: "), 1);
    EXPECT_TRUE(GameQuality::mIsInit);
    // A second call has to return early: the device line in the log stays at one.
    GameQuality::Init(c.platform, nullptr, generation);
    EXPECT_EQ(log().Count(engine::LogType::Warning, "DeviceInfor!!! CPU name: "), 1) << "once";
  }
}

TEST_F(GameQualityTest, AStoredSettingIsTakenInsteadOfAScore) {
  Screen(1080, 1920);
  // This key alone makes HasSetting true; the others just fill in the record.
  GameQualitySetting::SetQualityLevel(3);
  GameQualitySetting::SetParticleEffectLevel(2);
  // Left out, it would read as 0, which is below 1 and so a case for scaling the screen.
  GameQualitySetting::SetScreenResolution(1);
  GameQuality::Init(engine::RuntimePlatform::Android, nullptr, nullptr);
  EXPECT_EQ(GameQuality::CurQualityLevel(), 3);
  EXPECT_EQ(GameQuality::ParticleLevel(), 2);
  EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 3);
  EXPECT_EQ(GameQualitySetting::GetCPUSetting(), 0) << "no score was stored";
}

TEST_F(GameQualityTest, HardwareNamesMatchByNameOrByAdjustedVersion) {
  // An empty adjust asks for the name inside the device's name, ignoring case. With "+" the
  // device's number may be higher than the entry's, with "-" lower.
  const std::vector<GameQuality::HardwareEntry> entries = {
      {"Snapdragon 865", 1, ""}, {"Kirin 9", 2, "+"}, {"Helio P6", 3, "-"}};
  struct Case {
    const char* device;
    int match;  // index in entries; -1: none
  };
  // For "Kirin 9" with "+", 990 matches and 5 doesn't; for "Helio P6" with "-", 3 matches and 35
  // doesn't. The last row has more digits than an integer can hold and must give no match.
  const Case cases[] = {
      {"Qualcomm SNAPDRAGON 865 Octa", 0},
      {"kirin 990", 1},
      {"kirin 5", -1},
      {"helio p3", 2},
      {"helio p35", -1},
      {"unkonw", -1},
      {"", -1},
      {"helio p99999999999999999999999", -1},
  };
  for (const Case& c : cases) {
    const GameQuality::HardwareEntry* found = GameQuality::MatchHardware(entries, c.device);
    // Compares addresses: the result points into the caller's vector, so it is valid only as long
    // as that vector is alive and unchanged.
    EXPECT_EQ(found, c.match < 0 ? nullptr : &entries[static_cast<std::size_t>(c.match)])
        << c.device;
  }
}

}  // namespace
}  // namespace platform
