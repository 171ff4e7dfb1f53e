// ClipBordUtil: the system clipboard text (the engine's system copy buffer). Main thread only.
#pragma once

#include <string>

namespace app {

class ClipBordUtil {
 public:
  static std::string ClipBoard();
  static void set_ClipBoard(std::string text);
};

}  // namespace app
