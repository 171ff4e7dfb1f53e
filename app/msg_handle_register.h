// MsgHandleRegister: the hook where the host's own message handlers would be registered. The
// game-server connection registers its handlers itself, so Register does nothing. Any thread.
#pragma once

namespace app {

class MsgHandleRegister {
 public:
  static void Register() {}
};

}  // namespace app
