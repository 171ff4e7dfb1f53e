#include "bridge/lua_state.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "bridge/native_modules.h"
#include "engine/main_thread.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"
#include "testing/sanitizers.h"
#include "testing/temp_dir.h"

namespace bridge {
namespace {

namespace fs = std::filesystem;

class MapPackage : public IScriptPackage {
 public:
  explicit MapPackage(std::map<std::string, std::string> entries) : m_Entries(std::move(entries)) {}
  std::optional<std::string> ReadScript(std::string_view name) const override {
    auto it = m_Entries.find(std::string(name));
    if (it == m_Entries.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> m_Entries;
};

class LuaStateTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(m_Dir / "Logic"); }

  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(m_Dir / rel, std::ios::binary) << text;
  }
  double Number(const char* expr) { return testing_support::LuaNumber(m_State.L(), expr); }
  std::string String(const char* expr) { return testing_support::LuaEval(m_State.L(), expr); }

  testing_support::LogCapture m_Log;
  ScriptLoader m_Loader{false};
  LuaState m_State{&m_Loader};
  testing_support::TempDir m_temp{"bridge_state_test"};
  fs::path m_Dir = m_temp.path();
};

TEST_F(LuaStateTest, DoStringRunsAndReportsErrorsWithTraceLeavingTheStackAlone) {
  m_State.DoString("x = 1 + 2");
  EXPECT_EQ(Number("x"), 3);
  int top = m_State.LuaGetTop();
  try {
    m_State.DoString("local function f() error('boom') end f()", "=unit");
    FAIL() << "no exception";
  } catch (const LuaException& e) {
    EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos);
    EXPECT_NE(e.stackTrace().find("stack traceback"), std::string::npos);
  }
  EXPECT_THROW(m_State.DoString("this is not lua"), LuaException);
  EXPECT_EQ(m_State.LuaGetTop(), top);
}

TEST_F(LuaStateTest, RequireReadsPackagesBeforeSearchPaths) {
  Write("Logic/Game.lua", "return { from = 'path' }");
  Write("Logic/Only.lua", "return { from = 'path only' }");
  m_Loader.AddSearchPath(m_Dir.string());
  m_Loader.AddSearchBundle("Lua_Logic",
                           std::make_shared<MapPackage>(std::map<std::string, std::string>{
                               {"Game.lua", "return { from = 'package' }"}}));
  m_State.DoString("G = require('Logic/Game'); O = require('Logic.Only')");
  EXPECT_EQ(String("G.from"), "package");
  EXPECT_EQ(String("O.from"), "path only");
  // Loaded once.
  m_State.DoString("assert(require('Logic/Game') == G)");
}

TEST_F(LuaStateTest, RequireFailuresAreLuaErrors) {
  m_Loader.AddSearchPath(m_Dir.string());
  Write("Logic/Broken.lua", "return {");
  try {
    m_State.Require("Logic/Missing");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_NE(std::string(e.what()).find("Logic/Missing.lua"), std::string::npos);
  }
  try {
    m_State.Require("Logic/Broken");
    FAIL();
  } catch (const LuaException& e) {
    EXPECT_NE(std::string(e.what()).find("error loading module 'Logic/Broken'"), std::string::npos);
  }
  // A null package registered for a folder finds nothing; the path is still searched.
  m_Loader.AddSearchBundle("lua_logic", nullptr);
  Write("Logic/Ok.lua", "return 5");
  m_State.Require("Logic/Ok");
}

TEST_F(LuaStateTest, DoFileRunsMainFromTheSearchPath) {
  Write("Main.lua", "function Main() started = true end");
  m_Loader.AddSearchPath(m_Dir.string() + "/");
  m_State.DoFile("Main.lua");
  LuaFunction main = m_State.GetFunction("Main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main.Call());
  EXPECT_EQ(String("started"), "true");
  EXPECT_THROW(m_State.DoFile("Nope.lua"), LuaException);
}

TEST_F(LuaStateTest, DottedLookUpWithMissLogging) {
  m_State.DoString(R"(
    Base = { Hello = function() return 'hi' end }
    Game = setmetatable({ Sub = { Fn = function(a, b) return a + b end } }, { __index = Base })
    Strict = setmetatable({}, { __index = function(_, k) error('no ' .. k) end })
  )");
  EXPECT_TRUE(m_State.GetFunction("Game.Sub.Fn"));
  EXPECT_TRUE(m_State.GetFunction("Game.Hello"));  // through the metatable
  EXPECT_TRUE(m_State.GetTable("Game.Sub"));
  EXPECT_EQ(m_Log.Count(engine::LogType::Warning, ""), 0);

  EXPECT_FALSE(m_State.GetFunction("Game.Nope"));
  EXPECT_FALSE(m_State.GetFunction("Game.Sub.Fn.Deeper"));
  EXPECT_FALSE(m_State.GetTable("Game.Hello"));  // a function is not a table
  EXPECT_EQ(m_Log.Count(engine::LogType::Warning, "Game.Nope"), 1);
  EXPECT_EQ(m_Log.Count(engine::LogType::Warning, "Game.Hello"), 1);
  EXPECT_FALSE(m_State.GetFunction("Quiet.Miss", false));
  EXPECT_EQ(m_Log.Count("Quiet.Miss"), 0);
  // A raising metamethod is logged, never thrown.
  EXPECT_FALSE(m_State.GetFunction("Strict.x"));
  EXPECT_EQ(m_Log.Count(engine::LogType::Error, "no x"), 1);
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

TEST_F(LuaStateTest, CallsWithUpToFourArgumentsAndResults) {
  m_State.DoString(R"(
    function Sum(a, b, c, d) return (a or 0) + (b or 0) + (c or 0) + (d or 0) end
    function Join(a, b, c, d) return a .. tostring(b) .. tostring(c) .. tostring(d) end
    function Fail() local t = nil; return t.x end
  )");
  LuaFunction sum = m_State.GetFunction("Sum");
  EXPECT_EQ(sum.Invoke<int>(), 0);
  EXPECT_EQ(sum.Invoke<int>(1), 1);
  EXPECT_EQ(sum.Invoke<int>(1, 2), 3);
  EXPECT_EQ(sum.Invoke<int>(1, 2, 3), 6);
  EXPECT_EQ(sum.Invoke<double>(1, 2, 3, 4.5), 10.5);
  EXPECT_EQ(m_State.GetFunction("Join").Invoke<std::string>("a", true, 7, std::string("z")),
            "atrue7z");
  // Wrong result type: logged, empty.
  EXPECT_FALSE(m_State.GetFunction("Join").Invoke<bool>("a", 1, 2, 3));
  // An error is logged with the trace and reported as failure.
  m_Log.Clear();
  EXPECT_FALSE(m_State.GetFunction("Fail").Call());
  auto errors = m_Log.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("attempt to index"), std::string::npos);
  EXPECT_NE(errors[0].find("stack traceback"), std::string::npos);
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

TEST_F(LuaStateTest, ReferencesShareASlotQueueTheirReleaseAndOutliveTheState) {
  m_State.DoString("function F() return 1 end");
  m_State.Collect();
  LuaFunction a = m_State.GetFunction("F");
  {
    // The copy is what the test checks.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    LuaFunction copy = a;
    EXPECT_EQ(copy, a);
  }
  EXPECT_EQ(m_State.Collect(), 0);  // the copy shared the slot
  {
    LuaFunction other = m_State.GetFunction("F");  // another slot, same function
    EXPECT_EQ(other, a);
    EXPECT_NE(other.RegistryRef(), a.RegistryRef());
  }
  EXPECT_EQ(m_State.Collect(), 1);  // queued by the destructor, freed here

  LuaFunction b = a;
  a.Release();  // freed at once; every copy becomes invalid
  EXPECT_FALSE(b.IsValid());
  EXPECT_FALSE(b.Call());
  EXPECT_EQ(m_State.Collect(), 0);

  LuaFunction c = m_State.GetFunction("F");
  LuaTable g = m_State.GetTable("_G");
  m_State.Dispose();
  EXPECT_FALSE(c.IsValid());
  EXPECT_FALSE(c.Call());
  EXPECT_FALSE(g.Get<int>("x"));
  EXPECT_FALSE(m_State.GetFunction("F"));
  EXPECT_THROW(m_State.DoString("x = 1"), LuaException);
}

TEST_F(LuaStateTest, TablesAndGcAndStackTrace) {
  m_State.DoString("T = { n = 3, s = 'x', f = function() return 9 end }");
  LuaTable t = m_State.GetTable("T");
  EXPECT_EQ(t.Get<int>("n"), 3);
  EXPECT_EQ(t.Get<std::string>("s"), "x");
  EXPECT_FALSE(t.Get<int>("s"));
  t.Set("n", 4);
  EXPECT_EQ(Number("T.n"), 4);
  EXPECT_EQ(t.GetFunction("f").Invoke<int>(), 9);
  m_State.LuaGC();
  EXPECT_NE(m_State.StackTrace().find("stack traceback"), std::string::npos);
}

TEST_F(LuaStateTest, ScriptMemoryIsTakenFromTheProcessHeapAndGivenBackToIt) {
  if (testing_support::kUnderSanitizer) GTEST_SKIP() << "the sanitizer's allocator";
  m_State.LuaGC();
  const std::size_t before = mallinfo2().uordblks;
  m_State.DoString("T = {} for i = 1, 20000 do T[i] = { i } end");
  const std::size_t grown = mallinfo2().uordblks;
  EXPECT_GT(grown, before + 1024 * 1024);
  m_State.DoString("T = nil");
  m_State.LuaGC();
  EXPECT_LT(mallinfo2().uordblks, before + 256 * 1024);
}

TEST_F(LuaStateTest, BytesCarryEveryByteBothWays) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  all.push_back(0);
  m_State.DoString("function Echo(b) return b end function Len(b) return #b end");
  auto back = m_State.GetFunction("Echo").Invoke<Bytes>(all);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  EXPECT_EQ(m_State.GetFunction("Len").Invoke<int>(all), 257);
}

TEST_F(LuaStateTest, Int64KeepsAllBits) {
  m_State.DoString("function Echo(v) return v end function Str(v) return tostring(v) end");
  const std::int64_t values[] = {INT64_MIN, INT64_MAX, -1, 0, (std::int64_t{1} << 53) + 1};
  for (std::int64_t v : values) {
    EXPECT_EQ(m_State.GetFunction("Echo").Invoke<std::int64_t>(v), v);
    EXPECT_EQ(m_State.GetFunction("Str").Invoke<std::string>(v), std::to_string(v));
  }
  EXPECT_EQ(m_State.GetFunction("Echo").Invoke<std::uint64_t>(UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(m_State.GetFunction("Str").Invoke<std::string>(UINT64_MAX), "18446744073709551615");

  m_State.DoString(R"(
    a = int64.new('9223372036854775807')
    b = int64.new(-5)
    u = uint64.new('18446744073709551615')
  )");
  EXPECT_EQ(String("a"), "9223372036854775807");
  EXPECT_EQ(String("a - 1"), "9223372036854775806");
  EXPECT_EQ(String("b * 3 + 1"), "-14");
  EXPECT_EQ(String("b / 2"), "-2");
  EXPECT_EQ(String("u % 10"), "5");
  EXPECT_EQ(String("-b"), "5");
  EXPECT_EQ(String("b < a"), "true");
  EXPECT_EQ(String("int64.new(3) == int64.new(3)"), "true");
  EXPECT_EQ(String("b < u"), "true");  // a negative value is below every unsigned one
  EXPECT_EQ(String("int64.tonumber(b)"), "-5");
  EXPECT_EQ(String("b:tonumber()"), "-5");
  EXPECT_THROW(m_State.DoString("int64.new(1.5)"), LuaException);
  EXPECT_THROW(m_State.DoString("uint64.new(-1)"), LuaException);
  EXPECT_THROW(m_State.DoString("int64.new('12x')"), LuaException);
  EXPECT_THROW(m_State.DoString("int64.new('99999999999999999999')"), LuaException);
  EXPECT_THROW(m_State.DoString("local x = b / 0"), LuaException);
  EXPECT_THROW(m_State.DoString("local x = b + u"), LuaException);
  // Too big for the host type: refused rather than cut.
  m_State.DoString("big = uint64.new('18446744073709551615')");
  EXPECT_FALSE(m_State.GetFunction("Echo").Invoke<std::int64_t>(UINT64_MAX));
}

TEST_F(LuaStateTest, NativeModulesOpenAndPreload) {
  m_State.OpenCJson();
  m_State.DoString(R"(
    local cjson = require 'cjson'
    local safe = require 'cjson.safe'
    assert(cjson.encode({1, 2}) == '[1,2]')
    assert(safe.decode('{bad') == nil)
    assert(not pcall(cjson.decode, '{bad'))
  )");
  m_State.BeginPreLoad();
  m_State.RegFunction("socket.core", NativeModules::SocketCore());
  m_State.RegFunction("mime.core", NativeModules::MimeCore());
  m_State.EndPreLoad();
  m_State.DoString(R"(
    local s = require 'socket.core'
    assert(type(s.gettime()) == 'number')
    local m = require 'mime.core'
    assert(m.b64('hi') == 'aGk=')
  )");
}

TEST_F(LuaStateTest, OpenAllSkipsWhatIsNotLinkedInWithOneWarning) {
  m_Log.Clear();
  int opened = NativeModules::OpenAll(m_State, {"no.such.a", "socket.core", "no.such.b"});
  EXPECT_EQ(opened, 1);
  auto warnings = m_Log.Messages(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("no.such.a, no.such.b"), std::string::npos);
  m_State.DoString("assert(package.loaded['socket.core'].gettime)");

  NativeModules::Register("test.native", [](lua_State* L) {
    lua_newtable(L);
    lua_pushnumber(L, 42);
    lua_setfield(L, -2, "answer");
    return 1;
  });
  EXPECT_EQ(NativeModules::OpenAll(m_State, {"test.native"}), 1);
  EXPECT_EQ(Number("require('test.native').answer"), 42);
  // A failing opener is logged and reported.
  EXPECT_FALSE(m_State.OpenLibs([](lua_State* L) { return luaL_error(L, "opener failed"); }, "x"));
  EXPECT_EQ(m_Log.Count(engine::LogType::Error, "opener failed"), 1);
}

#if HOST_THREAD_CHECKS
// The state's entry points belong to the main thread: a call from another thread aborts, naming
// the entry point.
TEST(LuaStateDeathTest, EntryPointsOffTheMainThreadAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* where;
    void (*call)(LuaState&);
  } cases[] = {
      {"LuaState::DoString", [](LuaState& s) { s.DoString("x = 1"); }},
      {"LuaState::GetFunction", [](LuaState& s) { s.GetFunction("print"); }},
      {"StateCore::FreeQueued", [](LuaState& s) { s.Collect(); }},
      {"LuaState::Dispose", [](LuaState& s) { s.Dispose(); }},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          LuaState state;
          engine::SetMainThread();
          std::thread([&] { c.call(state); }).join();
        },
        std::string(c.where) + " called off the main thread")
        << c.where;
  }
}
#endif

TEST(ScriptLoaderTest, CurrentLoaderAndNames) {
  EXPECT_EQ(ScriptLoader::ModuleFileName("Logic.Game"), "Logic/Game.lua");
  EXPECT_EQ(ScriptLoader::ModuleFileName("Logic/Game"), "Logic/Game.lua");
  EXPECT_EQ(ScriptLoader::ModuleFileName("Main.lua"), "Main.lua");
  ScriptLoader* before = ScriptLoader::Current();
  {
    ScriptLoader a;
    EXPECT_EQ(ScriptLoader::Current(), &a);
    a.AddSearchBundle("Lua_UI", nullptr);
    EXPECT_TRUE(a.HasSearchBundle("lua_ui"));
    LuaState s;  // reads through the current loader
    EXPECT_EQ(&s.loader(), &a);
  }
  EXPECT_EQ(ScriptLoader::Current(), before);
}

}  // namespace
}  // namespace bridge
