#include "platform/yl_game.h"

namespace platform {

YLGame& YLGame::Instance() {
  static YLGame game;
  return game;
}

}  // namespace platform
