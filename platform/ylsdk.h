// YLSDK: the account SDK facade, in the least form the game manager needs until the platform
// services are built: it is handed the game record and keeps nothing yet.
//
// Main thread only. Instance() is a process-wide facade.
#pragma once

#include "platform/yl_records.h"

namespace platform {

class YLSDK {
 public:
  static YLSDK& Instance();
  void SetGameInfo(const YLGame& game) {}
};

}  // namespace platform
