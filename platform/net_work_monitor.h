// NetWorkMonitor: the device's network state with change notices. The state comes from the studio
// plugin's network state (1 a local area network, 2 a carrier network, anything else none) and is
// taken when the monitor is made; OnUpdate polls it every 3 seconds of frame time and tells the
// registered handlers (new state, old state) when it changed. Nothing in the host runs the poll,
// so the state stays the one taken at construction unless a caller pumps OnUpdate.
//
// A plain singleton (GetInstance()); its use is main-thread only (the plugin is).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "foundation/singleton_base.h"

namespace platform {

class NetWorkMonitor : public foundation::SingletonBase<NetWorkMonitor> {
 public:
  enum class NetState {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
  };
  // A change handler, told (current state, old state); handlers are told apart by identity.
  using Handler = std::shared_ptr<const std::function<void(NetState current, NetState old)>>;

  static constexpr float kPollPeriod = 3.0f;

  // The plugin's state, read now.
  static NetState GetCurrentNetState();
  // The state taken at construction, or by the last poll that saw a change.
  NetState currentNetState();

  // Null is ignored; a handler is added once.
  void RegisterNetworkChangeDelegate(const Handler& handler);
  void UnRegisterNetworkChangeDelegate(const Handler& handler);

  // The per-frame poll, with the frame time in seconds. A handler that throws is logged as a
  // warning and the others are still told.
  void OnUpdate(float deltaTime);

  // Tests only (the process reset): back to a fresh monitor, its state read on the next use.
  static void ResetForTesting();

 private:
  friend class foundation::SingletonBase<NetWorkMonitor>;
  NetWorkMonitor();
  static inline NetWorkMonitor* s_made = nullptr;
  void TakeStateIfStale();

  float m_period = kPollPeriod;
  float m_countdown = kPollPeriod;
  NetState m_current = NetState::NotReachable;
  bool m_stale = false;
  std::vector<Handler> m_handlers;
};

}  // namespace platform
