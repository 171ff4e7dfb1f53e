#include "widgets/media/audio_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace widgets {
namespace {

namespace fs = std::filesystem;

// Editor mode over an authoring folder holding the sounds "bgm_a", "bgm_b", "click" and "s0" ..
// "s101" (each two seconds long).
class AudioMgrTest : public testing_support::EngineTest {
 protected:
  AudioMgrTest() {
    fs::path audio = temp.path() / "project/Assets/Arts/audio";
    fs::create_directories(audio);
    std::vector<std::string> names = {"bgm_a", "bgm_b", "click"};
    for (int i = 0; i <= 101; ++i) names.push_back("s" + std::to_string(i));
    for (const std::string& name : names)
      std::ofstream(audio / (name + ".wav"), std::ios::binary) << std::string(32000, 'a');
    engine::ApplicationFacts facts;
    facts.dataPath = (temp.path() / "project/Assets").string();
    engine::Application::Configure(facts);
    assets::AssetManager::ResetForTesting();
    assets::AssetVelotra::ResetForTesting();
    AudioMgr::ResetForTesting();
    engine::AudioListener::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
    EXPECT_NE(assets::AssetVelotra::Instance(), nullptr);
    mgr = AudioMgr::Instance();
  }
  ~AudioMgrTest() override {
    if (AudioMgr::HasInstance()) AudioMgr::Instance()->Release();
    if (assets::AssetVelotra::HasInstance()) assets::AssetVelotra::Instance()->Release();
    if (assets::AssetManager::HasInstance()) assets::AssetManager::Instance()->Release();
    AudioMgr::inVoiceRoom.Reset();
    engine::AudioListener::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  // Plays the effect and steps until its load has ended.
  void Sound(const std::string& name) {
    mgr->CreateSound(name);
    StepFrames(2);
  }
  std::string PlayingOn(int index) const {
    engine::AudioSource* s = mgr->soundSource(index);
    return s && s->isPlaying() && s->clip() ? s->clip()->name() : "";
  }

  testing_support::TempDir temp{"audio_mgr"};
  AudioMgr* mgr = nullptr;
};

TEST_F(AudioMgrTest, SetUpMakesTheListenerAndTheSources) {
  ASSERT_NE(mgr->gameObject()->GetComponent<engine::AudioListener>(), nullptr);
  EXPECT_EQ(mgr->soundObject()->name(), "SoundAudioSource");
  EXPECT_EQ(mgr->musicObject()->name(), "MusicAudioSource");
  EXPECT_EQ(mgr->soundObject()->transform()->parent(), mgr->transform());
  for (int i = 0; i < AudioMgr::SoundAsArrayLen; ++i) {
    ASSERT_NE(mgr->soundSource(i), nullptr);
    EXPECT_FALSE(mgr->soundSource(i)->loop);
    EXPECT_FALSE(mgr->soundSource(i)->playOnAwake);
  }
  EXPECT_TRUE(mgr->musicSource()->loop);
  EXPECT_FLOAT_EQ(mgr->musicSource()->volume, 1.0f);
  EXPECT_FLOAT_EQ(mgr->soundVolume, 0.4f);
  EXPECT_TRUE(mgr->SoundSwitch());
}

TEST_F(AudioMgrTest, EffectsTakeTheSourcesInTurnStartingWithOne) {
  const std::vector<int> expected = {1, 2, 3, 4, 0, 1};
  for (int n = 0; n < 6; ++n) {
    Sound("s" + std::to_string(n));
    EXPECT_EQ(mgr->soundIndex(), expected[n]);
    EXPECT_EQ(PlayingOn(expected[n]), "s" + std::to_string(n));
  }
  // The sixth cut off the first one on source 1.
  EXPECT_EQ(PlayingOn(1), "s5");
}

TEST_F(AudioMgrTest, VolumesClampPauseAndSwitch) {
  struct Case {
    float given;
    float volume;
    bool paused;
    bool switchOn;
  };
  const std::vector<Case> cases = {
      {-0.5f, 0.0f, true, false}, {1.7f, 1.0f, false, true}, {0.0f, 0.0f, true, false},
      {0.5f, 0.5f, false, true},  {1.0f, 1.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    mgr->set_SoundSwitch(true);
    Sound("click");
    mgr->ChangeAudioVolume(c.given);
    // A volume of 0 stops what plays.
    EXPECT_EQ(PlayingOn(mgr->soundIndex()).empty(), !c.switchOn);
    EXPECT_FLOAT_EQ(mgr->soundVolume, c.volume);
    EXPECT_FLOAT_EQ(mgr->musicVolume, c.volume);
    EXPECT_FLOAT_EQ(mgr->musicSource()->volume, c.volume);
    EXPECT_EQ(engine::AudioListener::pause(), c.paused);
    EXPECT_EQ(mgr->SoundSwitch(), c.switchOn);
    mgr->StopAudio();
    Sound("click");
    EXPECT_EQ(PlayingOn(mgr->soundIndex()).empty(), !c.switchOn);
  }
  // Switched off, an effect loads and plays nothing until the switch is set again.
  mgr->ChangeAudioVolume(-0.5f);
  const int index = mgr->soundIndex();
  Sound("s7");
  EXPECT_EQ(mgr->soundIndex(), index);
  EXPECT_FALSE(mgr->audioPools().contains("s7"));
  mgr->set_SoundSwitch(true);
  Sound("s7");
  EXPECT_EQ(PlayingOn(mgr->soundIndex()), "s7");
  mgr->set_SoundSwitch(false);
  EXPECT_EQ(PlayingOn(mgr->soundIndex()), "");
}

TEST_F(AudioMgrTest, EffectVolumeWithAndWithoutTheVoiceRoom) {
  Sound("click");
  EXPECT_FLOAT_EQ(mgr->soundSource(mgr->soundIndex())->volume, 0.4f);
  AudioMgr::inVoiceRoom.Fill([] { return true; });
  Sound("click");
  EXPECT_FLOAT_EQ(mgr->soundSource(mgr->soundIndex())->volume, 0.6f);
}

TEST_F(AudioMgrTest, MusicKeepsTheSameClipPlayingAndSwitchesToAnother) {
  testing_support::LogCapture log;
  mgr->CreateMusic("bgm_a");
  StepFrames(2);
  engine::AudioSource* music = mgr->musicSource();
  ASSERT_TRUE(music->isPlaying());
  EXPECT_EQ(music->clip()->name(), "bgm_a");
  StepFrames(30, 0.02);
  const float position = music->time();
  EXPECT_GT(position, 0.5f);
  mgr->CreateMusic("bgm_a");
  StepFrames(1, 0.0);
  StepFrames(1, 0.0);
  EXPECT_FLOAT_EQ(music->time(), position);
  mgr->CreateMusic("nothing_here");
  StepFrames(2);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "The music file named nothing_here not found!"), 1);
  EXPECT_EQ(music->clip()->name(), "bgm_a");
  mgr->CreateMusic("bgm_b");
  StepFrames(2);
  EXPECT_EQ(music->clip()->name(), "bgm_b");
  EXPECT_TRUE(music->isPlaying());
  mgr->StopMusic();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(music->clip(), nullptr);
}

TEST_F(AudioMgrTest, CacheCountsUsesAndKeepsMissingClipsAsEmptyEntries) {
  testing_support::LogCapture log;
  Sound("click");
  Sound("click");
  Sound("click");
  ASSERT_TRUE(mgr->audioPools().contains("click"));
  EXPECT_EQ(mgr->audioPools().at("click").times, 3);
  EXPECT_EQ(mgr->audioPools().at("click").obj.get(), mgr->soundObject());
  Sound("no_such_sound");
  Sound("no_such_sound");
  ASSERT_TRUE(mgr->audioPools().contains("no_such_sound"));
  EXPECT_EQ(mgr->audioPools().at("no_such_sound").clip.get(), nullptr);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "The clip file was not found!"), 2);
  // Two requests before the first load ends: one entry, counted once.
  mgr->CreateSound("s9");
  mgr->CreateSound("s9");
  StepFrames(2);
  EXPECT_EQ(mgr->audioPools().at("s9").times, 1);
  // Stopping by the clip's own name.
  Sound("s8");
  mgr->StopAudio("s8");
  EXPECT_EQ(PlayingOn(mgr->soundIndex()), "");
  EXPECT_EQ(PlayingOn(mgr->soundIndex() - 1), "s9");
  mgr->StopAudio();
  EXPECT_EQ(PlayingOn(mgr->soundIndex() - 1), "");
  EXPECT_NE(mgr->soundSource(mgr->soundIndex() - 1)->clip(), nullptr);
}

std::vector<std::string> Names(const AudioMgr* mgr) {
  std::vector<std::string> names;
  for (const auto& [name, ref] : mgr->audioPools()) names.push_back(name);
  return names;
}

// A new name's entry releases, before it is added, every entry of the smallest use count present,
// but not a clip that an effect source is still playing.
TEST_F(AudioMgrTest, TrimReleasesTheSmallestUseCountButNotWhatIsPlaying) {
  for (int i = 0; i <= 100; ++i) Sound("s" + std::to_string(i));
  ASSERT_EQ(mgr->audioPools().size(), 101u);
  Sound("s0");  // used twice; cuts off s96
  EXPECT_EQ(mgr->audioPools().at("s0").times, 2);
  Sound("s101");
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"s0", "s100", "s101", "s97", "s98", "s99"}));
  for (int i = 0; i < AudioMgr::SoundAsArrayLen; ++i)
    EXPECT_FALSE(PlayingOn(i).empty()) << "source " << i;
}

TEST_F(AudioMgrTest, TrimWithoutEntriesUsedOnceReleasesTheLowestCountPresent) {
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i <= 100; ++i) Sound("s" + std::to_string(i));
    mgr->StopAudio();
  }
  Sound("s0");
  mgr->StopAudio();
  EXPECT_EQ(mgr->audioPools().at("s0").times, 3);
  Sound("s101");
  EXPECT_EQ(Names(mgr), (std::vector<std::string>{"s0", "s101"}));
}

}  // namespace
}  // namespace widgets
