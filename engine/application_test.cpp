/*
 * Checks what Application, SystemInfo and Screen answer from process-wide state. Most tests fill a
 * facts record, hand it to Configure and read the values back through static accessors; the quit
 * tests drive the quit handler instead. Because that state outlives a test, the fixture resets it
 * around each one, so a test configures what it relies on and can count on the defaults for the
 * rest.
 */
#include "engine/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application_facts.h"
#include "testing/log_capture.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

// Reset runs on both sides: before, so a test starts from the defaults whatever ran earlier, and
// after, so a quit handler that captured a test's locals by reference is not left installed.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { Application::Reset(); }
  void TearDown() override { Application::Reset(); }
  // Records the log output, so a test can count warnings by a part of their text.
  testing_support::LogCapture m_log;
};

TEST_F(ApplicationTest, UnconfiguredFacts) {
  EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(Application::isEditor());
  EXPECT_FALSE(Application::isMobilePlatform());
  EXPECT_EQ(Application::dataPath(), "");
  EXPECT_EQ(Application::streamingAssetsPath(), "");
  EXPECT_EQ(Application::persistentDataPath(), "");
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Application::targetFrameRate(), -1);
  EXPECT_FALSE(Application::isQuitting());
  EXPECT_EQ(Application::ProfileSetting("AppConst"), nullptr);
}

// Each platform is configured in turn, and its name has to survive the round trip through
// RuntimePlatformName and ParseRuntimePlatform.
TEST_F(ApplicationTest, PlatformKinds) {
  struct Case {
    RuntimePlatform platform;
    const char* name;
    bool editor;
    bool mobile;
  };
  const std::vector<Case> cases = {
      {RuntimePlatform::OSXEditor, "OSXEditor", true, false},
      {RuntimePlatform::OSXPlayer, "OSXPlayer", false, false},
      {RuntimePlatform::WindowsPlayer, "WindowsPlayer", false, false},
      {RuntimePlatform::WindowsEditor, "WindowsEditor", true, false},
      {RuntimePlatform::IPhonePlayer, "IPhonePlayer", false, true},
      {RuntimePlatform::Android, "Android", false, true},
      {RuntimePlatform::LinuxPlayer, "LinuxPlayer", false, false},
      {RuntimePlatform::LinuxEditor, "LinuxEditor", true, false},
      {RuntimePlatform::WebGLPlayer, "WebGLPlayer", false, false},
  };
  for (const auto& c : cases) {
    // The expectations below are shared by all rows; the trace adds the platform's name to a
    // failure.
    SCOPED_TRACE(c.name);
    ApplicationFacts facts;
    facts.platform = c.platform;
    Application::Configure(facts);
    EXPECT_EQ(Application::isEditor(), c.editor);
    EXPECT_EQ(Application::isMobilePlatform(), c.mobile);
    EXPECT_EQ(RuntimePlatformName(c.platform), c.name);
    EXPECT_EQ(ParseRuntimePlatform(c.name), c.platform);
  }
  // Parsing is case-sensitive: "Android" is a platform, "android" is none.
  EXPECT_EQ(ParseRuntimePlatform("android"), std::nullopt);
  EXPECT_EQ(ParseRuntimePlatform(""), std::nullopt);
  for (auto r :
       {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
        NetworkReachability::ReachableViaLocalAreaNetwork})
    EXPECT_EQ(ParseNetworkReachability(NetworkReachabilityName(r)), r);
  // Pins the numeric value, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(NetworkReachability::ReachableViaLocalAreaNetwork), 2);
}

TEST_F(ApplicationTest, FoldersAndRuntimeSwitches) {
  ApplicationFacts facts;
  facts.dataPath = "/opt/poker";
  facts.persistentDataPath = "/var/poker";
  facts.temporaryCachePath = "/var/poker/cache";
  Application::Configure(facts);
  EXPECT_EQ(Application::streamingAssetsPath(), "/opt/poker/StreamingAssets");
  EXPECT_EQ(Application::temporaryCachePath(), "/var/poker/cache");

  // The setters change single facts after Configure, without a new record being passed in.
  Application::set_runInBackground(true);
  Application::set_targetFrameRate(60);
  Application::set_internetReachability(NetworkReachability::NotReachable);
  EXPECT_TRUE(Application::runInBackground());
  EXPECT_EQ(Application::targetFrameRate(), 60);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
}

// The handler runs inside the first Quit and calls Quit itself, so the quitting state has to be
// set before the handler is called; otherwise this would recurse without end.
TEST_F(ApplicationTest, QuitCallsTheHandlerOnce) {
  int calls = 0;
  Application::SetQuitHandler([&] {
    ++calls;
    Application::Quit();  // a handler that quits again does not recurse
  });
  Application::Quit();
  Application::Quit();
  EXPECT_TRUE(Application::isQuitting());
  EXPECT_EQ(calls, 1);
  Application::Configure(ApplicationFacts{});  // facts change, the quit state stays
  EXPECT_TRUE(Application::isQuitting());
}

// Here the order is reversed: Quit finds no handler, and SetQuitHandler then calls the new one at
// once, which takes calls from 0 to 1.
TEST_F(ApplicationTest, AQuitBeforeTheHandlerExistsIsNotLost) {
  Application::Quit();
  int calls = 0;
  Application::SetQuitHandler([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  Application::Reset();
  EXPECT_FALSE(Application::isQuitting());
  Application::Quit();  // the handler went with the reset
  EXPECT_EQ(calls, 1);
}

TEST_F(ApplicationTest, ProfileSettingsByPathWithTypedReads) {
  ApplicationFacts facts;
  // "Big" is 5000000000, above the 32-bit limit of 2147483647, and the key "a.b" holds a dot of
  // its own; both are there for the edge cases below.
  facts.settings = nlohmann::json::parse(R"({
    "AppConst": {"LuaBundleMode": false, "SocketPort": 9000, "Ratio": 0.5, "Host": "127.0.0.1",
                 "Big": 5000000000, "Nested": {"Deep": true}},
    "a.b": 1
  })");
  Application::Configure(facts);

  ASSERT_NE(Application::ProfileSetting("AppConst"), nullptr);
  EXPECT_TRUE(Application::ProfileSetting("AppConst")->is_object());
  EXPECT_EQ(Application::ProfileSetting("AppConst.Missing"), nullptr);
  // SocketPort is a number, so the path cannot step into it and ends in null rather than an error.
  EXPECT_EQ(Application::ProfileSetting("AppConst.SocketPort.Sub"), nullptr);
  EXPECT_EQ(Application::ProfileSetting(""), nullptr);
  EXPECT_EQ(Application::ProfileSetting("a.b"), nullptr);  // dots always separate keys

  EXPECT_FALSE(Application::ProfileBool("AppConst.LuaBundleMode", true));
  EXPECT_TRUE(Application::ProfileBool("AppConst.Nested.Deep", false));
  EXPECT_EQ(Application::ProfileInt("AppConst.SocketPort", 1), 9000);
  EXPECT_DOUBLE_EQ(Application::ProfileNumber("AppConst.Ratio", 1), 0.5);
  // An integer is accepted where a number is asked for; the reverse is refused further down.
  EXPECT_DOUBLE_EQ(Application::ProfileNumber("AppConst.SocketPort", 1), 9000.0);
  EXPECT_EQ(Application::ProfileString("AppConst.Host", "x"), "127.0.0.1");
  EXPECT_EQ(Application::ProfileString("AppConst.None", "fallback"), "fallback");
  // AppConst.None was missing and gave its fallback, yet nothing was logged: an absent setting is
  // normal, a mistyped one is not.
  EXPECT_EQ(m_log.Count(LogType::Warning, ""), 0);

  // Wrong types give the fallback with a warning naming the setting.
  EXPECT_TRUE(Application::ProfileBool("AppConst.SocketPort", true));
  // 0.5 is not cut down to 0: a fraction counts as the wrong type for an int.
  EXPECT_EQ(Application::ProfileInt("AppConst.Ratio", 7), 7);
  // The value is an integer but does not fit an int, so the fallback comes back instead of a
  // wrapped number.
  EXPECT_EQ(Application::ProfileInt("AppConst.Big", 7), 7);
  EXPECT_EQ(Application::ProfileString("AppConst.SocketPort", "s"), "s");
  EXPECT_DOUBLE_EQ(Application::ProfileNumber("AppConst.Host", 2.0), 2.0);
  // One warning for each of the five reads above.
  EXPECT_EQ(m_log.Count(LogType::Warning, "AppConst."), 5);
  EXPECT_EQ(m_log.Count(LogType::Warning, "AppConst.Big is number"), 1);
}

TEST_F(ApplicationTest, SystemInfoIsConfiguredAndReset) {
  SystemInfoFacts info;
  info.deviceModel = "Pixel";
  info.processorCount = 8;
  info.batteryLevel = 0.25f;
  SystemInfo::Configure(info);
  EXPECT_EQ(SystemInfo::deviceModel(), "Pixel");
  EXPECT_EQ(SystemInfo::processorCount(), 8);
  EXPECT_FLOAT_EQ(SystemInfo::batteryLevel(), 0.25f);
  // Resetting Application resets SystemInfo too, which is why the fixture needs no second call.
  Application::Reset();
  EXPECT_EQ(SystemInfo::deviceModel(), "PC");
  EXPECT_EQ(SystemInfo::batteryLevel(), -1.0f);
}

// The first Configure leaves the safe area at its zero defaults and gets the full 1080 by 2400;
// the second sets a real one.
TEST_F(ApplicationTest, ScreenSafeAreaIsTheWholeScreenUnlessGiven) {
  ApplicationFacts facts;
  facts.screenWidth = 1080;
  facts.screenHeight = 2400;
  Application::Configure(facts);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 2400);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 2400}));
  facts.safeAreaY = 34;
  facts.safeAreaWidth = 1080;
  facts.safeAreaHeight = 2286;
  Application::Configure(facts);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 34, 1080, 2286}));
  // The far edge is y plus height: 34 + 2286 = 2320, which leaves 80 of the 2400 pixels beyond it.
  EXPECT_FLOAT_EQ(Screen::safeArea().yMax(), 2320);
}

}  // namespace
}  // namespace engine
