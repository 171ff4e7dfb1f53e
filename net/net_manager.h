// NetManager: the game-server connection, in the least form the start-up needs: the game
// manager's frame pump (UpdateNetwork) and the disconnect at quit, counted. The connection with
// its socket worker, envelope and dispatch replaces this file.
//
// Main thread only. A process-wide plain singleton (GetInstance()).
#pragma once

#include "foundation/singleton_base.h"

namespace net {

class NetManager : public foundation::SingletonBase<NetManager> {
 public:
  void UpdateNetwork(float deltaTime) { ++m_updates; }
  void DisconnectServer() { ++m_disconnects; }
  long updates() const { return m_updates; }
  int disconnects() const { return m_disconnects; }
  // Tests only: the counters back to 0 (app/startup/host_seams.h calls it).
  void ResetForTesting() { m_updates = m_disconnects = 0; }

 private:
  friend class foundation::SingletonBase<NetManager>;
  NetManager() = default;
  long m_updates = 0;
  int m_disconnects = 0;
};

}  // namespace net
