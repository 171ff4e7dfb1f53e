// GUIUtility: the system copy buffer (clipboard) as the engine offers it. The host runs headless,
// so the buffer is an in-process text that lives until the process ends, shared by every engine.
//
// Main thread only, like the rest of the engine's UI; the text is returned by value.
#pragma once

#include <string>

namespace engine {

class GUIUtility {
 public:
  static std::string systemCopyBuffer();
  static void set_systemCopyBuffer(std::string text);
};

}  // namespace engine
