// The program's start-up configuration: its command-line options and the device profile (a JSON
// file), merged into the facts that Application and SystemInfo answer.
//
// Plain functions without shared state; any thread may parse, but ApplyLaunchConfig changes the
// process-wide facts and belongs to the main thread. Failures come back as a Status holding a
// LaunchCode and a message saying what is wrong; nothing here throws or exits.
//
// Command line (the program name is not part of `args`):
//   --data DIR     persistent folder (Application::persistentDataPath)
//   --app DIR      packaged application folder (Application::dataPath)
//   --profile FILE device profile, see below
//   --frames N     run N frames (N >= 1), then quit cleanly
//   --seconds S    run S seconds (S > 0), then quit cleanly
//   --fps N        target frame rate (N >= 1; Application::targetFrameRate)
//   --help         print the usage and stop
// An option given twice takes the last value. Options override the profile.
//
// Device profile: one JSON object. Two members are the engine's own and are checked strictly (an
// unknown key or a value of the wrong type is an error):
//   "Application": { "platform": "Android" (a RuntimePlatform name), "dataPath": DIR,
//                    "persistentDataPath": DIR, "temporaryCachePath": DIR (relative folders are
//                    taken from the profile file's folder), "runInBackground": bool,
//                    "targetFrameRate": int, "version", "identifier", "productName",
//                    "systemLanguage": texts, "internetReachability": "NotReachable" |
//                    "ReachableViaCarrierDataNetwork" | "ReachableViaLocalAreaNetwork",
//                    "screenWidth", "screenHeight": pixels (ints), "safeAreaX", "safeAreaY",
//                    "safeAreaWidth", "safeAreaHeight": the safe area in pixels (numbers) }
//   "SystemInfo":  { every field of SystemInfoFacts by its name, with its type: texts, integers,
//                    booleans, "batteryLevel" a number }
// A number must fit its field (an integer field takes whole numbers within the range of int, a
// float field numbers within the range of float); another is a wrong type. A profile larger than
// kMaxProfileBytes or nesting deeper than kMaxProfileDepth is refused before it is kept.
// Every other member is free-form: the whole document is kept as Application's settings bag, so
// a manager reads its overrides, e.g. {"AppConst": {"LuaBundleMode": false}}, through
// Application::ProfileBool("AppConst.LuaBundleMode", true).
//
// Defaults for what neither gives: dataPath is the working folder; persistentDataPath is
// $XDG_DATA_HOME/<productName>, else $HOME/.local/share/<productName>, else the working folder's
// "persistent"; temporaryCachePath is persistentDataPath + "/cache". Folders come out absolute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/application_facts.h"
#include "engine/result.h"

namespace engine {

// The start-up configuration's failure codes (0 is success).
enum class LaunchCode : int {
  kOk = 0,
  kBadCommandLine = 1,     // unknown option, missing value, bad number
  kProfileUnreadable = 2,  // the profile file cannot be read
  kProfileInvalid = 3,     // the profile is not JSON, is too large or too deep, or a member has
                           // the wrong key or type
};

// Bounds no device profile comes near: its size in bytes and the nesting of its objects and
// arrays (the top-level object is level 1).
inline constexpr size_t kMaxProfileBytes = 1 << 20;
inline constexpr int kMaxProfileDepth = 64;

// "bad command line", ...; "unknown launch code" for other values.
std::string_view CodeText(LaunchCode code);

struct CommandLineOptions {
  std::optional<std::string> data;
  std::optional<std::string> app;
  std::optional<std::string> profile;
  std::optional<int64_t> frames;
  std::optional<double> seconds;
  std::optional<int> fps;
  bool help = false;
};

// The usage text printed for --help and after an error.
std::string_view CommandLineUsage();

// Parses the options into `out`. Fails (kBadCommandLine) saying what is wrong (unknown option,
// missing value, bad number).
[[nodiscard]] Status ParseCommandLine(std::span<const std::string_view> args,
                                      CommandLineOptions& out);

struct DeviceProfile {
  ApplicationFacts application;
  SystemInfoFacts systemInfo;
};

// Reads a profile document over the facts already in `out` (members it does not name keep their
// value). Relative folders are resolved against `baseFolder`. Fails with kProfileInvalid; then
// `out` is unspecified.
[[nodiscard]] Status ParseDeviceProfile(std::string_view jsonText, const std::string& baseFolder,
                                        DeviceProfile& out);
// Reads the profile file (kProfileUnreadable, kProfileInvalid; the message names the file).
[[nodiscard]] Status LoadDeviceProfile(const std::string& file, DeviceProfile& out);

struct LaunchConfig {
  CommandLineOptions options;
  DeviceProfile profile;
};

// Parses the command line, reads the profile it names, lets the options override it and fills
// the defaults. With --help it stops after the parse (only `options` is meaningful).
[[nodiscard]] Status ResolveLaunchConfig(std::span<const std::string_view> args, LaunchConfig& out);

// Makes the resolved facts the process's facts (Application::Configure, SystemInfo::Configure).
void ApplyLaunchConfig(const LaunchConfig& config);

}  // namespace engine
