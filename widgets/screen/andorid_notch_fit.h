// AndoridNotchFit: the Android half of the notch adapter, over the notch plugin class
// "com.brisquel.notchlib.NotchLibMain" (phone/plugin_registry.h). It makes the plugin object on
// first use, initialises the plugin's notch setting and asks the notch height once: a
// successful answer (0 included) is kept; a failed one answers 0 and is asked again next time.
// Plugin failures are logged as warnings with the failure's message.
//
// Main thread only. The wrapper is owned by its NotchFit; Dispose (or the destructor) forgets
// the plugin object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "phone/plugin_registry.h"

namespace widgets {

class AndoridNotchFit {
 public:
  static constexpr std::string_view kNotchLibClass = phone::PluginRegistry::kNotchClass;

  // The plugin object: the name of the class it was made of.
  struct NotchLib {
    std::string className;
  };

  AndoridNotchFit() = default;
  ~AndoridNotchFit() { Dispose(); }
  AndoridNotchFit(const AndoridNotchFit&) = delete;
  AndoridNotchFit& operator=(const AndoridNotchFit&) = delete;

  // The plugin object, made (without arguments) when there is none; null when it cannot be made.
  const NotchLib* NotchLibObj();
  // The plugin's "API_InitNotchSetting".
  void InitNotchSetting();
  // The kept height, else the plugin's "API_GetNotchHeight" (kept when it answers an int of 0 or
  // more); 0 when the plugin fails or answers something else.
  int GetNotchPixelHeight();
  void Dispose() { _notchLib.reset(); }

  int notchPixelHeight() const { return _notchPixelHeight; }

 private:
  int _notchPixelHeight = -1;  // -1: not asked yet
  std::optional<NotchLib> _notchLib;
};

}  // namespace widgets
