#include "platform/net_work_monitor.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/seam.h"
#include "platform/plugin_tool.h"

namespace platform {

NetWorkMonitor::NetWorkMonitor() : m_current(GetCurrentNetState()) { s_made = this; }

NetWorkMonitor::NetState NetWorkMonitor::currentNetState() {
  TakeStateIfStale();
  return m_current;
}

void NetWorkMonitor::TakeStateIfStale() {
  if (!m_stale) return;
  m_stale = false;
  m_current = GetCurrentNetState();
}

void NetWorkMonitor::ResetForTesting() {
  if (!s_made) return;
  s_made->m_period = kPollPeriod;
  s_made->m_countdown = kPollPeriod;
  s_made->m_handlers.clear();
  s_made->m_stale = true;
}

NetWorkMonitor::NetState NetWorkMonitor::GetCurrentNetState() {
  switch (PluginTool::instance().GetNetState()) {
    case 1:
      return NetState::ReachableViaLocalAreaNetwork;
    case 2:
      return NetState::ReachableViaCarrierDataNetwork;
    default:
      return NetState::NotReachable;
  }
}

void NetWorkMonitor::RegisterNetworkChangeDelegate(const Handler& handler) {
  if (!handler) return;
  if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
    m_handlers.push_back(handler);
}

void NetWorkMonitor::UnRegisterNetworkChangeDelegate(const Handler& handler) {
  if (!handler) return;
  std::erase(m_handlers, handler);
}

void NetWorkMonitor::OnUpdate(float deltaTime) {
  TakeStateIfStale();
  m_countdown -= deltaTime;
  if (m_countdown > 0) return;
  m_countdown = m_period;
  const NetState now = GetCurrentNetState();
  if (now == m_current) return;
  const NetState old = m_current;
  m_current = now;
  // A copy: a handler may register or unregister handlers while it is told.
  const std::vector<Handler> handlers = m_handlers;
  for (const Handler& h : handlers) {
    try {
      (*h)(now, old);
    } catch (const std::exception& e) {
      engine::Debug::LogWarning(std::string("NetWorkMonitor: a change handler failed: ") +
                                e.what());
    }
  }
}

}  // namespace platform

namespace platform {
namespace {

// Tests return the monitor to a fresh one with engine::ResetProcess() (the singleton itself is
// never destroyed).
const engine::ProcessReset kProcessReset{"platform.NetWorkMonitor", engine::ResetLayer::Platform,
                                         [] { NetWorkMonitor::ResetForTesting(); }};

}  // namespace
}  // namespace platform
