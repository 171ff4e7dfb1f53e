#include "update/launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"

namespace update {
namespace {

using engine::LogType;

// The launcher with a stand-in for the application frame's start-up that takes a given number of
// frames and notes whether the scripts' auto-login was asked for before it ended.
class LauncherGameTest : public testing_support::EngineTest {
 protected:
  static inline int s_frames = 0;
  static inline int s_autoLoginsAtEnd = -1;
  static inline testing_support::LogCapture* s_log = nullptr;

  static engine::Routine StandInStartUp() {
    for (int i = 0; i < s_frames; ++i) co_await engine::NextFrame{};
    s_autoLoginsAtEnd = s_log->Count(LogType::Log, "AutoLogin is null");
  }
};

TEST_F(LauncherGameTest, TheAutoLoginFollowsTheWholeStartUpOnceAndOneFrameLater) {
  s_log = &log();
  for (int frames : {0, 3}) {  // a start-up that ends without yielding, and one that waits
    SCOPED_TRACE(frames);
    s_frames = frames;
    s_autoLoginsAtEnd = -1;
    LauncherGame::startUp.Fill([] { return StandInStartUp(); });
    auto* launcher = engine::GameObject::Create("LauncherGame")->AddComponent<LauncherGame>();
    const int before = log().Count(LogType::Log, "AutoLogin is null");
    engine::Coroutine* run = launcher->StartCoroutine(launcher->Launch());
    int stepped = 0;
    while (!engine::detail::IsDone(run) && stepped < 20) {
      Step();
      ++stepped;
    }
    // No Lua state here: the auto-login is asked for and finds no function.
    EXPECT_EQ(s_autoLoginsAtEnd, before);
    EXPECT_EQ(log().Count(LogType::Log, "AutoLogin is null"), before + 1);
    EXPECT_EQ(stepped, frames + 1);
  }
}

TEST_F(LauncherGameTest, WithoutAStartUpTheAutoLoginIsStillAskedForOnce) {
  auto* launcher = engine::GameObject::Create("LauncherGame")->AddComponent<LauncherGame>();
  EXPECT_TRUE(RunRoutine(launcher->Launch(), 5));
  EXPECT_EQ(log().Count(LogType::Log, "AutoLogin is null"), 1);
}

}  // namespace
}  // namespace update
