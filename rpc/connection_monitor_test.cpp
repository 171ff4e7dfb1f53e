#include "rpc/connection_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/object.h"
#include "rpc/client_engine.h"
#include "rpc/singleton.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"

namespace rpc {
namespace {

class ConnectionMonitorTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    ClientEngine::ResetForTesting();
    Singleton<ConnectionMonitor>::SetInstance(nullptr);
  }
  void TearDown() override { ClientEngine::ResetForTesting(); }

  static engine::GameObject* MonitorObject(const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<ConnectionMonitor>();
    return go;
  }
};

TEST_F(ConnectionMonitorTest, InstanceCreatesAdoptsOrReplacesCopies) {
  struct Case {
    const char* name;
    std::vector<std::string> placed;  // scene objects carrying a monitor before the first call
    bool adopted;                     // the placed one is the instance
    int errorLines;
  };
  const std::vector<Case> cases = {
      {"none placed: a new object named after the class", {}, false, 0},
      {"one placed: adopted and renamed", {"Placed"}, true, 0},
      {"two placed: both destroyed, a new one", {"A", "B"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngine();
    Singleton<ConnectionMonitor>::SetInstance(nullptr);
    testing_support::LogCapture log;
    std::vector<engine::GameObject*> placed;
    for (const std::string& n : c.placed) placed.push_back(MonitorObject(n));

    ConnectionMonitor* monitor = Singleton<ConnectionMonitor>::Instance();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->gameObject()->name(), "ConnectionMonitor");
    EXPECT_EQ(monitor->gameObject() == (placed.empty() ? nullptr : placed.front()), c.adopted);
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "exists multiple times in violation of singleton "
                        "pattern. Destroying all copies"),
              c.errorLines);
    EXPECT_EQ(engine::Object::FindObjectsOfType<ConnectionMonitor>().size(), 1u);
    EXPECT_EQ(Singleton<ConnectionMonitor>::Instance(), monitor);
  }
}

TEST_F(ConnectionMonitorTest, BackgroundIsPausedAndNotFocused) {
  ConnectionMonitor* monitor = Singleton<ConnectionMonitor>::Instance();
  EXPECT_FALSE(monitor->isBackground());
  struct Step {
    bool pause;  // true: a pause notice with `flag`; false: a focus notice
    bool flag;
    bool background;
  };
  const std::vector<Step> steps = {
      {true, true, false},   // paused but still focused
      {false, false, true},  // focus lost while paused
      {false, true, false},  // focus back
      {false, false, true},  // lost again
      {true, false, false},  // resumed
  };
  for (const Step& s : steps) {
    if (s.pause)
      engine().Pause(s.flag);
    else
      engine().Focus(s.flag);
    EXPECT_EQ(monitor->isBackground(), s.background) << (s.pause ? "pause " : "focus ") << s.flag;
  }
}

// The client engine started on the main thread makes the monitor, whose quit closes it.
TEST_F(ConnectionMonitorTest, ApplicationQuitClosesTheClientEngine) {
  ASSERT_TRUE(ClientEngine::Init().ok());
  ASSERT_EQ(engine::Object::FindObjectsOfType<ConnectionMonitor>().size(), 1u);
  EXPECT_TRUE(ClientEngine::RunTask([] {}));
  engine().RequestQuit();
  Step();
  ASSERT_TRUE(engine().hasQuit());
  EXPECT_FALSE(ClientEngine::RunTask([] {}));  // closed: the pool refuses
}

}  // namespace
}  // namespace rpc
