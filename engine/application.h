// Facts about the running application and the device: platform, folders, versions, language,
// network reachability, frame-rate and background switches, quit, and the free-form settings of
// the device profile (see engine/device_profile.h for where the facts come from). The facts
// themselves are the record ApplicationFacts (engine/application_facts.h).
//
// Main thread only. The facts are process-wide; the program configures them once at start-up
// from the device profile and its command line, tests set them directly with Configure() and
// Reset(). Returned references borrow the current facts and stay valid until the next Configure()
// or Reset().
//
// Folders (absolute once the program has resolved them, no trailing separator):
//   dataPath()            the packaged application folder (read-only content; `--app DIR`)
//   streamingAssetsPath() dataPath() + "/StreamingAssets": the packaged files shipped with the
//                         application
//   persistentDataPath()  the writable folder kept between runs (`--data DIR`); the settings store
//                         (engine/player_prefs.h) lives here
//   temporaryCachePath()  a writable folder for caches; the program's default is
//                         persistentDataPath() + "/cache"
// Before anything is configured every folder is empty.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"

namespace engine {

// The platform the application runs as (numbers as the mainstream engines give them).
enum class RuntimePlatform {
  OSXEditor = 0,
  OSXPlayer = 1,
  WindowsPlayer = 2,
  WindowsEditor = 7,
  IPhonePlayer = 8,
  Android = 11,
  LinuxPlayer = 13,
  LinuxEditor = 16,
  WebGLPlayer = 17,
};

// "Android", "IPhonePlayer", "LinuxPlayer", ... (the enumerator's name).
std::string_view RuntimePlatformName(RuntimePlatform platform);
// The platform named exactly like an enumerator; none for any other text.
std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name);

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

std::string_view NetworkReachabilityName(NetworkReachability reachability);
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view name);

// Everything Application answers: engine/application_facts.h (it carries the device profile's
// JSON document, so only what builds or reads the facts includes it).
struct ApplicationFacts;

class Application {
 public:
  static RuntimePlatform platform();
  // The Windows, Mac or Linux editor.
  static bool isEditor();
  // Android or iPhone.
  static bool isMobilePlatform();

  static const std::string& dataPath();
  static std::string streamingAssetsPath();
  static const std::string& persistentDataPath();
  static const std::string& temporaryCachePath();

  static bool runInBackground();
  static void set_runInBackground(bool value);
  static int targetFrameRate();
  static void set_targetFrameRate(int value);

  static const std::string& version();
  static const std::string& identifier();
  static const std::string& productName();
  static const std::string& systemLanguage();

  static NetworkReachability internetReachability();
  // The network changes while the application runs (the phone stand-ins and tests set it).
  static void set_internetReachability(NetworkReachability value);

  // Asks the application to quit. The first call marks it quitting and calls the quit handler
  // (the engine installs one that quits at the end of the current frame); later calls do
  // nothing.
  static void Quit();
  static bool isQuitting();
  // Installs (or with an empty function removes) the quit handler. When a quit was already asked
  // for, a new handler is called at once, so a quit asked for before the engine existed is not
  // lost.
  static void SetQuitHandler(std::function<void()> handler);

  // A value of the device profile by a dotted path of object keys ("AppConst.LuaBundleMode" is
  // member "LuaBundleMode" of the top-level object "AppConst"); none when any step is missing or
  // not an object. The returned pointer borrows the facts (include <nlohmann/json.hpp> to read
  // the value).
  static const nlohmann::json* ProfileSetting(std::string_view path);
  // Typed reads of ProfileSetting: the fallback when the setting is absent; a setting of another
  // type also gives the fallback, with a warning line naming it. An integer read accepts only
  // integral numbers within the range of int; a number read accepts any number.
  static bool ProfileBool(std::string_view path, bool fallback);
  static int ProfileInt(std::string_view path, int fallback);
  static double ProfileNumber(std::string_view path, double fallback);
  static std::string ProfileString(std::string_view path, std::string_view fallback);
  // A text setting, or none when it is absent (or, with the warning line, of another type).
  static std::optional<std::string> ProfileText(std::string_view path);

  static const ApplicationFacts& facts();
  // Replaces every fact (the quit state and handler stay).
  static void Configure(ApplicationFacts facts);
  // Back to the unconfigured defaults, for Application and SystemInfo; also clears the quit state
  // and the quit handler.
  static void Reset();
};

// How long the screen may stay lit without input: SleepTimeout::NeverSleep, the system's
// setting, or seconds. A fact of the application (Application::Reset restores the system's).
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

// The screen's size and safe area, in pixels (origin at the lower left), from the facts.
class Screen {
 public:
  static int sleepTimeout();
  static void set_sleepTimeout(int value);
  static int width();
  static int height();
  // The safe area; the whole screen when the facts give none.
  static Rect safeArea();
  // Changes the screen's size (the facts' size until the next Configure/Reset) and the
  // full-screen flag.
  static void SetResolution(int width, int height, bool fullScreen);
  static bool fullScreen();
};

// The engine's quality level (an index into the project's quality levels; 0 at start).
class QualitySettings {
 public:
  static int GetQualityLevel();
  static void SetQualityLevel(int level);
};

// What SystemInfo answers; the defaults are those of an unconfigured process.
struct SystemInfoFacts {
  std::string deviceModel = "PC";
  std::string deviceName;
  std::string deviceUniqueIdentifier;
  std::string operatingSystem = "Linux";
  std::string processorType;
  int processorCount = 0;
  int processorFrequency = 0;  // MHz
  int systemMemorySize = 0;    // MB
  std::string graphicsDeviceName;
  int graphicsDeviceID = 0;
  std::string graphicsDeviceType = "Null";  // the graphics API's name
  std::string graphicsDeviceVendor;
  int graphicsDeviceVendorID = 0;
  std::string graphicsDeviceVersion;
  int graphicsMemorySize = 0;  // MB
  bool graphicsMultiThreaded = false;
  int graphicsShaderLevel = 0;
  int maxTextureSize = 0;
  std::string npotSupport = "Full";  // "None", "Restricted" or "Full"
  bool supportsImageEffects = false;
  bool supportsInstancing = false;
  bool supportsRawShadowDepthSampling = false;
  bool supportsRenderTextures = false;
  bool supportsShadows = false;
  float batteryLevel = -1.0f;  // 0..1; -1 when the device has no battery
  std::string batteryStatus =
      "Unknown";  // "Unknown", "Charging", "Discharging", "NotCharging", "Full"
};

// Device data (main thread only; references borrow the facts until the next Configure/Reset).
class SystemInfo {
 public:
  static const std::string& deviceModel();
  static const std::string& deviceName();
  static const std::string& deviceUniqueIdentifier();
  static const std::string& operatingSystem();
  static const std::string& processorType();
  static int processorCount();
  static int processorFrequency();
  static int systemMemorySize();
  static const std::string& graphicsDeviceName();
  static int graphicsDeviceID();
  static const std::string& graphicsDeviceType();
  static const std::string& graphicsDeviceVendor();
  static int graphicsDeviceVendorID();
  static const std::string& graphicsDeviceVersion();
  static int graphicsMemorySize();
  static bool graphicsMultiThreaded();
  static int graphicsShaderLevel();
  static int maxTextureSize();
  static const std::string& npotSupport();
  static bool supportsImageEffects();
  static bool supportsInstancing();
  static bool supportsRawShadowDepthSampling();
  static bool supportsRenderTextures();
  static bool supportsShadows();
  static float batteryLevel();
  static const std::string& batteryStatus();

  static const SystemInfoFacts& facts();
  static void Configure(SystemInfoFacts facts);
};

}  // namespace engine
