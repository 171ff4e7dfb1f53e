#include "widgets/screen/andorid_notch_fit.h"

#include <limits>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "phone/plugin_registry.h"

namespace widgets {

namespace {

void Warn(std::string_view op, const std::string& message) {
  engine::Debug::LogWarning("AndoridNotchFit." + std::string(op) + ": " + message);
}

}  // namespace

const AndoridNotchFit::NotchLib* AndoridNotchFit::NotchLibObj() {
  HOST_ASSERT_MAIN_THREAD("AndoridNotchFit::NotchLibObj");
  if (_notchLib) return &*_notchLib;
  engine::Status made = phone::PluginRegistry::Instance().Construct(kNotchLibClass);
  if (!made.ok()) {
    Warn("NotchLibObj", made.message());
    return nullptr;
  }
  _notchLib = NotchLib{std::string(kNotchLibClass)};
  return &*_notchLib;
}

void AndoridNotchFit::InitNotchSetting() {
  const NotchLib* lib = NotchLibObj();
  if (lib == nullptr) return;
  engine::Result<phone::PluginValue> done =
      phone::PluginRegistry::Instance().Call(lib->className, "API_InitNotchSetting");
  if (!done.ok()) Warn("InitNotchSetting", done.status().message());
}

int AndoridNotchFit::GetNotchPixelHeight() {
  if (_notchPixelHeight >= 0) return _notchPixelHeight;
  const NotchLib* lib = NotchLibObj();
  if (lib == nullptr) return 0;
  engine::Result<phone::PluginValue> answer =
      phone::PluginRegistry::Instance().Call(lib->className, "API_GetNotchHeight");
  if (!answer.ok()) {
    Warn("GetNotchPixelHeight", answer.status().message());
    return 0;
  }
  const phone::PluginValue& v = answer.value();
  if (!v.is_number_integer() || v.get<long long>() < 0 ||
      v.get<long long>() > std::numeric_limits<int>::max()) {
    Warn("GetNotchPixelHeight", "not a height in pixels: " + v.dump());
    return 0;
  }
  _notchPixelHeight = v.get<int>();
  return _notchPixelHeight;
}

}  // namespace widgets
