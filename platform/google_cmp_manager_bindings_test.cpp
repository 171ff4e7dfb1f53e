#include "platform/google_cmp_manager_bindings.h"

#include <gtest/gtest.h>

#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/game_object.h"
#include "phone/consent_service.h"
#include "platform/age_gate_manager.h"
#include "platform/google_cmp_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

class ConsentBindingsTest : public testing_support::EngineTest {
 protected:
  ConsentBindingsTest() {
    phone::ConsentService::Reset();
    GoogleCmpManager::ResetForTesting();
    ProvideConsentLuaBindings();
    app::LuaBinder::Bind(m_state);
  }
  ~ConsentBindingsTest() override { ProvideConsentLuaBindings(false); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(ConsentBindingsTest, ScriptsAskForConsentAndTrackingUnderTheGatesMode) {
  auto* gate =
      engine::GameObject::Create("AgeGateManager")->AddComponent<platform::AgeGateManager>();
  gate->SetMode(AppMode::Minor);
  ASSERT_TRUE(Run(R"(
    answers = {}
    GoogleCmpManager.InitializeAndShowCMP(function(ok) answers[#answers + 1] = tostring(ok) end)
    GoogleCmpManager.InitializeAndShowCMP(nil)
    AppTrackingTransparencyRequest.RequestATT()
  )"));
  EXPECT_EQ(Eval("table.concat(answers, ',')"), "false");
  EXPECT_EQ(Eval("tostring(GoogleCmpManager.IsInitialized())"), "false");
  EXPECT_EQ(
      log().Count("[ATT] ⚠️ ATT should only be requested in Adult Mode! Current mode: Minor"),
      1);
  gate->SetMode(AppMode::Adult);
  ASSERT_TRUE(Run(R"(
    GoogleCmpManager.InitializeAndShowCMP(function(ok) answers[#answers + 1] = tostring(ok) end)
  )"));
  EXPECT_EQ(Eval("table.concat(answers, ',')"), "false,true");
  EXPECT_EQ(Eval("tostring(GoogleCmpManager.IsInitialized())"), "true");
  EXPECT_EQ(Eval("tostring(GoogleCmpManager.IsNonGDPRRegion())"), "true");
}

}  // namespace
}  // namespace platform
