#include "app/client_event_manager_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_event_bindings.h"
#include "app/client_event_manager.h"
#include "app/game_event_id.h"
#include "app/game_event_id_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

class LuaClientEventTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    foundation::LogManager::ResetForTesting();
    ClientEventManager::ResetForTesting();
    m_state = std::make_unique<bridge::LuaState>();
    bridge::Binder b(*m_state);
    b.BeginModule("");
    RegisterClientEvent(b);
    RegisterClientEventManager(b);
    RegisterGameEventID(b);
    b.EndModule();
    m_state->Start();
  }
  void TearDown() override { m_state.reset(); }
  void Run(const std::string& code) { m_state->DoString(code); }
  template <class T>
  T Global(const char* name) {
    lua_State* L = m_state->L();
    lua_getglobal(L, name);
    T v = bridge::Stack<T>::Get(L, -1);
    lua_pop(L, 1);
    return v;
  }

  std::unique_ptr<bridge::LuaState> m_state;
};

TEST_F(LuaClientEventTest, ScriptHandlersReceiveTheRecordAndItsArguments) {
  Run(R"(
    got = ""
    function OnLogin(e)
      local p = e:GetParams()
      got = got .. e.eventId .. ":" .. e:GetLength() .. ":" .. tostring(p[1]) .. ":" ..
            tostring(p[2]) .. ":" .. tostring(p[3]) .. ";"
    end
    ClientEventHelper.RegisterEvent(GameEventID.LoginEvent, OnLogin)
    ClientEventHelper.RegisterEvent(GameEventID.LoginEvent, OnLogin)
    ClientEventHelper.PushEvent(GameEventID.LoginEvent, true, 3, "x")
  )");
  EXPECT_EQ(Global<std::string>("got"), "100001:3:true:3:x;");
  // A host push with host values.
  ClientEventManager::instance()->PushImmediateEvent(LoginEvent, {false, 7u, std::any()});
  EXPECT_EQ(Global<std::string>("got"), "100001:3:true:3:x;100001:3:false:7:nil;");
  Run("ClientEventHelper.UnRegisterEvent(GameEventID.LoginEvent, OnLogin)");
  ClientEventManager::instance()->PushImmediateEvent(LoginEvent);
  EXPECT_EQ(ClientEventManager::instance()->HandlerCount(LoginEvent), 0);
}

TEST_F(LuaClientEventTest, MethodHandlersWithSelfAreTheirOwnHandlers) {
  Run(R"(
    Panel = {}
    Panel.__index = Panel
    function Panel.new(n) return setmetatable({n = n, hits = 0}, Panel) end
    function Panel:OnEvent(e) self.hits = self.hits + 1 end
    a, b = Panel.new("a"), Panel.new("b")
    ClientEventHelper.RegisterEvent(5001, ClientEventManager_EventDelegate(Panel.OnEvent, a))
    ClientEventHelper.RegisterEvent(5001, ClientEventManager_EventDelegate(Panel.OnEvent, b))
    ClientEventHelper.PushEvent(5001)
    ClientEventHelper.UnRegisterEvent(5001, ClientEventManager_EventDelegate(Panel.OnEvent, a))
    ClientEventHelper.PushEvent(5001)
    hits = a.hits * 10 + b.hits
  )");
  EXPECT_EQ(Global<int>("hits"), 12);
}

TEST_F(LuaClientEventTest, ScriptValuesReachHostHandlersInTheirBusTypes) {
  std::vector<std::string> seen;
  std::size_t count = 0;
  std::string last;
  ClientEventManager::instance()->RegisterEvent(
      42, EventDelegate::FromCallable(
              nullptr, &seen,
              [&](ClientEvent& e) {
                seen.push_back(std::to_string(e.GetParameter<double>(0)));
                seen.push_back(e.GetParameter<bool>(1) ? "true" : "false");
                seen.push_back(e.GetParameter<std::string>(2));
                seen.push_back(e.GetParams()[3].has_value() ? "value" : "absent");
                seen.push_back(e.GetParameter<bridge::LuaRef>(4).IsValid() ? "table" : "none");
                count = e.GetParams().size();
                last = e.GetParameter<std::string>(7);
              },
              "", "host"));
  Run("ClientEventHelper.PushEvent(42, 2.5, true, 'txt', nil, {}, 6, 7, 'eighth')");
  EXPECT_EQ(seen, (std::vector<std::string>{"2.500000", "true", "txt", "absent", "table"}));
  ASSERT_EQ(count, 8u) << "every value after the id travels, not six at most";
  EXPECT_EQ(last, "eighth");
}

TEST_F(LuaClientEventTest, ScriptErrorsInHandlersDoNotStopTheOthers) {
  foundation::LogManager::Instance();
  foundation::LogManager::ReleaseSingle();  // the facade's lines go to the engine log
  Run(R"(
    n = 0
    ClientEventHelper.RegisterEvent(8, function(e) error("script handler failed") end)
    ClientEventHelper.RegisterEvent(8, function(e) n = n + 1 end)
    ClientEventHelper.PushEvent(8)
  )");
  EXPECT_EQ(Global<int>("n"), 1);
  // The bus's own line: event id, owner (none for a free function), function, error text.
  EXPECT_EQ(log().Count("script handler failed"), 1) << "logged once, by the bus";
  EXPECT_EQ(log().Count(engine::LogType::Error, "[Type-1] 8 ---  --- function: 0x"), 1);
}

}  // namespace
}  // namespace app
