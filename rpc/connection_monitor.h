// ConnectionMonitor: the RPC client's scene component that follows whether the application is in
// the background (paused and not focused), and closes the client engine when the application
// quits. The client engine makes it (through Singleton<ConnectionMonitor>) when it starts on the
// main thread while an engine runs; started from another thread, or without an engine, the client
// engine has no monitor and is closed only by its own Close.
//
// Main thread only; the engine owns the component.
#pragma once

#include "engine/component.h"

namespace rpc {

class ConnectionMonitor : public engine::MonoBehaviour {
 public:
  bool isPause() const { return _isPause; }
  bool isFocus() const { return _isFocus; }
  bool isBackground() const { return _isBackground; }

  void OnEnable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  // Closes the client engine (ClientEngine::Close).
  void OnApplicationQuit() override;

 private:
  void Recompute() { _isBackground = _isPause && !_isFocus; }

  bool _isPause = false;
  bool _isFocus = true;
  bool _isBackground = false;
};

}  // namespace rpc
