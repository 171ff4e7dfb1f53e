/*
 * Runs the Lua host from start-up to close against a temporary folder and checks what scripts,
 * logs and the loader show for it. A test sets the switches with Configure, writes scripts or a
 * bundle list, and only then calls Start, because the start-up reads them. Afterwards it steps
 * frames and reads Lua globals back as text through Eval. Bundle tests register an in-memory
 * source first, which records the requests it gets and serves packages by path.
 */
#include "app/lua_manager.h"
#include "app/lua_const.h"
#include "app/poker_table_focus_state_mgr.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/app_const.h"
#include "app/lua_binder.h"
#include "app/lua_bundle_source.h"
#include "app/lua_loader.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

// A script package held in memory: entry name -> bytes.
class MemoryPackage : public bridge::IScriptPackage {
 public:
  explicit MemoryPackage(std::map<std::string, std::string> entries)
      : m_Entries(std::move(entries)) {}
  // A missing entry gives nullopt, not an empty string, so an empty script stays distinct from an
  // absent one.
  std::optional<std::string> ReadScript(std::string_view entryName) const override {
    auto it = m_Entries.find(std::string(entryName));
    if (it == m_Entries.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> m_Entries;
};

// A content source over packages by path; a batch completes `framesToLoad` checks after it starts.
class FakeSource : public ILuaBundleSource {
 public:
  std::map<std::string, std::shared_ptr<const bridge::IScriptPackage>> packages;
  std::vector<LuaBundleRequest> lastRequests;
  // Counts polls of IsDone: with 2, the first and second checks answer false and the third true.
  int framesToLoad = 2;

  class Batch : public ILuaBundleBatch {
   public:
    // Holds a plain reference to the source, so the source must outlive the batches it started.
    Batch(FakeSource& s, std::vector<LuaBundleRequest> r) : m_Source(s), m_Requests(std::move(r)) {}
    // The counter is mutable because polling a const batch is what moves it forward.
    bool IsDone() const override { return ++m_Checks > m_Source.framesToLoad; }
    std::size_t Count() const override { return m_Requests.size(); }
    std::string FilePath(std::size_t i) const override { return m_Requests[i].filePath; }
    // A path with no entry in the map gives a null package, which is how a test plays a bundle
    // that failed to load. The look-up uses the full path, while FilePath returns the list's own
    // spelling.
    std::shared_ptr<const bridge::IScriptPackage> Package(std::size_t i) const override {
      auto it = m_Source.packages.find(m_Requests[i].path);
      return it == m_Source.packages.end() ? nullptr : it->second;
    }

   private:
    FakeSource& m_Source;
    std::vector<LuaBundleRequest> m_Requests;
    mutable int m_Checks = 0;
  };
  std::shared_ptr<ILuaBundleBatch> StartBatch(std::vector<LuaBundleRequest> requests) override {
    // Copied before the move below, which would leave nothing to record.
    lastRequests = requests;
    return std::make_shared<Batch>(*this, std::move(requests));
  }
};

class LuaHostTest : public testing_support::EngineTest {
 protected:
  // Starts tests in search-path mode with plain scripts. OutLog is static and would otherwise
  // carry over from one test to the next, so it is cleared here and again in the destructor.
  LuaHostTest() {
    Configure(false, false);
    LuaManager::OutLog = false;
  }
  ~LuaHostTest() override {
    // The handle is null when the test never made a manager. Destroying at once, in the destructor
    // body, means the manager goes while the temporary folder and the engine fixture still exist.
    if (LuaManager* m = m_manager.get()) engine::Object::DestroyImmediate(m->gameObject());
    LuaManager::OutLog = false;
  }

  // The Lua switches come from the device profile, as at start-up; the package folder follows
  // the platform's persistent folder.
  void Configure(bool bundleMode, bool byteMode) {
    // The order matters: ApplyProfile reads the settings just configured, and the resource paths
    // are reset last so that they follow the new folder and platform.
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_root.string();
    facts.dataPath = (m_root / "app").string();
    facts.settings = {{"AppConst", {{"LuaBundleMode", bundleMode}, {"LuaByteMode", byteMode}}}};
    engine::Application::Configure(facts);
    AppConst::ApplyProfile();
    // The expected paths in LuaDir and ListPath use DataPC, the folder that goes with this
    // platform.
    ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    ResourcesPath::Reset();
  }

  std::string LuaDir() const { return (m_root / "DataPC" / "lua").string(); }
  // Built as a string to keep the double slash, since tests compare this path letter by letter
  // with the logged one. On disk the doubled slash means the same file.
  std::string ListPath(const char* folder) const {
    return m_root.string() + "/DataPC//AssetBundle/" + folder + "/ab_files.txt";
  }
  // Binary mode keeps the \r\n line ends of the bundle lists as written. An existing file is
  // replaced.
  void Write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void WriteScript(const std::string& name, std::string_view text) {
    Write(fs::path(LuaDir()) / name, text);
  }

  // Creates the object on first use and returns the same component afterwards, so a second Start
  // in a test works on the same manager.
  LuaManager* Manager() {
    if (!m_manager)
      m_manager = engine::GameObject::Create("GameManager")->AddComponent<LuaManager>();
    return m_manager.get();
  }
  // True says that the routine ran to its end, not that Main succeeded: the failing entry scripts
  // below also expect true.
  bool Start(bool loadFromLocal = true) {
    LuaManager* m = Manager();
    return RunRoutine(m->InitStart(loadFromLocal));
  }
  // Runs a chunk in the manager's state.
  void Lua(std::string_view chunk) { Manager()->lua()->DoString(chunk); }
  // Gives the value as text, such as "true", "nil" or "0.25". It needs an open state, so it must
  // not be called before a start-up or after Close has taken effect.
  std::string Eval(std::string_view expr) {
    return testing_support::LuaEval(Manager()->lua()->L(), expr);
  }

  // Must stay declared ahead of m_root, which is initialised from it. Members are destroyed in
  // reverse order, so the folder also goes last.
  testing_support::TempDir m_temp{"luahost_test"};
  fs::path m_root = m_temp.path();
  engine::Handle<LuaManager> m_manager;
};

// The frame counter is set when the file loads, so a fresh state counts from 0 again. Update keeps
// the last dt so that a test can see which value the looper passed.
constexpr const char* kMain = R"(
  frames = 0
  function Main() started = true; Debugger.Log('main ran') end
  function Update(dt, unscaled) frames = frames + 1; lastDt = dt end
)";

// ---- start-up ----

TEST_F(LuaHostTest, SearchPathModeRunsMainAndTheLooperBeats) {
  WriteScript("Main.lua", kMain);
  WriteScript("Logic/Game.lua",
              "Game = { inited = false }\nfunction Game.OnInitOK() Game.inited = true end");
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  ASSERT_NE(m->lua(), nullptr);
  EXPECT_FALSE(m->loader()->BundleMode());
  // One folder only outside editor mode, and the loader keeps it with a trailing slash.
  ASSERT_EQ(m->loader()->SearchPaths().size(), 1u);
  EXPECT_EQ(m->loader()->SearchPaths()[0], LuaDir() + "/");
  EXPECT_EQ(Eval("started"), "true");
  EXPECT_EQ(log().Count(LogType::Log, "main ran"), 1);
  EXPECT_EQ(log().Count(LogType::Log, "Register lua type cost time: "), 1);
  EXPECT_EQ(log().Count("ab_files"), 0);  // no list is read in this mode
  ASSERT_NE(m->loop(), nullptr);
  EXPECT_TRUE(m->loop()->IsRunning());

  // Only the difference is checked, as the start-up itself may already have run some frames.
  std::string before = Eval("frames");
  StepFrames(3, 0.25);
  EXPECT_EQ(std::stoi(Eval("frames")), std::stoi(before) + 3);
  EXPECT_EQ(Eval("lastDt"), "0.25");

  // Game exists only once its file has been required. The dotted name in the next call is then
  // resolved through that table.
  m->RequireFile("Logic/Game");
  m->CallLuaFunc("Game.OnInitOK");
  EXPECT_EQ(Eval("Game.inited"), "true");
  // A top of 0 shows that the require and the call left no values on the Lua stack.
  EXPECT_EQ(m->lua()->LuaGetTop(), 0);
}

// Main.lua is written only to the project folder and Logic/Game.lua to both, so a single start-up
// shows that the second folder is searched and that the first one wins.
TEST_F(LuaHostTest, EditorModeAlsoReadsTheProjectsLuaFolder) {
  Configure(false, false);
  ResourcesSetting::LoaderType = ELoaderType::LoaderType_Local;
  const fs::path projectLua =
      fs::path(engine::Application::dataPath()) / AppConst::ProjectLuaRootPath;
  Write(projectLua / "Main.lua", "function Main() fromProject = true end");
  Write(projectLua / "Logic/Game.lua", "Game = { here = 'project' }");
  WriteScript("Logic/Game.lua", "Game = { here = 'package folder' }");
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  ASSERT_EQ(m->loader()->SearchPaths().size(), 2u);
  EXPECT_EQ(m->loader()->SearchPaths()[1], LuaConst::luaDir() + "/");
  EXPECT_EQ(Eval("fromProject"), "true");
  // The package folder's lua folder comes first, as outside editor mode.
  m->RequireFile("Logic/Game");
  EXPECT_EQ(Eval("Game.here"), "package folder");
}

// The script appends each notice to one string, so the final comparison covers the values, their
// order and their number. The table component sits on an object of its own, apart from the
// manager.
TEST_F(LuaHostTest, ThePokerTablesPauseNoticeReachesTheScripts) {
  WriteScript("Main.lua",
              "function Main() end\n"
              "p_PokerDeskCtrl = { seen = '' }\n"
              "function p_PokerDeskCtrl.OnApplicationPause(p)\n"
              "  p_PokerDeskCtrl.seen = p_PokerDeskCtrl.seen .. tostring(p) .. ' '\n"
              "end");
  ASSERT_TRUE(Start());
  engine::GameObject::Create("table")->AddComponent<PokerTableFocusStateMgr>();
  engine().Pause(true);
  engine().Pause(false);
  EXPECT_EQ(Eval("p_PokerDeskCtrl.seen"), "true false ");
}

TEST_F(LuaHostTest, LuaCoroutinesWaitOnTheManagersRoutines) {
  WriteScript("Main.lua",
              "step = 0\n"
              "function Main() StartCoroutine(function() step = 1; WaitForSeconds(0.5); "
              "step = 2 end) end");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Eval("step"), "1");
  // Two frames of 0.1 s make 0.2 s, short of the 0.5 s wait. Five more bring 0.7 s, far enough
  // past it that rounding of the summed steps does not matter.
  StepFrames(2, 0.1);
  EXPECT_EQ(Eval("step"), "1");
  StepFrames(5, 0.1);
  EXPECT_EQ(Eval("step"), "2");
}

TEST_F(LuaHostTest, AFailingEntryEndsTheStartUpWithAWarningAndNoLooper) {
  struct Case {
    const char* name;
    const char* main;  // null: no Main.lua at all
    const char* expectWarning;
  };
  // Each row fails one stage later than the row before: finding the file, parsing it, running it,
  // finding Main, and running Main.
  const Case cases[] = {
      {"no Main.lua", nullptr, "Main.lua"},
      {"syntax error", "function Main( end", "Main.lua"},
      {"raises while loading", "error('load boom')", "load boom"},
      {"no global Main", "x = 1", "attempt to call a nil value (global 'Main')"},
      {"Main raises", "function Main() local t = nil; t.x = 1 end", "attempt to index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the script of the previous row, without which the row that has no Main.lua would
    // find one.
    fs::remove_all(LuaDir());
    if (c.main) WriteScript("Main.lua", c.main);
    log().Clear();
    ASSERT_TRUE(Start());
    LuaManager* m = Manager();
    EXPECT_EQ(m->loop(), nullptr);
    EXPECT_GE(log().Count(LogType::Warning, c.expectWarning), 1);
    EXPECT_EQ(log().Count(LogType::Exception, ""), 0);
    StepFrames(2);                 // the host keeps running
    ASSERT_NE(m->lua(), nullptr);  // the state stays for calls and a later start-up
    // Only the state is closed. The component lives on, and the next row starts it again.
    m->Close();
  }
}

TEST_F(LuaHostTest, TheLooperStopsAtCloseAndCallsFindNothingAfterwards) {
  WriteScript("Main.lua", kMain);
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  // After Close the manager no longer gives out the looper, so a handle is taken beforehand. It
  // reads null once the engine has destroyed the component, which the stepped frames below allow
  // for.
  engine::Handle<bridge::LuaLooperComponent> looper(m->loop());
  m->Close();
  EXPECT_EQ(m->lua(), nullptr);
  EXPECT_EQ(m->loader(), nullptr);
  EXPECT_EQ(m->loop(), nullptr);
  // Cleared after Close, so the final check sees only what the later calls log, which must be
  // nothing.
  log().Clear();
  StepFrames(2);
  EXPECT_FALSE(looper);  // destroyed by the engine
  m->CallLuaFunc("Main");
  m->CallLuaFunc("Main", 1, 2, 3, 4);
  EXPECT_FALSE(m->GetFunction("Main"));
  EXPECT_FALSE(m->GetTable("string"));
  m->RequireFile("Logic/Game");
  m->DoFile("Main.lua");
  EXPECT_TRUE(log().Lines().empty());
  m->Close();  // twice is fine
}

// Manager() only creates the component and no state exists yet. Calls with and without arguments
// must both return quietly, and look-ups must give an empty result.
TEST_F(LuaHostTest, CallsBeforeTheStartUpAreSilent) {
  LuaManager* m = Manager();
  LuaManager::OutLog = false;
  m->CallLuaFunc("Game.OnInitOK");
  m->CallLuaFunc("Game.OnInitOK", true);
  EXPECT_FALSE(m->GetFunction("Main"));
  EXPECT_TRUE(log().Lines().empty());
}

TEST_F(LuaHostTest, CloseFromAScriptWaitsForTheEndOfTheFrame) {
  WriteScript("Main.lua", kMain);
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  lua_State* L = m->lua()->L();
  // Hands the scripts the manager as a bound object, so that the next chunk calls Close through
  // its Lua binding.
  bridge::Push(L, m);
  lua_setglobal(L, "host");
  // The state is executing this chunk while Close is called, so it cannot be freed there and then.
  // The looper stops immediately, but the state stays until the frame ends, which Step brings
  // about.
  Lua("host:Close(); afterClose = true");  // the chunk finishes
  EXPECT_EQ(Eval("afterClose"), "true");
  ASSERT_NE(m->lua(), nullptr);
  EXPECT_EQ(m->loop(), nullptr);  // the looper stopped at once
  Step();
  EXPECT_EQ(m->lua(), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, ""), 0);
}

TEST_F(LuaHostTest, InitStartFromAScriptIsRefused) {
  WriteScript("Main.lua", kMain);
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  lua_State* L = m->lua()->L();
  bridge::Push(L, m);
  lua_setglobal(L, "host");
  // A start-up replaces the state, which here is busy running this very call. It is therefore
  // refused with one warning, the chunk runs on to set its flag, and the current looper is kept.
  Lua("host:InitStart(true); still = true");
  EXPECT_EQ(Eval("still"), "true");
  EXPECT_EQ(log().Count(LogType::Warning, "LuaManager.InitStart"), 1);
  EXPECT_NE(m->loop(), nullptr);
}

TEST_F(LuaHostTest, AStartUpAgainReplacesTheState) {
  WriteScript("Main.lua", kMain);
  ASSERT_TRUE(Start());
  Lua("marker = 1");
  // The second start-up opens a new state, so the global set in the first one is gone.
  ASSERT_TRUE(Start());
  EXPECT_EQ(Eval("marker"), "nil");
  StepFrames(2);
  // Loading Main.lua again set the counter to 0 and two frames make it 2. A second looper beating
  // on the new state would give 4.
  EXPECT_EQ(Eval("frames"), "2");  // one looper only
}

// ---- calls into Lua ----

TEST_F(LuaHostTest, CallLuaFuncPassesZeroToFourArguments) {
  // Record stores each argument as type:value joined by commas. The type is included so that a
  // number passed as a string, for example, would show up.
  WriteScript("Main.lua", R"(
    function Main() end
    calls = {}
    Ctrl = { Sub = {} }
    function Ctrl.Sub.Record(...)
      local parts = {}
      for i = 1, select('#', ...) do parts[i] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end
      calls[#calls + 1] = table.concat(parts, ',')
    end
  )");
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  // Calls go through the interface, so the way other code reaches the manager is what gets tested.
  ICallLuaFuncAdapter& adapter = *m;
  adapter.CallLuaFunc("Ctrl.Sub.Record");
  adapter.CallLuaFunc("Ctrl.Sub.Record", 7);
  adapter.CallLuaFunc("Ctrl.Sub.Record", "p_loginPanel", true);
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; as a Lua number of
  // that kind it would turn into 9007199254740992. It has to arrive as userdata with all digits
  // intact.
  adapter.CallLuaFunc("Ctrl.Sub.Record", 1.5f, std::string("s"), std::int64_t{9007199254740993});
  adapter.CallLuaFunc("Ctrl.Sub.Record", 1, 2, 3, false);
  // No arguments give no parts, and joining none gives an empty string, not nil.
  EXPECT_EQ(Eval("calls[1]"), "");
  EXPECT_EQ(Eval("calls[2]"), "number:7");
  EXPECT_EQ(Eval("calls[3]"), "string:p_loginPanel,boolean:true");
  EXPECT_EQ(Eval("calls[4]"), "number:1.5,string:s,userdata:9007199254740993");
  EXPECT_EQ(Eval("calls[5]"), "number:1,number:2,number:3,boolean:false");
  EXPECT_EQ(m->lua()->LuaGetTop(), 0);
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);
}

TEST_F(LuaHostTest, AMissingFunctionIsSkippedAndLoggedWhenAsked) {
  WriteScript("Main.lua", "function Main() end\nNotAFunction = 3");
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  struct Case {
    int args;
    const char* expected;
  };
  // The text names the argument types as Int32, String, Boolean and Single, for int, a character
  // string, bool and float. A call without arguments has no type list at all.
  const Case cases[] = {
      {0, "LuaManager.CallLuaFunc( p_X.Open ) GetFunctionFaild."},
      {1, "LuaManager.CallLuaFunc<Int32>( p_X.Open ) GetFunctionFaild."},
      {2, "LuaManager.CallLuaFunc<Int32, String>( p_X.Open ) GetFunctionFaild."},
      {3, "LuaManager.CallLuaFunc<Int32, String, Boolean>( p_X.Open ) GetFunctionFaild."},
      {4, "LuaManager.CallLuaFunc<Int32, String, Boolean, Single>( p_X.Open ) GetFunctionFaild."},
  };
  // OutLog governs only the host's own line. The bridge warns about the miss in both passes, so a
  // call logs one warning with the switch off and two with it on.
  for (bool outLog : {false, true}) {
    LuaManager::OutLog = outLog;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args);
      log().Clear();
      switch (c.args) {
        case 0:
          m->CallLuaFunc("p_X.Open");
          break;
        case 1:
          m->CallLuaFunc("p_X.Open", 1);
          break;
        case 2:
          m->CallLuaFunc("p_X.Open", 1, "a");
          break;
        case 3:
          m->CallLuaFunc("p_X.Open", 1, "a", true);
          break;
        default:
          m->CallLuaFunc("p_X.Open", 1, "a", true, 2.0f);
          break;
      }
      EXPECT_EQ(log().Count(LogType::Warning, "p_X.Open not found"), 1);  // the bridge's miss
      EXPECT_EQ(log().Count(LogType::Warning, c.expected), outLog ? 1 : 0);
      EXPECT_EQ(log().Count(LogType::Error, ""), 0);
    }
  }
  log().Clear();
  // OutLog is still true from the last pass of the loop, which is why the host's line is expected
  // here.
  m->CallLuaFunc("NotAFunction");  // a value that is not a function counts as missing
  EXPECT_EQ(
      log().Count(LogType::Warning, "LuaManager.CallLuaFunc( NotAFunction ) GetFunctionFaild."), 1);
  EXPECT_EQ(m->lua()->LuaGetTop(), 0);
}

TEST_F(LuaHostTest, AnErrorInACalledFunctionIsLoggedWithItsTrace) {
  WriteScript("Main.lua", R"(
    function Main() end
    function Boom(n) if n > 0 then error('boom ' .. n) end ok = true end
    meta = setmetatable({}, { __index = function() error('index trap') end })
  )");
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  m->CallLuaFunc("Boom", 2);
  // One failure must give exactly one error entry, holding the called name, the message and the
  // trace together.
  auto errors = log().Messages(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("LuaManager.CallLuaFunc( Boom )"), std::string::npos);
  EXPECT_NE(errors[0].find("boom 2"), std::string::npos);
  EXPECT_NE(errors[0].find("stack traceback"), std::string::npos);
  // The __index function raises while the name is being resolved, before there is a function to
  // call. The error must stay inside the host and leave the stack balanced.
  m->CallLuaFunc("meta.field");  // a look-up that raises: logged, nothing called
  // With 0 the function skips its error and sets ok, which proves the state is still usable after
  // the two failures.
  m->CallLuaFunc("Boom", 0);
  EXPECT_EQ(Eval("ok"), "true");
  EXPECT_EQ(m->lua()->LuaGetTop(), 0);
  StepFrames(2);
  EXPECT_NE(m->loop(), nullptr);
}

TEST_F(LuaHostTest, AnArgumentThatCannotBePassedIsLogged) {
  WriteScript("Main.lua", "function Main() end\nfunction Take(x) took = true end");
  ASSERT_TRUE(Start());
  // A type local to this test has no Lua binding, so a pointer to it cannot be pushed. The call is
  // given up before Take runs, and the function already found must not stay on the stack.
  struct Unregistered {};
  Unregistered u;
  Manager()->CallLuaFunc("Take", &u);
  EXPECT_EQ(log().Count(LogType::Error, "cannot pass an argument"), 1);
  EXPECT_EQ(Eval("took"), "nil");
  EXPECT_EQ(Manager()->lua()->LuaGetTop(), 0);
}

TEST_F(LuaHostTest, StackTraceAndGarbageCollection) {
  WriteScript("Main.lua", "function Main() end");
  ASSERT_TRUE(Start());
  lua_State* L = Manager()->lua()->L();
  EXPECT_NE(LuaManager::GetLuaStackTrace(L).find("stack traceback:"), std::string::npos);
  // Building the trace must leave the caller's stack as it was.
  EXPECT_EQ(lua_gettop(L), 0);
  Lua("garbage = {} for i = 1, 1000 do garbage[i] = {} end garbage = nil");
  // LUA_GCCOUNT reports the memory in use in kilobytes. The thousand dropped tables are still
  // counted unless the collector happened to run, and the full collection has to bring the figure
  // down.
  int before = lua_gc(L, LUA_GCCOUNT, 0);
  Manager()->LuaGC();
  EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), before);
}

// The scripts' copy of a screenshot is garbage once they drop it: at the end of the frame that
// took the picture the state is collected in full. A call that takes no picture leaves the
// collector alone.
TEST_F(LuaHostTest, TheFrameOfAScreenshotEndsWithAFullCollection) {
  WriteScript("Main.lua", "function Main() end");
  ASSERT_TRUE(Start());
  lua_State* L = Manager()->lua()->L();
  const struct {
    const char* rect;
    // A rectangle of width 0 takes no picture, so this row must end its frame without the
    // collection.
    bool collected;
  } cases[] = {{"0, 0, 16, 16", true}, {"0, 0, 0, 16", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rect);
    // Collects before each row, so both begin with a clean heap and the garbage measured is the
    // row's own.
    Manager()->LuaGC();
    // The # keeps only the length of the picture, so its bytes are garbage as soon as the line has
    // run.
    Lua(std::string("garbage = {} for i = 1, 4000 do garbage[i] = {} end garbage = nil\n") +
        "png = #LuaFramework.Util.CaptureScreenshotEx(" + c.rect + ", false)");
    const int withGarbage = lua_gc(L, LUA_GCCOUNT, 0);
    Step();
    const int after = lua_gc(L, LUA_GCCOUNT, 0);
    // The margin of 64 kB separates a full collection from the small changes an ordinary frame may
    // bring. The comparison works both ways: the second row fails if the memory does drop.
    EXPECT_EQ(after < withGarbage - 64, c.collected) << withGarbage << " kB, then " << after;
    EXPECT_EQ(Eval("png") != "0", c.collected);
  }
  EXPECT_EQ(log().Count(LogType::Error, ""), 0);
}

TEST_F(LuaHostTest, TheNativeModulesAreThere) {
  // The modules are required inside Main, where a missing one raises an error, and the globals
  // after it then stay nil.
  WriteScript("Main.lua", R"(
    function Main()
      cj = require('cjson').encode({1, 2})
      sock = type(require('socket.core'))
      mime = type(require('mime.core'))
      pbm = type(require('pb'))
      pbu = type(require('pb.unsafe').decode)
    end
  )");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Eval("cj"), "[1,2]");
  EXPECT_EQ(Eval("sock"), "table");
  EXPECT_EQ(Eval("mime"), "table");
  EXPECT_EQ(Eval("pbm"), "table");
  EXPECT_EQ(Eval("pbu"), "function");
}

// ---- bundle mode ----

TEST_F(LuaHostTest, BatchRequestsSkipEmptyEntriesAndKeepOneExtension) {
  // The three names and four empty entries make seven: one empty between the first two lines and
  // three around the blank line. The final newline adds none.
  auto entries =
      LuaManager::SplitList("lua/Lua.bundle\r\nlua/lua_logic\r\n\r\nlua/Lua_UI.bundle\n");
  ASSERT_EQ(entries.size(), 7u);  // the Windows line ends leave empty entries between lines
  auto requests = LuaManager::BatchRequests(entries);
  std::string root = m_root.string() + "/DataPC/AssetBundle/";
  // Empty entries are dropped here, not in SplitList. The path is put in lower case and ends in
  // exactly one .bundle, while filePath keeps the list's spelling.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, root + "lua/lua.bundle");
  EXPECT_EQ(requests[0].filePath, "lua/Lua.bundle");
  EXPECT_EQ(requests[1].path, root + "lua/lua_logic.bundle");
  EXPECT_EQ(requests[1].filePath, "lua/lua_logic");
  EXPECT_EQ(requests[2].path, root + "lua/lua_ui.bundle");
  EXPECT_EQ(LuaManager::BatchRequests({"lua/lua_logic.bundle"})[0].path,
            LuaManager::BatchRequests({"lua/lua_logic"})[0].path);
}

TEST_F(LuaHostTest, BundleKeys) {
  struct Case {
    const char* bundleName;
    const char* luaFolder;
    const char* key;
  };
  // The key is the lower-case name without extension and without the current folder's prefix. The
  // prefix includes the slash, so "lua" does not cut into "lua64/lua_ui".
  const Case cases[] = {
      {"lua/Lua_Logic.bundle", "lua", "lua_logic"},
      {"lua64/lua.bundle", "lua64", "lua"},
      {"lua/lua_ui", "lua", "lua_ui"},
      {"lua64/lua_ui.bundle", "lua", "lua64/lua_ui"},  // another folder's prefix stays
  };
  for (const Case& c : cases) EXPECT_EQ(LuaLoader::BundleKey(c.bundleName, c.luaFolder), c.key);
}

TEST_F(LuaHostTest, BundleModeLoadsTheListedPackagesAndRunsMain) {
  Configure(true, false);
  // The third name has no package in the source below, so its load comes back null.
  Write(ListPath("lua"), "lua/Lua.bundle\r\nlua/Lua_Logic.bundle\r\nlua/lua_missing\r\n");
  auto source = std::make_shared<FakeSource>();
  std::string root = m_root.string() + "/DataPC/AssetBundle/lua/";
  // The keys use the lower-case request path, though the list above writes Lua.bundle. They have a
  // single slash before AssetBundle, unlike the list's own path.
  source->packages[root + "lua.bundle"] =
      std::make_shared<MemoryPackage>(std::map<std::string, std::string>{
          {"Main.lua", "function Main() require('Logic/Game') end"}});
  // The script name picks both bundle and entry: Logic/Game leads to lua_logic, and within it to
  // Game.lua.
  source->packages[root + "lua_logic.bundle"] = std::make_shared<MemoryPackage>(
      std::map<std::string, std::string>{{"Game.lua", "Game = { fromPackage = true }"}});
  // Registered ahead of Start, which asks the registered source for its packages.
  LuaBundleSource::Register(source);
  ASSERT_TRUE(Start());
  LuaManager* m = Manager();
  EXPECT_TRUE(m->loader()->BundleMode());
  EXPECT_EQ(source->lastRequests.size(), 3u);
  EXPECT_TRUE(m->loader()->HasSearchBundle("lua"));
  EXPECT_TRUE(m->loader()->HasSearchBundle("lua_logic"));
  EXPECT_TRUE(m->loader()->HasSearchBundle("lua_missing"));  // failed: registered empty
  EXPECT_EQ(Eval("Game.fromPackage"), "true");
  EXPECT_NE(m->loop(), nullptr);
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);
}

TEST_F(LuaHostTest, BundleModeFailures) {
  Configure(true, false);
  // No list file: a warning with the path, no bundle, and Main.lua is then not found.
  ASSERT_TRUE(Start());
  // The path follows the message directly, double slash included.
  EXPECT_EQ(log().Count(LogType::Warning, "load lua file list failed." + ListPath("lua")), 1);
  EXPECT_EQ(Manager()->loop(), nullptr);

  // A list but no content source registered: every bundle registered empty, Main.lua missing.
  Write(ListPath("lua"), "lua/lua.bundle\n");
  log().Clear();
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Manager()->loader()->HasSearchBundle("lua"));
  EXPECT_EQ(log().Count(LogType::Warning, "Main.lua"), 1);
  EXPECT_EQ(Manager()->loop(), nullptr);
}

TEST_F(LuaHostTest, TheRemoteListIsFetchedWithTheEnginesWebRequests) {
  // The list's address follows the local package path: a web address when the persistent
  // folder is one, a local file otherwise.
  testing_support::LoopbackServer server;
  // The double slash belongs to the address the host builds from the package folder, so the route
  // must have it too.
  server.routes().Get("/data/DataPC//AssetBundle/lua/ab_files.txt",
                      [](const httplib::Request&, httplib::Response& res) {
                        // Two names without a final newline, which must still make two requests.
                        res.set_content("lua/lua.bundle\r\nlua/lua_logic.bundle", "text/plain");
                      });
  server.Start();
  const testing_support::RefusingPort refusing;
  struct Case {
    std::string name;
    std::string persistent;  // the persistent folder
    std::string listText;    // written as the local list file when not empty
    std::size_t requests;    // bundle requests made from the list
    std::string error;       // the second warning when the list fails ("" when it loads)
  };
  const Case cases[] = {
      {"served", server.Url("/data"), "", 2, ""},
      {"not served", server.Url("/elsewhere"), "", 0, "HTTP/1.1 404 Not Found"},
      {"unreachable", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/data", "", 0,
       "Couldn't connect to server"},
      {"local file", m_root.string(), "lua/lua.bundle\n", 1, ""},
      {"no local file", m_root.string(), "", 0, "Couldn't open file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the list of an earlier row, or the row without a local file would still find one.
    fs::remove_all(m_root / "DataPC");
    if (!c.listText.empty()) Write(ListPath("lua"), c.listText);
    engine::ApplicationFacts facts;
    facts.persistentDataPath = c.persistent;
    facts.settings = {{"AppConst", {{"LuaBundleMode", true}, {"LuaByteMode", false}}}};
    engine::Application::Configure(facts);
    AppConst::ApplyProfile();
    ResourcesPath::Reset();
    // A new source for each row starts with no recorded requests, so an empty record later proves
    // that no batch was started.
    auto source = std::make_shared<FakeSource>();
    LuaBundleSource::Register(source);
    log().Clear();

    ASSERT_TRUE(RunRoutineFor(Manager()->InitStart(false)));
    EXPECT_EQ(source->lastRequests.size(), c.requests);
    const std::string listPath = ResourcesPath::localBundlePath() + "/AssetBundle/lua/ab_files.txt";
    auto warnings = log().Messages(LogType::Warning);
    if (c.error.empty()) {
      EXPECT_EQ(log().Count(LogType::Warning, "load lua file list failed."), 0);
    } else {
      // Stops the test here if there are fewer warnings, because the next lines index the first
      // two: the path first, then the cause.
      ASSERT_GE(warnings.size(), 2u);
      EXPECT_EQ(warnings[0], "load lua file list failed." + listPath);
      EXPECT_NE(warnings[1].find(c.error), std::string::npos) << warnings[1];
      EXPECT_TRUE(source->lastRequests.empty()) << "nothing loaded after a failed list";
    }
  }
}

TEST_F(LuaHostTest, TheHostFollowsTheApplicationConstantsAndPaths) {
  // A switch set on AppConst after the profile was applied is the one the host reads.
  Configure(true, false);
  // If the host read the profile instead, it would start in bundle mode and never look at the
  // script written below.
  AppConst::LuaBundleMode = false;
  WriteScript("Main.lua", "function Main() fromSearchPath = true end");
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Manager()->loader()->BundleMode());
  EXPECT_EQ(Eval("fromSearchPath"), "true");

  AppConst::LuaByteMode = false;
  EXPECT_EQ(LuaManager::ChooseLuaFolder(), "lua");
  AppConst::LuaByteMode = true;
  // The folder depends on the pointer size of the running build, and only when byte mode is on.
  EXPECT_EQ(LuaManager::ChooseLuaFolder(), sizeof(void*) == 8 ? "lua64" : "lua32");

  // The package folder follows the platform of the resource settings.
  ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android);
  // The paths are reset after the platform change, so that the Android folder replaces DataPC
  // under the same root.
  ResourcesPath::Reset();
  EXPECT_EQ(LuaManager::BatchRequests({"lua/Lua"})[0].path,
            m_root.string() + "/DataAndroid/AssetBundle/lua/lua.bundle");
}

TEST_F(LuaHostTest, ByteModeReadsTheFolderOfTheWordSize) {
  Configure(true, true);
  // The list, the entries and the package all use lua64, so this test expects a 64-bit build.
  Write(ListPath("lua64"), "lua64/lua.bundle\n");
  auto source = std::make_shared<FakeSource>();
  source->packages[m_root.string() + "/DataPC/AssetBundle/lua64/lua.bundle"] =
      std::make_shared<MemoryPackage>(
          std::map<std::string, std::string>{{"Main.lua", "function Main() byteMode = true end"}});
  LuaBundleSource::Register(source);
  ASSERT_TRUE(Start());
  EXPECT_EQ(log().Count(LogType::Warning, "!!!!Arm64bit"), 1);
  EXPECT_EQ(Eval("byteMode"), "true");
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The sample content runs through the host as the demo runs it (search-path mode).
TEST_F(LuaHostTest, TheSampleScriptsStartBeatAndInit) {
  // The folder comes in as a macro from the build. The samples are copied into the package folder,
  // so they are found by the same search path as the other tests' scripts.
  fs::path samples = HOST_SAMPLES_LUA;
  ASSERT_TRUE(fs::exists(samples / "Main.lua"));
  fs::create_directories(LuaDir());
  fs::copy(samples, LuaDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_TRUE(Start());
  EXPECT_EQ(log().Count(LogType::Log, "Main.lua: Main started"), 1);
  // Ending at 2.5 s keeps the expected two beats clear of a whole second, where rounding of the
  // summed 0.1 s steps could shift one.
  StepFrames(25, 0.1);  // 2.5 seconds
  EXPECT_EQ(log().Count(LogType::Log, "Main.lua: looper beat"), 2);
  Manager()->RequireFile("Logic/Game");
  Manager()->CallLuaFunc("Game.OnInitOK");
  EXPECT_EQ(log().Count(LogType::Log, "Logic/Game: Game.OnInitOK"), 1);
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);
  EXPECT_EQ(log().Count(LogType::Error, ""), 0);
}

}  // namespace
}  // namespace app
