// Vibration: the device-vibration plugin the scripts reach as the static class "Vibration" and
// Util.Vibrate uses: VibratePeek asks the phone for its short "peek" vibration (the plugin class
// "Vibration", method "VibratePeek", phone/plugin_registry.h). A failing plugin is logged as a
// warning and otherwise ignored: a vibration is never worth stopping for.
//
// Main thread only; static, owns nothing.
#pragma once

#include <string_view>

namespace platform {

class Vibration {
 public:
  static constexpr std::string_view kPluginClass = "Vibration";

  static void VibratePeek();
};

}  // namespace platform
