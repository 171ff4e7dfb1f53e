// Over the real start-up, the scripts' audio functions reach the audio manager.
#include <gtest/gtest.h>

#include "app/util.h"
#include "engine/audio_source.h"
#include "startup/startup_fixture_test.h"
#include "widgets/media/audio_mgr.h"

namespace app {
namespace {

class AudioSeamsTest : public StartupTest {
 protected:
  ~AudioSeamsTest() override {
    if (widgets::AudioMgr::HasInstance()) widgets::AudioMgr::Instance()->Release();
    widgets::AudioMgr::ResetForTesting();
    engine::AudioListener::ResetForTesting();
  }
};

TEST_F(AudioSeamsTest, UtilVolumeAndSwitchGoToTheAudioManager) {
  InstallSeams();
  widgets::AudioMgr::ResetForTesting();
  Util::ChangeAudioVolume(-0.5f);
  widgets::AudioMgr* mgr = widgets::AudioMgr::Instance();
  EXPECT_FLOAT_EQ(mgr->musicVolume, 0.0f);
  EXPECT_FALSE(mgr->SoundSwitch());
  EXPECT_TRUE(engine::AudioListener::pause());
  Util::ChangeAudioVolume(0.7f);
  EXPECT_FLOAT_EQ(mgr->soundVolume, 0.7f);
  EXPECT_FALSE(engine::AudioListener::pause());
  // No clip asked for: stopping is harmless.
  Util::StopBgAudio();
  Util::StopAllEffSound();
  Util::StopEffSound("click");
  EXPECT_EQ(mgr->musicSource()->clip(), nullptr);
}

}  // namespace
}  // namespace app
