#include "engine/device_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/application_facts.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

Status Parse(std::vector<std::string_view> args, CommandLineOptions& out) {
  return ParseCommandLine(args, out);
}

// The message of a failure; empty for success.
std::string Message(const Status& status) { return status.ok() ? std::string() : status.message(); }

TEST(CommandLine, GoodOptions) {
  struct Case {
    std::vector<std::string_view> args;
    CommandLineOptions want;
  };
  auto options = [](auto fill) {
    CommandLineOptions o;
    fill(o);
    return o;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--data", "/d", "--app", "rel/app", "--profile", "p.json", "--frames", "10", "--seconds",
        "2.5", "--fps", "30"},
       options([](CommandLineOptions& o) {
         o.data = "/d";
         o.app = "rel/app";
         o.profile = "p.json";
         o.frames = 10;
         o.seconds = 2.5;
         o.fps = 30;
       })},
      {{"--help"}, options([](CommandLineOptions& o) { o.help = true; })},
      {{"--fps", "60", "--fps", "24"}, options([](CommandLineOptions& o) { o.fps = 24; })},
      {{"--seconds", "1e1"}, options([](CommandLineOptions& o) { o.seconds = 10.0; })},
      {{"--seconds", "0.001"}, options([](CommandLineOptions& o) { o.seconds = 0.001; })},
      {{"--frames", "9223372036854775807"},
       options([](CommandLineOptions& o) { o.frames = INT64_MAX; })},
      {{"--data", "-odd-folder"}, options([](CommandLineOptions& o) { o.data = "-odd-folder"; })},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (auto a : c.args) joined.append(a).append(" ");
    SCOPED_TRACE(joined);
    CommandLineOptions got;
    EXPECT_EQ(Message(Parse(c.args, got)), "");
    EXPECT_EQ(got.data, c.want.data);
    EXPECT_EQ(got.app, c.want.app);
    EXPECT_EQ(got.profile, c.want.profile);
    EXPECT_EQ(got.frames, c.want.frames);
    EXPECT_EQ(got.seconds, c.want.seconds);
    EXPECT_EQ(got.fps, c.want.fps);
    EXPECT_EQ(got.help, c.want.help);
  }
}

TEST(CommandLine, BadOptionsGiveAClearError) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-d", "x"}, "unknown option '-d'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--data"}, "option --data needs a value"},
      {{"--data", ""}, "option --data needs a value"},
      {{"--data", "--app", "x"}, "option --data needs a value"},
      {{"--profile"}, "option --profile needs a value"},
      {{"--frames", "abc"}, "option --frames needs a whole number of at least 1, not 'abc'"},
      {{"--frames", "0"}, "not '0'"},
      {{"--frames", "-3"}, "not '-3'"},
      {{"--frames", "12x"}, "not '12x'"},
      {{"--frames", " 12"}, "not ' 12'"},
      {{"--frames", "1.5"}, "not '1.5'"},
      {{"--frames", "99999999999999999999"}, "not '99999999999999999999'"},
      {{"--seconds", "0"}, "option --seconds needs a number of seconds above 0, not '0'"},
      {{"--seconds", "-1"}, "not '-1'"},
      {{"--seconds", "nan"}, "not 'nan'"},
      {{"--seconds", "inf"}, "not 'inf'"},
      {{"--seconds", "1e999"}, "not '1e999'"},
      {{"--seconds", "2s"}, "not '2s'"},
      {{"--fps", "0"}, "option --fps needs a whole number of at least 1, not '0'"},
      {{"--fps", "3000000000"}, "not '3000000000'"},
      {{"--fps", "29.97"}, "not '29.97'"},
      {{"--fps"}, "option --fps needs a value"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (auto a : c.args) joined.append(a).append(" ");
    SCOPED_TRACE(joined);
    CommandLineOptions got;
    const Status parsed = Parse(c.args, got);
    EXPECT_EQ(CodeOf<LaunchCode>(parsed), LaunchCode::kBadCommandLine);
    EXPECT_THAT(parsed.message(), HasSubstr(c.error));
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  for (const char* option :
       {"--data", "--app", "--profile", "--frames", "--seconds", "--fps", "--help"})
    EXPECT_THAT(std::string(CommandLineUsage()), HasSubstr(option));
}

TEST(DeviceProfileParse, ReadsEveryEngineFactAndKeepsTheWholeDocument) {
  const char* text = R"({
    "Application": {
      "platform": "Android", "dataPath": "app", "persistentDataPath": "/abs/data/",
      "temporaryCachePath": "../cache", "runInBackground": true, "targetFrameRate": 30,
      "version": "1.2", "identifier": "com.example.poker", "productName": "Poker",
      "systemLanguage": "ChineseSimplified", "internetReachability": "ReachableViaCarrierDataNetwork",
      "screenWidth": 1080, "screenHeight": 2400, "safeAreaX": 0, "safeAreaY": 0,
      "safeAreaWidth": 1080, "safeAreaHeight": 2319.5
    },
    "SystemInfo": {
      "deviceModel": "Pixel 7", "deviceName": "phone", "deviceUniqueIdentifier": "abc123",
      "operatingSystem": "Android OS 13 / API-33", "processorType": "ARM64", "processorCount": 8,
      "processorFrequency": 2850, "systemMemorySize": 7680, "graphicsDeviceName": "Mali-G710",
      "graphicsDeviceID": 0, "graphicsDeviceType": "Vulkan", "graphicsDeviceVendor": "ARM",
      "graphicsDeviceVendorID": 5045, "graphicsDeviceVersion": "Vulkan 1.3",
      "graphicsMemorySize": 2048, "graphicsMultiThreaded": true, "graphicsShaderLevel": 50,
      "maxTextureSize": 8192, "npotSupport": "Full", "supportsImageEffects": true,
      "supportsInstancing": true, "supportsRawShadowDepthSampling": true,
      "supportsRenderTextures": true, "supportsShadows": true, "batteryLevel": 0.5,
      "batteryStatus": "Charging"
    },
    "AppConst": {"LuaBundleMode": false, "SocketPort": 9000}
  })";
  DeviceProfile profile;
  ASSERT_EQ(Message(ParseDeviceProfile(text, "/base/profiles", profile)), "");
  const ApplicationFacts& app = profile.application;
  EXPECT_EQ(app.platform, RuntimePlatform::Android);
  EXPECT_EQ(app.dataPath, "/base/profiles/app");
  EXPECT_EQ(app.persistentDataPath, "/abs/data");
  EXPECT_EQ(app.temporaryCachePath, "/base/cache");
  EXPECT_TRUE(app.runInBackground);
  EXPECT_EQ(app.targetFrameRate, 30);
  EXPECT_EQ(app.version, "1.2");
  EXPECT_EQ(app.identifier, "com.example.poker");
  EXPECT_EQ(app.productName, "Poker");
  EXPECT_EQ(app.systemLanguage, "ChineseSimplified");
  EXPECT_EQ(app.internetReachability, NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(app.settings["AppConst"]["SocketPort"], 9000);
  EXPECT_EQ(app.screenWidth, 1080);
  EXPECT_EQ(app.screenHeight, 2400);
  EXPECT_FLOAT_EQ(app.safeAreaHeight, 2319.5f);

  const SystemInfoFacts& info = profile.systemInfo;
  EXPECT_EQ(info.deviceModel, "Pixel 7");
  EXPECT_EQ(info.deviceUniqueIdentifier, "abc123");
  EXPECT_EQ(info.operatingSystem, "Android OS 13 / API-33");
  EXPECT_EQ(info.processorCount, 8);
  EXPECT_EQ(info.systemMemorySize, 7680);
  EXPECT_EQ(info.graphicsDeviceVendorID, 5045);
  EXPECT_EQ(info.graphicsShaderLevel, 50);
  EXPECT_TRUE(info.supportsShadows);
  EXPECT_FLOAT_EQ(info.batteryLevel, 0.5f);
  EXPECT_EQ(info.batteryStatus, "Charging");
}

TEST(DeviceProfileParse, UnnamedFactsKeepTheirValue) {
  DeviceProfile profile;
  profile.application.version = "9.9";
  ASSERT_EQ(
      Message(ParseDeviceProfile(R"({"Application": {"platform": "IPhonePlayer"}})", "/", profile)),
      "");
  EXPECT_EQ(profile.application.platform, RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(profile.application.version, "9.9");
  EXPECT_EQ(profile.systemInfo.deviceModel, SystemInfoFacts{}.deviceModel);
  ASSERT_EQ(Message(ParseDeviceProfile("{}", "/", profile)), "");
}

TEST(DeviceProfileParse, BadProfilesGiveAClearError) {
  struct Case {
    const char* text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", "parse error"},
      {"{\"Application\": {\"platform\": \"Android\",}}", "line 1"},
      {"{\n\"a\": tru\n}", "invalid literal"},
      {"[1, 2]", "the profile must be a JSON object"},
      {"{\"a\": 1} trailing", "parse error"},
      {R"({"Application": []})", "Application must be an object"},
      {R"({"SystemInfo": 5})", "SystemInfo must be an object"},
      {R"({"Application": {"plattform": "Android"}})", "unknown key Application.plattform"},
      {R"({"SystemInfo": {"cpu": "x"}})", "unknown key SystemInfo.cpu"},
      {R"({"Application": {"platform": "Amiga"}})", "Application.platform must be a platform"},
      {R"({"Application": {"platform": "android"}})", "Application.platform must be"},
      {R"({"Application": {"platform": 11}})", "Application.platform must be"},
      {R"({"Application": {"targetFrameRate": "60"}})", "Application.targetFrameRate must be an"},
      {R"({"Application": {"targetFrameRate": 1.5}})", "Application.targetFrameRate must be an"},
      {R"({"Application": {"targetFrameRate": 3000000000}})", "targetFrameRate must be an"},
      {R"({"Application": {"runInBackground": 1}})", "Application.runInBackground must be true"},
      {R"({"Application": {"version": 1.2}})", "Application.version must be a string"},
      {R"({"Application": {"dataPath": ""}})", "Application.dataPath must be a folder"},
      {R"({"Application": {"persistentDataPath": null}})", "persistentDataPath must be a folder"},
      {R"({"Application": {"internetReachability": 2}})", "internetReachability must be"},
      {R"({"SystemInfo": {"processorCount": -3000000000}})", "SystemInfo.processorCount must be"},
      {R"({"SystemInfo": {"batteryLevel": "full"}})", "SystemInfo.batteryLevel must be a number"},
      {R"({"SystemInfo": {"supportsShadows": "yes"}})", "SystemInfo.supportsShadows must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DeviceProfile profile;
    const Status parsed = ParseDeviceProfile(c.text, "/", profile);
    EXPECT_EQ(CodeOf<LaunchCode>(parsed), LaunchCode::kProfileInvalid);
    EXPECT_THAT(parsed.message(), HasSubstr(c.error));
  }
}

TEST(DeviceProfileParse, LimitsOfDepthAndNumberRanges) {
  auto nested = [](int levels) {  // `levels` objects in all, the innermost holding "x": 1
    std::string text = "{\"x\": 1}";
    for (int i = 1; i < levels; ++i) text = "{\"AppConst\": " + text + "}";
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"as deep as allowed", nested(kMaxProfileDepth), ""},
      {"one level too deep", nested(kMaxProfileDepth + 1), "nests deeper than 64 levels"},
      {"hostile depth", std::string(100000, '[') + std::string(100000, ']'),
       "nests deeper than 64 levels"},
      {"largest float", R"({"SystemInfo": {"batteryLevel": 3.4028234663852886e38}})", ""},
      {"lowest float", R"({"SystemInfo": {"batteryLevel": -3.4028234663852886e38}})", ""},
      {"tiny float", R"({"SystemInfo": {"batteryLevel": 1e-60}})", ""},
      {"past float", R"({"SystemInfo": {"batteryLevel": 1e39}})",
       "SystemInfo.batteryLevel must be a number within the range of float"},
      {"below float", R"({"SystemInfo": {"batteryLevel": -1e39}})",
       "SystemInfo.batteryLevel must be a number within the range of float"},
      {"past double", R"({"SystemInfo": {"batteryLevel": 1e400}})", "number overflow"},
      {"largest int", R"({"SystemInfo": {"maxTextureSize": 2147483647}})", ""},
      {"past int", R"({"SystemInfo": {"maxTextureSize": 2147483648}})",
       "SystemInfo.maxTextureSize must be an integer within the range of int"},
      {"below int", R"({"Application": {"targetFrameRate": -2147483649}})",
       "Application.targetFrameRate must be an integer within the range of int"},
      {"past uint64", R"({"SystemInfo": {"maxTextureSize": 18446744073709551616}})",
       "SystemInfo.maxTextureSize must be an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceProfile profile;
    const Status parsed = ParseDeviceProfile(c.text, "/", profile);
    if (c.error.empty()) {
      EXPECT_EQ(Message(parsed), "");
    } else {
      EXPECT_EQ(CodeOf<LaunchCode>(parsed), LaunchCode::kProfileInvalid);
      EXPECT_THAT(parsed.message(), HasSubstr(c.error));
    }
  }
}

class LaunchConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Application::Reset(); }
  void TearDown() override { Application::Reset(); }

  std::string WriteProfile(const std::string& text) {
    std::string file = m_folder + "/profiles/device.json";
    fs::create_directories(m_folder + "/profiles");
    std::ofstream(file) << text;
    return file;
  }

  testing_support::TempDir m_temp{"launch_config_test"};
  std::string m_folder = m_temp.str();
};

TEST_F(LaunchConfigTest, CommandLineOverridesTheProfile) {
  std::string profile = WriteProfile(R"({
    "Application": {"platform": "Android", "dataPath": "app", "persistentDataPath": "data",
                    "targetFrameRate": 30, "runInBackground": true},
    "SystemInfo": {"deviceModel": "Tablet"},
    "AppConst": {"LuaBundleMode": false}
  })");
  std::vector<std::string_view> args = {"--profile",  profile, "--data",
                                        "/cmd/data/", "--fps", "50"};
  LaunchConfig config;
  ASSERT_EQ(Message(ResolveLaunchConfig(args, config)), "");
  const ApplicationFacts& app = config.profile.application;
  EXPECT_EQ(app.persistentDataPath, "/cmd/data");        // option wins
  EXPECT_EQ(app.targetFrameRate, 50);                    // option wins
  EXPECT_EQ(app.dataPath, m_folder + "/profiles/app");   // from the profile
  EXPECT_EQ(app.temporaryCachePath, "/cmd/data/cache");  // default under the data
  EXPECT_EQ(app.platform, RuntimePlatform::Android);
  EXPECT_TRUE(app.runInBackground);

  ApplyLaunchConfig(config);
  EXPECT_EQ(Application::persistentDataPath(), "/cmd/data");
  EXPECT_EQ(Application::streamingAssetsPath(), m_folder + "/profiles/app/StreamingAssets");
  EXPECT_EQ(Application::targetFrameRate(), 50);
  EXPECT_TRUE(Application::isMobilePlatform());
  EXPECT_EQ(SystemInfo::deviceModel(), "Tablet");
  EXPECT_FALSE(Application::ProfileBool("AppConst.LuaBundleMode", true));
}

TEST_F(LaunchConfigTest, ProfileFoldersWinOverDefaultsAndAppOptionIsAbsolute) {
  std::string profile = WriteProfile(R"({"Application": {"temporaryCachePath": "/tmpcache"}})");
  std::string cwd = fs::current_path().string();
  std::vector<std::string_view> args = {"--profile", profile, "--app", "relative/app"};
  LaunchConfig config;
  ASSERT_EQ(Message(ResolveLaunchConfig(args, config)), "");
  EXPECT_EQ(config.profile.application.dataPath, cwd + "/relative/app");
  EXPECT_EQ(config.profile.application.temporaryCachePath, "/tmpcache");
}

TEST_F(LaunchConfigTest, DefaultsWithoutProfileOrOptions) {
  const char* oldXdg = getenv("XDG_DATA_HOME");
  std::optional<std::string> saved = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  setenv("XDG_DATA_HOME", (m_folder + "/xdg").c_str(), 1);
  LaunchConfig config;
  EXPECT_EQ(Message(ResolveLaunchConfig({}, config)), "");
  if (saved) {
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  const ApplicationFacts& app = config.profile.application;
  EXPECT_EQ(app.dataPath, fs::current_path().string());
  EXPECT_EQ(app.persistentDataPath, m_folder + "/xdg/pokerclient");
  EXPECT_EQ(app.temporaryCachePath, m_folder + "/xdg/pokerclient/cache");
  EXPECT_EQ(app.platform, RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(app.targetFrameRate, -1);
}

TEST_F(LaunchConfigTest, HelpStopsAfterTheCommandLine) {
  std::vector<std::string_view> args = {"--help", "--profile", "/missing.json"};
  LaunchConfig config;
  EXPECT_EQ(Message(ResolveLaunchConfig(args, config)), "");
  EXPECT_TRUE(config.options.help);
}

TEST_F(LaunchConfigTest, ProfileErrorsNameTheFile) {
  std::string missing = m_folder + "/missing.json";
  std::string large = m_folder + "/large.json";
  std::ofstream(large) << "{\"a\": \"" << std::string(kMaxProfileBytes, 'x') << "\"}";
  std::string deep = m_folder + "/deep.json";
  std::ofstream(deep) << std::string(100000, '[') << std::string(100000, ']');
  std::string malformed = WriteProfile("{\"Application\": ");
  struct Case {
    std::string file;
    LaunchCode code;
    std::string error;
  };
  const std::vector<Case> cases = {
      {missing, LaunchCode::kProfileUnreadable,
       "device profile " + missing + " cannot be read: No such file or directory"},
      {m_folder, LaunchCode::kProfileUnreadable,
       "device profile " + m_folder + " cannot be read: is a folder"},
      {malformed, LaunchCode::kProfileInvalid, "device profile " + malformed + ": parse error"},
      {large, LaunchCode::kProfileInvalid,
       "device profile " + large + ": larger than 1048576 bytes"},
      {deep, LaunchCode::kProfileInvalid,
       "device profile " + deep + ": nests deeper than 64 levels"},
      {"/dev/zero", LaunchCode::kProfileInvalid,
       "device profile /dev/zero: larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string_view> args = {"--profile", c.file};
    LaunchConfig config;
    const Status resolved = ResolveLaunchConfig(args, config);
    EXPECT_EQ(CodeOf<LaunchCode>(resolved), c.code);
    EXPECT_THAT(resolved.message(), HasSubstr(c.error));
  }
  std::vector<std::string_view> bad = {"--frames", "x", "--profile", missing};
  LaunchConfig config;
  const Status resolved = ResolveLaunchConfig(bad, config);
  EXPECT_EQ(CodeOf<LaunchCode>(resolved), LaunchCode::kBadCommandLine);
  EXPECT_THAT(resolved.message(), HasSubstr("--frames"));
}

}  // namespace
}  // namespace engine
