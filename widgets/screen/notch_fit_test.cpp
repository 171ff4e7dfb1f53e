#include "widgets/screen/notch_fit.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "phone/plugin_registry.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::LogType;
using phone::PluginRegistry;

constexpr std::string_view kLib = PluginRegistry::kNotchClass;

class NotchFitTest : public testing_support::EngineTest {
 protected:
  NotchFitTest() { PluginRegistry::Instance().Reset(); }
  ~NotchFitTest() override {
    PluginRegistry::Instance().Reset();
    engine::Application::Reset();
  }
  static size_t HeightCalls() {
    return PluginRegistry::Instance().CallsOf(kLib, "API_GetNotchHeight").size();
  }
};

TEST_F(NotchFitTest, HeightIsAskedOnceWhenAnsweredAndAgainAfterAFailure) {
  struct Case {
    const char* name;
    phone::PluginValue answer;  // null: the call fails
    int height;
    size_t callsAfterTwoQueries;
    int warnings;
  } cases[] = {
      {"no notch", 0, 0, 1, 0},
      {"notch", 96, 96, 1, 0},
      {"failing plugin", nullptr, 0, 2, 2},
      {"not a number", "tall", 0, 2, 2},
      {"negative", -5, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginRegistry& plugins = PluginRegistry::Instance();
    plugins.Reset();
    log().Clear();
    if (c.answer.is_null())
      plugins.FailCalls(kLib, "API_GetNotchHeight");
    else
      plugins.SetAnswer(kLib, "API_GetNotchHeight", c.answer);
    NotchFit fit;
    EXPECT_EQ(fit.GetNotchPixelHeight(), c.height);
    EXPECT_EQ(fit.GetNotchPixelHeight(), c.height);
    EXPECT_EQ(HeightCalls(), c.callsAfterTwoQueries);
    // The first query initialised the plugin's notch setting, once, on one plugin object.
    EXPECT_EQ(plugins.CallsOf(kLib, "API_InitNotchSetting").size(), 1u);
    EXPECT_EQ(plugins.CallsOf(kLib, "<init>").size(), 1u);
    EXPECT_EQ(log().Count(LogType::Warning, "AndoridNotchFit.GetNotchPixelHeight"), c.warnings);
  }
}

TEST_F(NotchFitTest, TheDeviceProfileGivesTheHeight) {
  engine::ApplicationFacts facts;
  facts.settings = {{"PhonePlugins", {{std::string(kLib), {{"API_GetNotchHeight", 80}}}}}};
  engine::Application::Configure(facts);
  NotchFit fit;
  fit.Init();
  EXPECT_EQ(fit.GetNotchPixelHeight(), 80);
}

TEST_F(NotchFitTest, PluginFailuresAreWarningsAndAnswerNoNotch) {
  PluginRegistry& plugins = PluginRegistry::Instance();
  plugins.FailCalls(kLib, "API_InitNotchSetting");
  plugins.SetAnswer(kLib, "API_GetNotchHeight", 50);
  NotchFit fit;
  fit.Init();
  EXPECT_EQ(log().Count(LogType::Warning, "AndoridNotchFit.InitNotchSetting"), 1);
  EXPECT_EQ(fit.GetNotchPixelHeight(), 50);

  plugins.Reset();
  plugins.FailCalls(kLib, "<init>");
  NotchFit unmade;
  EXPECT_EQ(unmade.GetNotchPixelHeight(), 0);
  EXPECT_EQ(unmade.GetNotchPixelHeight(), 0);
  EXPECT_EQ(log().Count(LogType::Warning, "AndoridNotchFit.NotchLibObj"), 3);
  EXPECT_EQ(HeightCalls(), 0u);
  // Once the plugin can be made, the height is asked.
  plugins.FailCalls(kLib, "<init>", false);
  plugins.SetAnswer(kLib, "API_GetNotchHeight", 30);
  EXPECT_EQ(unmade.GetNotchPixelHeight(), 30);

  // Disposed, the adapter asks through a new plugin object.
  unmade.Dispose();
  EXPECT_EQ(unmade.android(), nullptr);
  EXPECT_EQ(unmade.GetNotchPixelHeight(), 30);
  EXPECT_EQ(HeightCalls(), 2u);
}

TEST_F(NotchFitTest, FitLowersOnlyTheLocalYByThePixelsTheCameraSees) {
  engine::ApplicationFacts facts;
  facts.screenWidth = 1080;
  facts.screenHeight = 1920;
  engine::Application::Configure(facts);
  auto* cam = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
  cam->orthographicSize = 9.6f;  // 100 pixels per unit
  cam->transform()->set_position({0, 0, -100});
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->transform()->set_localScale({0.01f, 0.01f, 0.01f});  // a canvas unit is a pixel
  engine::GameObject* bar = engine::GameObject::Create("bar", canvas->transform());
  auto* rt = bar->AddComponent<engine::RectTransform>();
  bar->transform()->set_localPosition({30, 900, 5});

  NotchFit::Fit(rt, cam, 88);
  const engine::Vector3 p = bar->transform()->localPosition();
  EXPECT_FLOAT_EQ(p.x, 30);
  EXPECT_NEAR(p.y, 812, 1e-2);
  EXPECT_FLOAT_EQ(p.z, 5);
  NotchFit::Fit(nullptr, cam, 88);  // nothing to move
}

}  // namespace
}  // namespace widgets
