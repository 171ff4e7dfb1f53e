#include "platform/battery_manager.h"

#include <string>

#include "engine/log.h"
#include "engine/seam.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"

namespace platform {

using phone::PermissionPlugins;
using phone::PluginRegistry;

void BatteryManager::Init() {
  PluginRegistry& plugins = PluginRegistry::Instance();
  if (!m_plugin) {
    if (engine::Status made = plugins.Construct(PermissionPlugins::kBatteryClass); !made) {
      engine::Debug::LogError("BatteryManager Init: " + made.message());
      return;
    }
    m_plugin = true;
  }
  auto started = plugins.Call(PermissionPlugins::kBatteryClass, "Init",
                              {std::string(PluginRegistry::kActivity)});
  if (!started) engine::Debug::LogError("BatteryManager Init: " + started.message());
}

int BatteryManager::GetTemperature() {
  if (m_plugin) {
    auto reading =
        PluginRegistry::Instance().Call(PermissionPlugins::kBatteryClass, "GetTemperature");
    if (reading && reading->is_number_integer()) {
      BatteryT = reading->get<std::int32_t>();
    } else {
      engine::Debug::LogError("BatteryManager GetTemperature: " +
                              (reading ? std::string("not a number") : reading.message()));
    }
  }
  return BatteryT / 10;
}

struct BatteryManagerReset {
  static void Reset() {
    BatteryManager::BatteryT = 0;
    BatteryManager::m_plugin = false;
  }
};

namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.BatteryManager", engine::ResetLayer::Platform,
                                         [] { BatteryManagerReset::Reset(); }};

}  // namespace
}  // namespace platform
