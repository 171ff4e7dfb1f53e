#include "engine/video_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

using Ev = VideoPlayer::EventType;
using Loc = VideoPlayer::FileLocation;

// A packaged media "video/clip.mp4" of 16000 bytes (one second).
class VideoPlayerTest : public testing_support::EngineTest {
 protected:
  VideoPlayerTest() {
    std::filesystem::create_directories(dir.path() / "StreamingAssets/video");
    std::ofstream(dir.path() / "StreamingAssets/video/clip.mp4", std::ios::binary)
        << std::string(16000, 'v');
    ApplicationFacts facts;
    facts.dataPath = dir.str();
    Application::Configure(facts);
    player = GameObject::Create("video")->AddComponent<VideoPlayer>();
    player->Events += [this](VideoPlayer*, Ev e, int) { events.push_back(e); };
  }
  ~VideoPlayerTest() override { Application::Reset(); }

  testing_support::TempDir dir{"video"};
  VideoPlayer* player = nullptr;
  std::vector<Ev> events;
};

TEST_F(VideoPlayerTest, EventsOverTheClockFromOpenToEnd) {
  ASSERT_TRUE(player->OpenMedia(Loc::RelativeToStreamingAssetsFolder, "video/clip.mp4", true));
  EXPECT_EQ(player->mediaPath(), Application::streamingAssetsPath() + "/video/clip.mp4");
  EXPECT_TRUE(events.empty());
  Step(0.25);
  EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay, Ev::Started}));
  EXPECT_DOUBLE_EQ(player->durationMs(), 1000);
  Step(0.25);
  EXPECT_EQ(events.back(), Ev::FirstFrameReady);
  StepFrames(3, 0.25);
  EXPECT_DOUBLE_EQ(player->currentTimeMs(), 750);
  EXPECT_EQ(events.size(), 3u);
  Step(0.25);
  EXPECT_EQ(events.back(), Ev::FinishedPlaying);
  EXPECT_FALSE(player->isPlaying());
  StepFrames(4, 0.25);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(VideoPlayerTest, LoopingStartsOverAndPausedOpenWaitsForPlay) {
  player->loop = true;
  ASSERT_TRUE(player->OpenMedia(Loc::RelativeToStreamingAssetsFolder, "video/clip.mp4", false));
  StepFrames(3, 0.25);
  EXPECT_EQ(events, (std::vector<Ev>{Ev::ReadyToPlay}));
  player->Play();
  Step(0.25);
  EXPECT_EQ(events.back(), Ev::FirstFrameReady);
  StepFrames(5, 0.25);
  EXPECT_EQ(events.back(), Ev::FinishedPlaying);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->currentTimeMs(), 250);
}

TEST_F(VideoPlayerTest, SeekRewindStopAndAMissingFile) {
  ASSERT_TRUE(player->OpenMedia(Loc::RelativeToStreamingAssetsFolder, "video/clip.mp4", true));
  StepFrames(2);
  player->SeekFast(600);
  EXPECT_DOUBLE_EQ(player->currentTimeMs(), 600);
  player->SeekFast(5000);
  EXPECT_DOUBLE_EQ(player->currentTimeMs(), 1000);
  player->Rewind(true);
  EXPECT_DOUBLE_EQ(player->currentTimeMs(), 0);
  EXPECT_FALSE(player->isPlaying());
  player->Stop();

  events.clear();
  EXPECT_FALSE(player->OpenMedia(Loc::AbsolutePathOrURL, "", true));
  ASSERT_TRUE(player->OpenMedia(Loc::AbsolutePathOrURL, (dir.path() / "none.mp4").string(), true));
  StepFrames(3);
  EXPECT_EQ(events, (std::vector<Ev>{Ev::Error}));
  EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace engine
