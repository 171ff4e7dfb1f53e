#include "phone/system_share_plugin.h"

#include <string>

#include "phone/plugin_registry.h"

namespace phone {

void SystemSharePlugin::Install(PluginRegistry& registry) {
  using R = engine::Result<PluginValue>;
  auto twoTexts = [](std::string_view method) {
    return [method](const PluginArgs& args) -> R {
      if (args.size() != 2 || !args[0].is_string() || !args[1].is_string())
        return engine::Failure(PluginCode::kBadArguments, std::string(method) + " takes two texts");
      return PluginValue();
    };
  };
  const std::string cls(kClass);
  registry.Register(cls, "<init>", [](const PluginArgs&) -> R { return PluginValue(); });
  registry.Register(cls, "StartSystemShare", twoTexts("StartSystemShare"));
  registry.Register(cls, "SendSMS", twoTexts("SendSMS"));
}

}  // namespace phone
