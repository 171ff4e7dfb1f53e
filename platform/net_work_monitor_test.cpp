#include "platform/net_work_monitor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "phone/plugin_registry.h"
#include "testing/log_capture.h"

namespace platform {
namespace {

using phone::PluginRegistry;
using State = NetWorkMonitor::NetState;

void PluginState(int state) {
  PluginRegistry::Instance().SetAnswer(PluginRegistry::kStudioClass, "GetNetState", state);
}

// The plugin's 1 is the local area network, 2 the carrier network; anything else, and a failing
// plugin, is no network.
TEST(NetWorkMonitorTest, ThePluginsStatesMapToTheMonitorsStates) {
  const struct Case {
    int plugin;
    State state;
  } cases[] = {
      {1, State::ReachableViaLocalAreaNetwork},
      {2, State::ReachableViaCarrierDataNetwork},
      {0, State::NotReachable},
      {-1, State::NotReachable},
      {7, State::NotReachable},
  };
  for (const Case& c : cases) {
    PluginState(c.plugin);
    EXPECT_EQ(NetWorkMonitor::GetCurrentNetState(), c.state) << c.plugin;
  }
  PluginRegistry::Instance().FailCalls(PluginRegistry::kStudioClass, "GetNetState");
  EXPECT_EQ(NetWorkMonitor::GetCurrentNetState(), State::NotReachable);
}

// The state is taken when the monitor is made; the poll reads the plugin once per 3 seconds of
// frame time and tells each handler (new, old) only on a change; a handler that throws is a
// warning and the next handler is still told.
TEST(NetWorkMonitorTest, ThePollTellsHandlersOfAChange) {
  testing_support::LogCapture log;
  PluginState(1);
  NetWorkMonitor& monitor = *NetWorkMonitor::GetInstance();
  EXPECT_EQ(monitor.currentNetState(), State::ReachableViaLocalAreaNetwork);

  std::vector<std::pair<State, State>> told;
  auto throwing = std::make_shared<const std::function<void(State, State)>>(
      [](State, State) { throw std::runtime_error("boom"); });
  auto recording = std::make_shared<const std::function<void(State, State)>>(
      [&told](State now, State old) { told.emplace_back(now, old); });
  monitor.RegisterNetworkChangeDelegate(nullptr);
  monitor.RegisterNetworkChangeDelegate(throwing);
  monitor.RegisterNetworkChangeDelegate(recording);
  monitor.RegisterNetworkChangeDelegate(recording);  // once only

  PluginState(2);
  auto& plugins = PluginRegistry::Instance();
  const size_t before = plugins.CallsOf(PluginRegistry::kStudioClass, "GetNetState").size();
  monitor.OnUpdate(1.5f);
  monitor.OnUpdate(1.0f);  // 2.5 s: not yet
  EXPECT_EQ(plugins.CallsOf(PluginRegistry::kStudioClass, "GetNetState").size(), before);
  EXPECT_TRUE(told.empty());
  monitor.OnUpdate(0.5f);  // 3 s
  EXPECT_EQ(plugins.CallsOf(PluginRegistry::kStudioClass, "GetNetState").size(), before + 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_pair(State::ReachableViaCarrierDataNetwork,
                                    State::ReachableViaLocalAreaNetwork));
  EXPECT_EQ(monitor.currentNetState(), State::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "boom"), 1);

  monitor.OnUpdate(3.0f);  // no change: nobody is told
  EXPECT_EQ(told.size(), 1u);

  monitor.UnRegisterNetworkChangeDelegate(recording);
  PluginState(0);
  monitor.OnUpdate(3.0f);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(monitor.currentNetState(), State::NotReachable);
}

}  // namespace
}  // namespace platform
