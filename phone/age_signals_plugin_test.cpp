#include "phone/age_signals_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "phone/native_message.h"
#include "phone/plugin_registry.h"
#include "testing/engine_fixture.h"

namespace phone {
namespace {

// Records the native messages that reach its scene object.
class Receiver : public engine::MonoBehaviour, public INativeMessageReceiver {
 public:
  bool OnNativeMessage(std::string_view method, const std::string& text) override {
    if (method != AgeSignalsPlugin::kReceiverMethod) return false;
    got.push_back(nlohmann::json::parse(text, nullptr, false));
    return true;
  }
  std::vector<nlohmann::json> got;
};

class AgeSignalsPluginTest : public testing_support::EngineTest {
 protected:
  AgeSignalsPluginTest() {
    PluginRegistry::Instance().Reset();
    m_receiver = engine::GameObject::Create(std::string(AgeSignalsPlugin::kReceiverObject))
                     ->AddComponent<Receiver>();
  }
  static engine::Status Request(const char* id, int scenario) {
    return PluginRegistry::Instance()
        .Call(AgeSignalsPlugin::kClass, "requestAgeSignals", {id, scenario})
        .status();
  }
  void Profile(nlohmann::json settings) {
    engine::ApplicationFacts facts;
    facts.settings = std::move(settings);
    engine::Application::Configure(facts);
  }
  Receiver* m_receiver = nullptr;
};

TEST_F(AgeSignalsPluginTest, AnswersLaterWithTheScenarioOrWhatItWasToldAndEchoesTheId) {
  ASSERT_TRUE(Request("a", 3).ok());
  EXPECT_TRUE(m_receiver->got.empty()) << "never within the call";
  Step();
  ASSERT_EQ(m_receiver->got.size(), 1u);
  EXPECT_EQ(m_receiver->got[0]["userStatus"], 3);
  EXPECT_EQ(m_receiver->got[0]["requestId"], "a");

  // The profile's answer and delay, then a test's, win over the scenario.
  Profile({{"AgeSignals",
            {{"answer", {{"success", true}, {"userStatus", 4}}}, {"delaySeconds", 0.5}}}});
  ASSERT_TRUE(Request("b", 0).ok());
  StepFrames(20, 0.02);
  EXPECT_EQ(m_receiver->got.size(), 1u) << "not before half a second";
  StepFrames(10, 0.02);
  ASSERT_EQ(m_receiver->got.size(), 2u);
  EXPECT_EQ(m_receiver->got[1]["userStatus"], 4);
  AgeSignalsPlugin::SetAnswer("{broken");
  AgeSignalsPlugin::SetDelay(0);
  ASSERT_TRUE(Request("c", 0).ok());
  Step();
  ASSERT_EQ(m_receiver->got.size(), 3u);
  EXPECT_TRUE(m_receiver->got[2].is_discarded()) << "a text is sent as it is";

  // Never: nothing arrives however long one waits.
  AgeSignalsPlugin::SetDelay(-1);
  ASSERT_TRUE(Request("d", 0).ok());
  StepFrames(300, 0.1);
  EXPECT_EQ(m_receiver->got.size(), 3u);

  // Refused arguments and a failing plugin.
  EXPECT_EQ(
      engine::CodeOf<PluginCode>(PluginRegistry::Instance()
                                     .Call(AgeSignalsPlugin::kClass, "requestAgeSignals", {1, "x"})
                                     .status()),
      PluginCode::kBadArguments);
  PluginRegistry::Instance().FailCalls(AgeSignalsPlugin::kClass, "requestAgeSignals");
  EXPECT_EQ(engine::CodeOf<PluginCode>(Request("e", 0)), PluginCode::kCallFailed);
}

TEST_F(AgeSignalsPluginTest, AMessageWithoutItsReceiverIsDroppedWithAWarning) {
  NativeMessage::Send("Nobody", "OnAgeSignalsResult", "{}");
  NativeMessage::Send(std::string(AgeSignalsPlugin::kReceiverObject), "OnSomethingElse", "{}");
  Step();
  EXPECT_TRUE(m_receiver->got.empty());
  EXPECT_EQ(log().Count(engine::LogType::Warning, "no scene object named Nobody"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "has no receiver for it"), 1);
}

TEST(AgeSignalsPluginScenarios, CannedAnswers) {
  struct Case {
    int scenario;
    bool success;
    int status;
  };
  for (const Case& c : {Case{0, true, 0}, Case{1, true, 1}, Case{2, true, 2}, Case{3, true, 3},
                        Case{4, true, 4}, Case{5, false, 0}, Case{42, true, 0}}) {
    nlohmann::json a = AgeSignalsPlugin::ScenarioAnswer(c.scenario);
    EXPECT_EQ(a["success"], c.success) << c.scenario;
    EXPECT_EQ(a.value("userStatus", 0), c.status) << c.scenario;
  }
  EXPECT_EQ(AgeSignalsPlugin::ScenarioAnswer(5)["errorCode"], -3);
}

}  // namespace
}  // namespace phone
