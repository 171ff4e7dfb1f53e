// YLGame: the account SDK's game record (versions and language), in the least form the game
// manager needs until the account SDK facade is built.
//
// Main thread only. Instance() is a process-wide record.
#pragma once

#include <string>

namespace platform {

class YLGame {
 public:
  static YLGame& Instance();
  std::string GameVersion;
  std::string ResVersion;
  std::string Language;
};

}  // namespace platform
