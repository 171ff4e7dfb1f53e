// PluginRegistry: the phone's native plugin classes, called by class and method name as the
// application calls its Android plugins. The classes below are built in and answer from the device
// profile: the account SDK's tools (`com.yurtel.plugin.tools.NativePluginTools`), the app's
// device-id class (`com.ombrelune.kvex.KvexTools`), the studio's plugin
// (`com.halvgrimo.plugintool.PluginTool`: phone/studio_plugin.h), the notch library
// (`com.brisquel.notchlib.NotchLibMain`) and the age-signals plugin
// (`com.ombrelune.agesignals.AgeSignalsPlugin`, which answers later: phone/age_signals_plugin.h).
//
//   auto id = PluginRegistry::Instance().Call("com.ombrelune.kvex.KvexTools", "getDeviceId",
//                                             {PluginRegistry::kActivity});
//
// Answers. A method answers, in this order: the value set with SetAnswer(); the value of the
// device profile's member "PhonePlugins" → class name → method name (e.g. {"PhonePlugins":
// {"com.ombrelune.kvex.KvexTools": {"getDeviceId": "abc"}}}); the method's own default, read from
// the device facts (SystemInfo, Application). Every call, also a failing one, is recorded with
// its arguments. FailCalls() makes a method fail (as a plugin that throws) until cleared.
//
// Main thread only. Instance() is process-wide; tests reset it with Reset().
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/result.h"

namespace phone {

// Arguments and answers of plugin calls.
using PluginValue = nlohmann::json;
using PluginArgs = std::vector<PluginValue>;

// The failures of a plugin call (0 is success).
enum class PluginCode : int {
  kOk = 0,
  kNoSuchClass = 1,   // no plugin class of that name
  kNoSuchMethod = 2,  // the class has no method of that name
  kCallFailed = 3,    // the plugin failed (asked for with FailCalls)
  kBadArguments = 4,  // the arguments do not fit the method
};

// "no such plugin class", ...; "unknown plugin code" for other values.
std::string_view CodeText(PluginCode code);

struct PluginCall {
  std::string className;
  std::string method;  // "<init>" for a construction
  PluginArgs args;
};

class PluginRegistry {
 public:
  // The application's current activity, as the first argument of most plugin calls.
  static constexpr std::string_view kActivity = "currentActivity";
  static constexpr std::string_view kToolsClass = "com.yurtel.plugin.tools.NativePluginTools";
  static constexpr std::string_view kDeviceIdClass = "com.ombrelune.kvex.KvexTools";
  static constexpr std::string_view kStudioClass = "com.halvgrimo.plugintool.PluginTool";
  // The notch library: "API_InitNotchSetting" and "API_GetNotchHeight" (an int of pixels).
  static constexpr std::string_view kNotchClass = "com.brisquel.notchlib.NotchLibMain";

  // A method's default answer from the call's arguments (a failure for arguments it refuses).
  using Method = std::function<engine::Result<PluginValue>(const PluginArgs&)>;

  static PluginRegistry& Instance();
  // Back to the built-in classes, no recorded calls, no answers set, nothing failing.
  void Reset();

  // Adds (or replaces) a method of a class, making the class when it is new.
  void Register(std::string_view className, std::string_view method, Method fn);

  // Makes an object of the class (recorded as method "<init>"); fails for an unknown class.
  engine::Status Construct(std::string_view className);
  // Calls a method (static or instance: the stand-ins keep no object state).
  engine::Result<PluginValue> Call(std::string_view className, std::string_view method,
                                   PluginArgs args = {});

  // Answers `value` for the method instead of its default, until Reset().
  void SetAnswer(std::string_view className, std::string_view method, PluginValue value);
  // Makes the method fail (kCallFailed) until called again with false; "<init>" makes the
  // construction fail.
  void FailCalls(std::string_view className, std::string_view method, bool fail = true);

  const std::vector<PluginCall>& Calls() const { return m_calls; }
  // The recorded calls of one method, in order.
  std::vector<PluginCall> CallsOf(std::string_view className, std::string_view method) const;
  void ClearCalls() { m_calls.clear(); }

 private:
  PluginRegistry();
  using Key = std::pair<std::string, std::string>;
  std::map<std::string, std::map<std::string, Method, std::less<>>, std::less<>> m_classes;
  std::map<Key, PluginValue> m_answers;
  std::map<Key, bool> m_failing;
  std::vector<PluginCall> m_calls;
};

}  // namespace phone
