#include "phone/permission_plugins.h"

#include <nlohmann/json.hpp>

#include <map>
#include <utility>

#include "engine/application.h"
#include "phone/native_message.h"
#include "phone/plugin_registry.h"

namespace phone {
namespace {

struct State {
  std::map<std::string, bool, std::less<>> granted;
  std::map<std::string, std::optional<std::string>, std::less<>> answers;
  std::optional<double> delay;
  std::optional<std::vector<std::string>> contacts;
};

State& TheState() {
  static State state;
  return state;
}

constexpr std::string_view kGranted = "PERMISSION_GRANTED";

using R = engine::Result<PluginValue>;

// What the user answers to a request; none when the user never does.
std::optional<std::string> AnswerFor(std::string_view permission) {
  if (RuntimePermissions::IsGranted(permission)) return std::string(kGranted);
  const State& s = TheState();
  if (auto a = s.answers.find(permission); a != s.answers.end()) return a->second;
  if (const nlohmann::json* answers = engine::Application::ProfileSetting("Permissions.answers")) {
    auto a = answers->find(std::string(permission));
    if (a != answers->end() && a->is_string()) return a->get<std::string>();
  }
  return std::string(kGranted);
}

// The request of one permission: the answer comes later, as a native message.
PluginRegistry::Method Request(std::string_view permission) {
  return [permission](const PluginArgs&) -> R {
    std::optional<std::string> answer = AnswerFor(permission);
    if (!answer) return PluginValue();
    const State& s = TheState();
    double delay =
        s.delay ? *s.delay : engine::Application::ProfileNumber("Permissions.delaySeconds", 0);
    if (delay < 0) return PluginValue();
    // The user answers when the dialog closes, not when it opens.
    PostLater(delay, [permission, text = *answer] {
      if (text == kGranted) RuntimePermissions::SetGranted(permission, true);
      NativeMessage::Send(std::string(PermissionPlugins::kReceiverObject),
                          std::string(PermissionPlugins::kReceiverMethod), text);
    });
    return PluginValue();
  };
}

std::vector<std::string> Contacts() {
  const State& s = TheState();
  if (s.contacts) return *s.contacts;
  std::vector<std::string> out;
  const nlohmann::json* listed = engine::Application::ProfileSetting("Contacts");
  if (listed == nullptr || !listed->is_array()) return out;
  for (const nlohmann::json& c : *listed)
    out.push_back(c.is_string() ? c.get<std::string>() : c.dump());
  return out;
}

engine::Status NoContactsPermission() {
  return engine::Failure(PluginCode::kCallFailed, "READ_CONTACTS is not granted");
}

}  // namespace

bool RuntimePermissions::IsGranted(std::string_view permission) {
  const State& s = TheState();
  if (auto g = s.granted.find(permission); g != s.granted.end()) return g->second;
  const nlohmann::json* granted = engine::Application::ProfileSetting("Permissions.granted");
  if (granted == nullptr || !granted->is_array()) return false;
  for (const nlohmann::json& name : *granted)
    if (name.is_string() && name.get<std::string>() == permission) return true;
  return false;
}

void RuntimePermissions::SetGranted(std::string_view permission, bool granted) {
  TheState().granted.insert_or_assign(std::string(permission), granted);
}

void PermissionPlugins::SetRequestAnswer(std::string_view permission,
                                         std::optional<std::string> answer) {
  TheState().answers.insert_or_assign(std::string(permission), std::move(answer));
}

void PermissionPlugins::SetDelay(double seconds) { TheState().delay = seconds; }

void PermissionPlugins::SetContacts(std::vector<std::string> contacts) {
  TheState().contacts = std::move(contacts);
}

void PermissionPlugins::Install(PluginRegistry& registry) {
  TheState() = {};
  auto none = [](const PluginArgs&) -> R { return PluginValue(); };

  const std::string granter(kGranterClass);
  registry.Register(granter, "<init>", none);
  registry.Register(granter, "RequestCameraPermission", Request(RuntimePermissions::kCamera));
  registry.Register(granter, "RequestAudioPermission", Request(RuntimePermissions::kRecordAudio));
  registry.Register(granter, "RequestContactsPermission",
                    Request(RuntimePermissions::kReadContacts));
  registry.Register(granter, "OpenSetting", none);
  registry.Register(granter, "IsNotificationEnabled",
                    [](const PluginArgs&) -> R { return PluginValue(true); });

  const std::string contacts(kContactClass);
  auto permitted = [](auto fn) {
    return [fn](const PluginArgs& args) -> R {
      if (!RuntimePermissions::IsGranted(RuntimePermissions::kReadContacts))
        return NoContactsPermission();
      return fn(args);
    };
  };
  registry.Register(contacts, "<init>", none);
  registry.Register(contacts, "getAllContacts", permitted([](const PluginArgs&) -> R {
                      return PluginValue(nlohmann::json(Contacts()).dump());
                    }));
  registry.Register(contacts, "getContactsCount", permitted([](const PluginArgs&) -> R {
                      return PluginValue(static_cast<int>(Contacts().size()));
                    }));
  registry.Register(contacts, "getContactByIndex", permitted([](const PluginArgs& args) -> R {
                      if (args.size() != 1 || !args[0].is_number_integer())
                        return engine::Failure(PluginCode::kBadArguments,
                                               "getContactByIndex takes an index");
                      std::vector<std::string> all = Contacts();
                      std::int64_t i = args[0].get<std::int64_t>();
                      // No contact there: null, as the phone's reader answers.
                      if (i < 0 || i >= static_cast<std::int64_t>(all.size())) return PluginValue();
                      return PluginValue(all[static_cast<size_t>(i)]);
                    }));
  registry.Register(contacts, "hasLoadedContacts",
                    permitted([](const PluginArgs&) -> R { return PluginValue(true); }));

  const std::string battery(kBatteryClass);
  registry.Register(battery, "<init>", none);
  registry.Register(battery, "Init", [](const PluginArgs& args) -> R {
    if (args.size() != 1)
      return engine::Failure(PluginCode::kBadArguments, "Init takes the activity");
    return PluginValue();
  });
  registry.Register(battery, "GetTemperature",
                    [](const PluginArgs&) -> R { return PluginValue(kDefaultTemperature); });
}

}  // namespace phone
