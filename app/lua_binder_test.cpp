#include "app/lua_binder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/lua_manager.h"
#include "engine/game_object.h"
#include "engine/layer_mask.h"
#include "engine/player_prefs.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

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

struct LuaCase {
  const char* expr;
  const char* expected;
};

// What a case table expects of each expression (tostring of its value).
void ExpectCases(lua_State* L, std::initializer_list<LuaCase> cases) {
  for (const LuaCase& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(testing_support::LuaEval(L, c.expr), c.expected);
  }
}

// The engine's value types are copies with fields, operators and value equality; transforms
// read and take them.
TEST_F(LuaBinderTest, EngineValueTypesComputeAndCompareByValue) {
  LuaBinder::Bind(m_state);
  engine::GameObject* go = engine::GameObject::Create("Holder");
  m_state.DoString(R"(
    E = Engine
    a = E.Vector3.New(1, 2, 3)
    b = E.Vector3.New(4, 5, 6)
    c = a
    c = c + b          -- a new value: a itself is unchanged
    t = E.GameObject.Find('Holder').transform
    t.localPosition = E.Vector3.New(7, 8, 9)
    p = t.localPosition
    p.x = 100          -- a copy: the transform keeps its own
    turned = E.Quaternion.AngleAxis(90, E.Vector3.up) * E.Vector3.forward
  )");
  ExpectCases(m_state.L(),
              {
                  {"a.x + a.y + a.z", "6"},
                  {"(a + b).z", "9"},
                  {"(b - a).x", "3"},
                  {"(a * 2).y", "4"},
                  {"(2 * a).y", "4"},
                  {"(b / 2).x", "2"},
                  {"(-a).z", "-3"},
                  {"a.x", "1"},
                  {"a == E.Vector3.New(1, 2, 3)", "true"},
                  {"a == b", "false"},
                  {"E.Vector3.Dot(a, b)", "32"},
                  {"E.Vector3.Cross(E.Vector3.right, E.Vector3.up).z", "1"},
                  {"E.Vector3.New(3, 4, 0).magnitude", "5"},
                  {"(E.Vector2.New(1, 2) + E.Vector2.one).y", "3"},
                  {"math.floor(turned.x + 0.5)", "1"},
                  {"math.abs(turned.z) < 1e-5", "true"},
                  {"E.Quaternion.identity == E.Quaternion.New(0, 0, 0, 1)", "true"},
                  {"t.localPosition.x", "7"},
                  {"p.x", "100"},
                  {"E.Color32.New(1, 2, 3, 255).a", "255"},
                  {"E.Rect.New(0, 0, 4, 3).width * E.Rect.New(0, 0, 4, 3).height", "12"},
                  {"E.Hash128.Parse('000102030405060708090a0b0c0d0e0f'):ToString()",
                   "000102030405060708090a0b0c0d0e0f"},
                  {"E.Hash128.Parse('nope').isValid", "false"},
              });
  EXPECT_EQ(go->transform()->localPosition(), (engine::Vector3{7, 8, 9}));
  // Wrong operands and out-of-range components are the binder's errors, not a crash.
  const LuaCase errors[] = {
      {"return Engine.Vector3.New(1, 2, 3) + 1", "bad argument #2"},
      {"return Engine.Vector3.New(1, 2, 3) * 'x'", "no overload takes (Vector3, string)"},
      {"return Engine.Color32.New(256, 0, 0, 0)", "out of range"},
  };
  for (const LuaCase& bad : errors) {
    SCOPED_TRACE(bad.expr);
    std::string error = testing_support::LuaError(m_state, bad.expr);
    EXPECT_NE(error.find(bad.expected), std::string::npos) << error;
  }
}

// Textures, sprites, settings, device facts, layers and scenes, as scripts reach them.
TEST_F(LuaBinderTest, EngineAssetsSettingsAndScenesServeScripts) {
  testing_support::TempDir dir{"lua_binder_prefs"};
  engine::PlayerPrefs::Open(dir.str());
  struct Close {
    ~Close() { engine::PlayerPrefs::Close(); }
  } close;
  engine::LayerMask::SetLayerName(8, "Table");
  LuaBinder::Bind(m_state);
  m_state.DoString(R"(
    E = Engine
    tex = E.Texture2D.New(4, 2)
    tex:SetPixel(1, 1, E.Color32.New(9, 8, 7, 255))
    copy = E.Texture2D(1, 1)
    decoded = copy:LoadImage(tex:EncodeToPNG())
    sprite = E.Sprite.Create(tex, E.Rect.New(0, 0, 2, 2))
    E.PlayerPrefs.SetInt('seat', 5)
    E.PlayerPrefs.SetString('nick', 'ace')
    E.PlayerPrefs.SetFloat('volume', 0.5)
    E.GUIUtility.systemCopyBuffer = 'copied'
  )");
  ExpectCases(m_state.L(),
              {
                  {"tex.width .. 'x' .. tex.height", "4x2"},
                  {"decoded", "true"},
                  {"copy.width .. 'x' .. copy.height", "4x2"},
                  {"copy:GetPixel(1, 1) == E.Color32.New(9, 8, 7, 255)", "true"},
                  {"copy:LoadImage('not a picture')", "false"},
                  {"#copy:GetRawTextureData()", "32"},
                  {"sprite.texture == tex", "true"},
                  {"sprite.rect.width", "2"},
                  {"E.Texture2D.whiteTexture.width", "4"},
                  {"E.PlayerPrefs.GetInt('seat')", "5"},
                  {"E.PlayerPrefs.GetInt('nick', 7)", "7"},  // another type: the default
                  {"E.PlayerPrefs.GetString('nick')", "ace"},
                  {"E.PlayerPrefs.GetFloat('volume')", "0.5"},
                  {"E.PlayerPrefs.HasKey('none')", "false"},
                  {"E.SystemInfo.operatingSystem", "Linux"},
                  {"E.Application.internetReachability", "2"},
                  {"E.NetworkReachability.ReachableViaLocalAreaNetwork", "2"},
                  {"E.RuntimePlatform.Android", "11"},
                  {"E.LayerMask.NameToLayer('Table')", "8"},
                  {"E.LayerMask.GetMask('Default', 'UI', 'Table', 'nothing')", "289"},
                  {"E.SceneManager.GetActiveScene().name", "Untitled"},
                  {"E.SceneManager.sceneCount", "1"},
                  {"E.GUIUtility.systemCopyBuffer", "copied"},
                  {"E.AssetBundle.LoadFromMemory('not a package')", "nil"},
              });
  EXPECT_EQ(engine::PlayerPrefs::GetInt("seat"), 5);
  EXPECT_NE(
      testing_support::LuaError(m_state, "Engine.Sprite.Create(nil, Engine.Rect.New(0, 0, 1, 1))")
          .find("Texture2D expected"),
      std::string::npos);
  engine::LayerMask::SetLayerName(8, "");
}

// The two collections scripts make: the usual list and dictionary members, indexes from 0, and a
// list handed to a host parameter that takes texts.
TEST_F(LuaBinderTest, ScriptCollectionsKeepTheirItems) {
  LuaBinder::Bind(m_state);
  m_state.DoString(R"(
    G = System.Collections.Generic
    list = G.List_string.New({'b', 'c'})
    list:Insert(0, 'a')
    list:Add('d')
    removed = list:Remove('c')
    list:set_Item(2, 'z')
    dict = G.Dictionary_string_object.New()
    dict:Add('chips', 1500)
    dict:Add('name', 'ace')
    dict:set_Item('vip', true)
    dict:set_Item('seat', { row = 2 })
    gone = dict:Remove('name')
    manifest = Engine.AssetBundleManifest
  )");
  ExpectCases(m_state.L(), {
                               {"list.Count", "3"},
                               {"table.concat(list:ToArray(), ',')", "a,b,z"},
                               {"list:get_Item(0)", "a"},
                               {"list:IndexOf('z')", "2"},
                               {"list:Contains('c')", "false"},
                               {"removed", "true"},
                               {"list:Remove('c')", "false"},
                               {"dict.Count", "3"},
                               {"dict:get_Item('chips')", "1500"},
                               {"dict:get_Item('vip')", "true"},
                               {"dict:get_Item('seat').row", "2"},
                               {"dict:ContainsKey('name')", "false"},
                               {"gone", "true"},
                               {"table.concat(dict.Keys, ',')", "chips,seat,vip"},
                           });
  // A list is accepted where the host takes texts: the layer mask of a List_string's names.
  m_state.DoString("names = G.List_string.New({'UI'})");
  struct Case {
    const char* chunk;
    const char* error;
  };
  const Case errors[] = {
      {"list:get_Item(3)", "out of range"},
      {"list:get_Item(-1)", "out of range"},
      {"list:Insert(5, 'x')", "out of range"},
      {"list:RemoveAt(3)", "out of range"},
      {"dict:Add('chips', 1)", "already been added"},
      {"dict:get_Item('none')", "not in the dictionary"},
      {"G.List_string.New({1, {}})", "element 2"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.chunk);
    EXPECT_NE(testing_support::LuaError(m_state, c.chunk).find(c.error), std::string::npos)
        << testing_support::LuaError(m_state, c.chunk);
  }
  EXPECT_EQ(Eval("list.Count"), "3");  // a failed call changes nothing
  EXPECT_EQ(Eval("G.List_string.New(names).Count"), "1");
}

// A web request made and sent by a script, over loopback; the operation it gets keeps the
// request alive after the script lets go of the request itself.
TEST_F(LuaBinderTest, ScriptWebRequestsReachTheServer) {
  std::mutex mutex;
  std::string seat;
  testing_support::LoopbackServer server;
  server.routes().Get("/version", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seat = req.get_header_value("X-Seat");
    res.set_content("v1", "text/plain");
  });
  server.routes().Post("/form", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_content(req.body, "text/plain");
  });
  server.Start();
  LuaBinder::Bind(m_state);
  m_state.DoString("local req = Engine.Networking.WebRequest.Get('" + server.Url("/version") +
                   "')\n"
                   "req:SetRequestHeader('X-Seat', '3')\n"
                   "req.timeout = 10\n"
                   "op = req:SendWebRequest()\n"
                   "req = nil\n"
                   "collectgarbage()\n"
                   "local form = Engine.WWWForm.New()\n"
                   "form:AddField('a', 1)\n"
                   "form:AddField('b', 'x y')\n"
                   "post = Engine.Networking.WebRequest.Post('" +
                   server.Url("/form") +
                   "', form)\n"
                   "post:SendWebRequest()\n");
  ASSERT_TRUE(StepUntil([&] { return Eval("op.isDone and post.isDone") == "true"; }));
  ExpectCases(m_state.L(), {
                               {"op.progress", "1"},
                               {"post.isHttpError", "true"},
                               {"post.responseCode", "404"},
                               {"post.text", "a=1&b=x+y"},
                               {"Engine.Networking.WebRequest.UrlOf('/tmp/x')", "file:///tmp/x"},
                           });
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(seat, "3");
  }
  // Letting go of the operation lets go of its request too.
  m_state.DoString("op = nil collectgarbage()");
}

}  // namespace
}  // namespace app
