#include "phone/age_signals_plugin.h"

#include <string>
#include <utility>

#include "engine/application.h"
#include "phone/native_message.h"
#include "phone/plugin_registry.h"

namespace phone {
namespace {

struct Overrides {
  std::optional<nlohmann::json> answer;
  std::optional<double> delay;
};

Overrides& TheOverrides() {
  static Overrides overrides;
  return overrides;
}

// A supervised user's install id, as the service gives it.
constexpr std::string_view kInstallId = "7f1c2a9e-5b3d-4e8f-9a61-0c2d4b6e8a10";
// 2026-11-02 09:30:00 UTC.
constexpr std::int64_t kApprovalDate = 1793611800000;

}  // namespace

nlohmann::json AgeSignalsPlugin::ScenarioAnswer(int scenario) {
  auto supervised = [](int status, std::string_view name) {
    return nlohmann::json{{"success", true},        {"userStatus", status},
                          {"userStatusName", name}, {"ageLower", 13},
                          {"ageUpper", 15},         {"installId", kInstallId},
                          {"isVerified", false},    {"isUserStatusNull", false}};
  };
  switch (scenario) {
    case 1:
      return supervised(1, "SUPERVISED");
    case 2: {
      nlohmann::json a = supervised(2, "SUPERVISED_APPROVAL_PENDING");
      a["mostRecentApprovalDate"] = kApprovalDate;
      return a;
    }
    case 3:
      return supervised(3, "SUPERVISED_APPROVAL_DENIED");
    case 4:
      return {{"success", true},
              {"userStatus", 4},
              {"userStatusName", "UNKNOWN"},
              {"isVerified", false},
              {"isUserStatusNull", false}};
    case 5:
      return {{"success", false},
              {"errorCode", -3},
              {"errorMessage", "Network connection failed"},
              {"isUserStatusNull", true}};
    default:
      return {{"success", true},
              {"userStatus", 0},
              {"userStatusName", "VERIFIED"},
              {"isVerified", true},
              {"isUserStatusNull", false}};
  }
}

void AgeSignalsPlugin::SetAnswer(nlohmann::json answer) {
  TheOverrides().answer = std::move(answer);
}

void AgeSignalsPlugin::SetDelay(double seconds) { TheOverrides().delay = seconds; }

void AgeSignalsPlugin::Install(PluginRegistry& registry) {
  TheOverrides() = {};
  using R = engine::Result<PluginValue>;
  const std::string cls(kClass);
  registry.Register(cls, "<init>", [](const PluginArgs&) -> R { return PluginValue(); });
  registry.Register(cls, "initialize", [](const PluginArgs&) -> R { return PluginValue(); });
  registry.Register(cls, "requestAgeSignals", [](const PluginArgs& args) -> R {
    if (args.size() != 2 || !args[0].is_string() || !args[1].is_number_integer())
      return engine::Failure(PluginCode::kBadArguments, "bad arguments for requestAgeSignals");
    const Overrides& o = TheOverrides();
    nlohmann::json answer;
    if (o.answer) {
      answer = *o.answer;
    } else if (const nlohmann::json* p = engine::Application::ProfileSetting("AgeSignals.answer")) {
      answer = *p;
    } else {
      answer = ScenarioAnswer(args[1].get<int>());
    }
    std::string text;
    if (answer.is_string()) {
      text = answer.get<std::string>();
    } else {
      if (answer.is_object()) answer["requestId"] = args[0];
      text = answer.dump();
    }
    double delay = o.delay ? *o.delay
                           : engine::Application::ProfileNumber("AgeSignals.delaySeconds",
                                                                kDefaultDelaySeconds);
    NativeMessage::Send(std::string(kReceiverObject), std::string(kReceiverMethod), std::move(text),
                        delay);
    return PluginValue();
  });
}

}  // namespace phone
