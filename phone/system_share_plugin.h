// The stand-in for the app's Android share helper `com.ombrelune.share.AndroidSystemShare`, a
// plugin class of PluginRegistry (phone/plugin_registry.h) with the static methods
// "StartSystemShare" (title, chooser text: opens the system share sheet) and "SendSMS" (phone
// number, text: opens the messaging app). Ours opens nothing: the calls are recorded by the
// registry, which can also make them fail; arguments other than two texts fail.
//
// Main thread only; reset with PluginRegistry::Reset().
#pragma once

#include <string_view>

namespace phone {

class PluginRegistry;

class SystemSharePlugin {
 public:
  static constexpr std::string_view kClass = "com.ombrelune.share.AndroidSystemShare";

 private:
  friend class PluginRegistry;
  static void Install(PluginRegistry& registry);
};

}  // namespace phone
