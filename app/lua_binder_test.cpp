#include "app/lua_binder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/lua_manager.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

using engine::LogType;

class LuaBinderTest : public testing_support::EngineTest {
 protected:
  std::string Eval(std::string_view expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(LuaBinderTest, BindRegistersTheTreeAndLogsItsTime) {
  LuaBinder::Bind(m_state);
  EXPECT_EQ(log().Count(LogType::Log, "Register lua type cost time: "), 1);
  EXPECT_EQ(m_state.LuaGetTop(), 0);
  // The debug logger, engine classes, delegates and the Lua host are reachable by their names.
  m_state.DoString("Debugger.Log('from lua')");
  EXPECT_EQ(log().Count(LogType::Log, "from lua"), 1);
  EXPECT_EQ(Eval("type(Engine.GameObject.Find)"), "function");
  EXPECT_EQ(Eval("type(System.Action_int)"), "function");
  EXPECT_EQ(Eval("type(System.Comparison_string)"), "function");
  EXPECT_EQ(Eval("type(LuaFramework.LuaManager)"), "table");
  EXPECT_EQ(Eval("LuaFramework.LuaManager.OutLog"), "false");
  EXPECT_EQ(Eval("type(QNNetwork)"), "table");  // modules exist even while their slots are empty
  EXPECT_EQ(Eval("Engine.Time.frameCount"), std::to_string(engine::Time::frameCount()));
}

TEST_F(LuaBinderTest, EngineObjectsAreCheckedHandles) {
  LuaBinder::Bind(m_state);
  engine::GameObject* go = engine::GameObject::Create("Door");
  m_state.DoString(
      "door = Engine.GameObject.Find('Door'); name = door.name; door:SetActive(false)");
  EXPECT_EQ(Eval("name"), "Door");
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(Eval("door.transform.gameObject == door"), "true");
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(Eval("Bridge.IsAlive(door)"), "false");
  try {
    m_state.DoString("door:SetActive(true)");
    ADD_FAILURE() << "a destroyed object must raise";
  } catch (const bridge::LuaException& e) {
    EXPECT_NE(std::string(e.what()).find("GameObject"), std::string::npos) << e.what();
  }
  // A wrong argument raises a Lua error naming the member.
  try {
    m_state.DoString("Engine.GameObject.Find({})");
    ADD_FAILURE() << "a wrong argument must raise";
  } catch (const bridge::LuaException& e) {
    EXPECT_NE(std::string(e.what()).find("GameObject.Find"), std::string::npos) << e.what();
  }
}

TEST_F(LuaBinderTest, TheWalkFollowsTheTreeOrder) {
  // Classes, then delegates, then sub-modules, each module opened around its contents.
  std::vector<std::string> order;
  auto rec = [&order](std::string what) {
    return [&order, what](bridge::Binder& b) { order.push_back(what + "@" + b.QualifiedName("")); };
  };
  LuaBindModule tree{"", {{"A", rec("A")}, {"Empty", {}}}, {{"dA", rec("dA")}}, {}};
  tree.modules.push_back({"M.N", {{"B", rec("B")}}, {}, {{"Sub", {}, {{"dB", rec("dB")}}, {}}}});
  tree.modules.push_back({"Z", {{"C", rec("C")}}, {}, {}});
  {
    bridge::Binder binder(m_state);
    LuaBinder::BindTree(binder, tree);
  }
  EXPECT_EQ(m_state.LuaGetTop(), 0);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0].substr(0, 2), "A@");
  EXPECT_EQ(order[1].substr(0, 3), "dA@");
  EXPECT_NE(order[2].find("M.N"), std::string::npos) << order[2];
  EXPECT_NE(order[3].find("M.N.Sub"), std::string::npos) << order[3];
  EXPECT_NE(order[4].find("Z"), std::string::npos) << order[4];
}

TEST_F(LuaBinderTest, TheClassesOfThisLayerSitInTheirSlots) {
  foundation::LogManager::ResetForTesting();
  ClientEventManager::ResetForTesting();
  struct Reset {
    ~Reset() {
      ClientEventManager::ResetForTesting();
      foundation::LogManager::ResetForTesting();
      AppConst::Reset();
    }
  } reset;
  LuaBinder::Bind(m_state);
  // The application constants, in the framework's module.
  EXPECT_EQ(Eval("LuaFramework.AppConst.AppName"), "LuaFramework");
  m_state.DoString("LuaFramework.AppConst.LuaBundleMode = false");
  EXPECT_FALSE(AppConst::LuaBundleMode);
  // The event bus: the helper, the record and the handler type, under either factory name.
  m_state.DoString(R"(
    local CE = Velotra.Engine.ClientEvents
    got = ''
    Panel = { tag = 'p' }
    function Panel.OnEvent(self, e) got = got .. self.tag .. e.eventId .. ':' .. e:GetLength() .. ';' end
    CE.ClientEventHelper.RegisterEvent(5001, CE.ClientEventManager.EventDelegate(Panel.OnEvent, Panel))
    CE.ClientEventHelper.PushEvent(5001, 'a', 'b')
    CE.ClientEventHelper.UnRegisterEvent(5001,
                                         CE.ClientEventManager_EventDelegate(Panel.OnEvent, Panel))
    CE.ClientEventHelper.PushEvent(5001)
  )");
  EXPECT_EQ(Eval("got"), "p5001:2;");
  EXPECT_EQ(Eval("type(Velotra.Engine.ClientEvents.ClientEvent)"), "table");
  // The small host services of the global module.
  EXPECT_EQ(Eval("PlatformManager.HasAppleLogin()"), "false");
  EXPECT_EQ(Eval("type(LocalDatabaseManager.GetStringDatabase)"), "function");
  EXPECT_EQ(Eval("type(HttpRequestManager)"), "table");
  EXPECT_EQ(ClientEventManager::instance()->HandlerCount(5001), 0);
  // A handler needs a function.
  EXPECT_THROW(
      m_state.DoString("Velotra.Engine.ClientEvents.ClientEventManager.EventDelegate('x')"),
      bridge::LuaException);
}

struct Provided {
  int Ping() const { return 7; }
};

TEST_F(LuaBinderTest, ProvideFillsASlotByItsPath) {
  int filled = LuaBinder::FilledSlots();
  int empty = LuaBinder::EmptySlots();
  EXPECT_GT(empty, 0);
  EXPECT_FALSE(LuaBinder::Provide("QNNetwork.NoSuchClass", [](bridge::Binder&) {}));
  EXPECT_FALSE(LuaBinder::Provide("NoSuchModule.NetManager", [](bridge::Binder&) {}));
  struct Reset {
    ~Reset() { LuaBinder::Provide("QNNetwork.NetManager", {}); }
  } reset;
  ASSERT_TRUE(LuaBinder::Provide("QNNetwork.NetManager", [](bridge::Binder& b) {
    b.BeginClass<Provided>("NetManager").Constructor<>().Method("Ping", &Provided::Ping).EndClass();
  }));
  EXPECT_EQ(LuaBinder::FilledSlots(), filled + 1);
  EXPECT_EQ(LuaBinder::EmptySlots(), empty - 1);
  LuaBinder::Bind(m_state);
  EXPECT_EQ(Eval("QNNetwork.NetManager.New():Ping()"), "7");
  LuaBinder::Provide("QNNetwork.NetManager", {});  // back to empty
  EXPECT_EQ(LuaBinder::FilledSlots(), filled);
}

// A static library registered before the delegate types of the tree must not take the type id
// that a delegate type gets later ("class Action_int_int is registered twice").
TEST_F(LuaBinderTest, AStaticLibraryInASlotBeforeTheDelegates) {
  struct Reset {
    ~Reset() { LuaBinder::Provide("Solkrat.Utils.LogUtils", {}); }
  } reset;
  ASSERT_TRUE(LuaBinder::Provide("Solkrat.Utils.LogUtils", [](bridge::Binder& b) {
    b.BeginStaticLib("LogUtils").Function("Ping", [] { return 7; }).EndStaticLib();
  }));
  LuaBinder::Bind(m_state);
  EXPECT_EQ(Eval("Solkrat.Utils.LogUtils.Ping()"), "7");
}

TEST_F(LuaBinderTest, DelegateNamesOfOneSignatureAreEachRegistered) {
  // Delegate types named apart can share one host signature: each name gets its own factory, and
  // what either makes is the same host type (equal for the same function and self).
  {
    bridge::Binder binder(m_state);
    binder.BeginModule("");
    binder.RegisterDelegate<void(int, int)>("First");
    binder.RegisterDelegate<void(int, int)>("Second");
    binder.EndModule();
  }
  EXPECT_EQ(Eval("type(First)"), "function");
  EXPECT_EQ(Eval("type(Second)"), "function");
  EXPECT_EQ(Eval("(function() local f = function() end return First(f) == Second(f) end)()"),
            "true");
  EXPECT_NE(testing_support::LuaError(m_state, "Second(1)").find("function expected"),
            std::string::npos);
}

TEST_F(LuaBinderTest, AFailingRegistrationStopsTheBind) {
  LuaBinder::Bind(m_state);
  // A second registration of the same classes is the binder's error.
  EXPECT_THROW(LuaBinder::Bind(m_state), std::logic_error);
}

TEST_F(LuaBinderTest, DelegatesCallTheirLuaFunctions) {
  LuaBinder::Bind(m_state);
  m_state.DoString(R"(
    got = {}
    d1 = System.Action_int_string(function(n, s) got[#got + 1] = n .. s end)
    d2 = System.Action_int(function(self, n) got[#got + 1] = self.tag .. n end, { tag = 't' })
  )");
  lua_getglobal(m_state.L(), "d1");
  auto d1 = bridge::Stack<bridge::Delegate<void(int, std::string)>>::Get(m_state.L(), -1);
  lua_getglobal(m_state.L(), "d2");
  auto d2 = bridge::Stack<bridge::Delegate<void(int)>>::Get(m_state.L(), -1);
  lua_pop(m_state.L(), 2);
  d1(4, "x");
  d2(5);
  EXPECT_EQ(Eval("table.concat(got, ',')"), "4x,t5");
  EXPECT_THROW(m_state.DoString("System.Action_int(42)"), bridge::LuaException);
}

}  // namespace
}  // namespace app
