#include "engine/audio_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class AudioSourceTest : public testing_support::EngineTest {
 protected:
  AudioSourceTest() {
    clip.set_length(1.0f);
    AudioListener::ResetForTesting();
    source = GameObject::Create("speaker")->AddComponent<AudioSource>();
    source->playOnAwake = false;
  }
  ~AudioSourceTest() override { AudioListener::ResetForTesting(); }

  AudioClip clip{"beep"};
  AudioSource* source = nullptr;
};

TEST(AudioClipTest, LengthFromTheBytesUntilOneIsSet) {
  AudioClip clip("bytes", 24000);
  EXPECT_FLOAT_EQ(clip.length(), 1.5f);
  clip.set_length(0.25f);
  EXPECT_FLOAT_EQ(clip.length(), 0.25f);
}

// Position over the stepped clock: a clip that does not loop ends, a looping one wraps, pauses
// (the source's own and the listener's) hold the position.
TEST_F(AudioSourceTest, PlaysOverTheClockWithLoopAndPauses) {
  struct Case {
    const char* name;
    bool loop;
    bool pauseSource;
    bool pauseListener;
    int frames;  // of 0.25 s
    bool playing;
    float time;
  };
  const std::vector<Case> cases = {
      {"half way", false, false, false, 2, true, 0.5f},
      {"at the end", false, false, false, 4, false, 0.0f},
      {"looping wraps", true, false, false, 5, true, 0.25f},
      {"own pause holds", false, true, false, 6, true, 0.0f},
      {"listener pause holds", true, false, true, 6, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioListener::set_pause(false);
    source->loop = c.loop;
    source->set_clip(&clip);
    source->Play();
    if (c.pauseSource) source->Pause();
    AudioListener::set_pause(c.pauseListener);
    StepFrames(c.frames, 0.25);
    EXPECT_EQ(source->isPlaying(), c.playing);
    EXPECT_FLOAT_EQ(source->time(), c.time);
    source->Stop();
  }
}

TEST_F(AudioSourceTest, UnPauseAndListenerResumeGoOnFromTheHeldPosition) {
  source->set_clip(&clip);
  source->Play();
  StepFrames(1, 0.25);
  source->Pause();
  StepFrames(2, 0.25);
  source->UnPause();
  AudioListener::set_pause(true);
  StepFrames(2, 0.25);
  EXPECT_FLOAT_EQ(source->time(), 0.25f);
  AudioListener::set_pause(false);
  StepFrames(1, 0.25);
  EXPECT_FLOAT_EQ(source->time(), 0.5f);
  EXPECT_EQ(clip.playCount(), 1);
  EXPECT_EQ(source->calls(), (std::vector<std::string>{"Play beep", "Pause", "UnPause"}));
}

TEST_F(AudioSourceTest, PlayWithoutClipDoesNothingAndAGoneClipStopsTheSource) {
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  auto owned = std::make_unique<AudioClip>("gone");
  owned->set_length(10);
  source->set_clip(owned.get());
  source->Play();
  owned.reset();
  Step();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->clip(), nullptr);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipItWasGiven) {
  GameObject* go = GameObject::Create("auto");
  go->SetActive(false);
  auto* s = go->AddComponent<AudioSource>();
  s->set_clip(&clip);
  go->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

}  // namespace
}  // namespace engine
