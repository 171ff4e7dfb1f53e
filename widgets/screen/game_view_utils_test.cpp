#include "widgets/screen/game_view_utils.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/application_facts.h"

namespace widgets {
namespace {

void SetScreen(int width, int height) {
  engine::ApplicationFacts facts = engine::Application::facts();
  facts.screenWidth = width;
  facts.screenHeight = height;
  engine::Application::Configure(facts);
}

class GameViewUtilsTest : public ::testing::Test {
 protected:
  GameViewUtilsTest() { GameViewUtils::ResetForTesting(); }
  ~GameViewUtilsTest() override {
    GameViewUtils::ResetForTesting();
    engine::Application::Reset();
  }
};

TEST_F(GameViewUtilsTest, CameraScaleShowsTheWholeStandardArea) {
  struct Case {
    bool portrait;
    int width, height;
    float scale;
  } cases[] = {
      {true, 1080, 2400, 1.25f},           // taller than the standard: 0.5625 / 0.45
      {true, 1536, 2048, 1.0f},            // wider: limited to 1
      {true, 1080, 1920, 1.0f},            // the standard itself
      {true, 2160, 3840, 1.0f},            // the standard aspect, larger
      {true, 1080, 2436, 2436.0f / 1920},  // 0.5625 / (1080 / 2436)
      {false, 2400, 1080, 1.0f},           // landscape, wider than 16:9
      {false, 1920, 1440, 1.3333334f},     // landscape, 4:3
      {false, 1920, 1080, 1.0f},
      {true, 1080, 0, 1.0f},  // a screen without height gives no ratio: the scale stays 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.portrait ? " portrait" : " landscape"));
    GameViewUtils::ResetForTesting();
    GameViewUtils::set_Portrait(c.portrait);
    SetScreen(c.width, c.height);
    EXPECT_FLOAT_EQ(GameViewUtils::CameraScale(), c.scale);
  }
}

TEST_F(GameViewUtilsTest, TheScaleIsKeptUntilWrittenWithZero) {
  SetScreen(1080, 2400);
  EXPECT_FLOAT_EQ(GameViewUtils::CameraScale(), 1.25f);
  GameViewUtils::set_Portrait(false);
  SetScreen(2400, 1080);
  EXPECT_FLOAT_EQ(GameViewUtils::CameraScale(), 1.25f);
  GameViewUtils::set_CameraScale(0.00005f);  // at or below 0.0001: computed again
  EXPECT_FLOAT_EQ(GameViewUtils::CameraScale(), 1.0f);
  GameViewUtils::set_CameraScale(2.0f);
  EXPECT_FLOAT_EQ(GameViewUtils::CameraScale(), 2.0f);
}

TEST_F(GameViewUtilsTest, StandardsNamesAndRatiosFollowTheOrientation) {
  SetScreen(1080, 2400);
  EXPECT_FLOAT_EQ(GameViewUtils::GameDisplayWidth(), 1080);
  EXPECT_FLOAT_EQ(GameViewUtils::GameDisplayHeight(), 1920);
  EXPECT_EQ(GameViewUtils::DefaultName(), "default_portrait");
  EXPECT_EQ(GameViewUtils::GameSceneName(), "Portrait_Game");
  EXPECT_EQ(GameViewUtils::DisplayRow(), 12);
  EXPECT_EQ(GameViewUtils::DisplayColumn(), 9);
  EXPECT_FLOAT_EQ(GameViewUtils::DeviceRatio(), 0.45f);
  EXPECT_FALSE(GameViewUtils::IsNeedAdjust());  // 0.45 is within the limit 1125 : 2436
  EXPECT_FLOAT_EQ(GameViewUtils::GetScale(), 2400.0f / 1080);
  EXPECT_FLOAT_EQ(GameViewUtils::GetHightScale(), 1.25f);

  GameViewUtils::set_Portrait(false);
  SetScreen(1536, 2048);
  EXPECT_FLOAT_EQ(GameViewUtils::GameDisplayWidth(), 1920);
  EXPECT_FLOAT_EQ(GameViewUtils::StandardRatio(), 1920.0f / 1080);
  EXPECT_EQ(GameViewUtils::DefaultName(), "default_landscape");
  EXPECT_EQ(GameViewUtils::GameSceneName(), "Landscape_Game");
  EXPECT_EQ(GameViewUtils::DisplayRow(), 9);
  EXPECT_EQ(GameViewUtils::DisplayColumn(), 12);
  EXPECT_FLOAT_EQ(GameViewUtils::EditorDisplayWidth(), 1920);
  EXPECT_FLOAT_EQ(GameViewUtils::EditorDisplayHeigth(), 1080);
  EXPECT_TRUE(GameViewUtils::IsNeedAdjust());
  // The height scale was computed once and is kept.
  EXPECT_FLOAT_EQ(GameViewUtils::GetHightScale(), 1.25f);
  EXPECT_FALSE(GameViewUtils::GetInstance()->GetDeffDisplaySet());
  SetScreen(0, 0);
  EXPECT_TRUE(GameViewUtils::GetInstance()->GetDeffDisplaySet());
}

}  // namespace
}  // namespace widgets
