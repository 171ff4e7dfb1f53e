// AgeSignalsPlugin: the stand-in for the application's Android plugin class that asks the
// platform's age-signals service (`com.ombrelune.agesignals.AgeSignalsPlugin`). It is one of the
// plugin classes of PluginRegistry (phone/plugin_registry.h), with the static methods
// "initialize" () and "requestAgeSignals" (request id text, scenario integer). A request answers
// later, as the phone does, by a native message (phone/native_message.h) to the method
// "OnAgeSignalsResult" of the scene object "AgeSignalsManager", carrying the answer record as
// JSON with the request id echoed.
//
// What it answers, first that applies:
//   - the answer set with SetAnswer();
//   - the device profile's member "AgeSignals" → "answer" (an object, sent as JSON; a text, sent
//     as it is, so a profile can send a broken record);
//   - a canned answer for the scenario: 0 verified adult, 1 supervised 13 to 15, 2 supervised
//     with approval pending, 3 supervised with approval denied, 4 unknown, 5 a network error
//     (code -3); other numbers as 0.
// After how long (real time, stepped in tests): SetDelay(), else the profile's
// "AgeSignals" → "delaySeconds", else at once (the next frame); a negative delay never answers. A
// failing call (as a plugin that throws) is PluginRegistry::FailCalls on the class and method.
//
// Main thread only; its state is reset with PluginRegistry::Reset().
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace phone {

class PluginRegistry;

class AgeSignalsPlugin {
 public:
  static constexpr std::string_view kClass = "com.ombrelune.agesignals.AgeSignalsPlugin";
  static constexpr std::string_view kReceiverObject = "AgeSignalsManager";
  static constexpr std::string_view kReceiverMethod = "OnAgeSignalsResult";
  static constexpr double kDefaultDelaySeconds = 0;

  // The canned answer of a scenario (without the request id).
  static nlohmann::json ScenarioAnswer(int scenario);

  // Tests: the answer (an object, or a text sent as it is) and the delay of every later request,
  // until Reset.
  static void SetAnswer(nlohmann::json answer);
  static void SetDelay(double seconds);

 private:
  friend class PluginRegistry;
  // Adds the class to the registry and forgets the answer and delay set.
  static void Install(PluginRegistry& registry);
};

}  // namespace phone
