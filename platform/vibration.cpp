#include "platform/vibration.h"

#include <string>

#include "engine/log.h"
#include "phone/plugin_registry.h"

namespace platform {

void Vibration::VibratePeek() {
  auto done = phone::PluginRegistry::Instance().Call(kPluginClass, "VibratePeek");
  if (!done.ok()) engine::Debug::LogWarning("Vibration.VibratePeek: " + done.status().message());
}

}  // namespace platform
