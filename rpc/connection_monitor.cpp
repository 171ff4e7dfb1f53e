#include "rpc/connection_monitor.h"

#include "rpc/client_engine.h"

namespace rpc {

void ConnectionMonitor::OnEnable() {
  _isPause = false;
  _isFocus = true;
  _isBackground = false;
}

void ConnectionMonitor::OnApplicationPause(bool paused) {
  _isPause = paused;
  Recompute();
}

void ConnectionMonitor::OnApplicationFocus(bool focused) {
  _isFocus = focused;
  Recompute();
}

void ConnectionMonitor::OnApplicationQuit() { ClientEngine::Close(); }

}  // namespace rpc
