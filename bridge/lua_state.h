// LuaState: the embedded Lua state (LuaJIT 2.1, Lua 5.1 API) and the host's operations on it.
//
// Creating a state opens the standard libraries, the bridge's own helpers and a `require`
// searcher that reads scripts through the ScriptLoader (registered packages, then search paths;
// see bridge/script_loader.h); modules registered for preloading (BeginPreLoad .. EndPreLoad) and
// native modules come first. Scripts see these helpers:
//   Bridge.IsAlive(value)  false for nil and for a host object that has been destroyed (or whose
//                          handle was never valid), true otherwise;
//   int64.new(v), uint64.new(v)   64-bit integers from a number, a decimal string or another
//                          64-bit integer; tostring(x), x:tonumber(), arithmetic and comparisons
//                          between values of the same kind (numbers mix in arithmetic).
//
// Errors: DoFile, DoString and Require throw LuaException (message and stack trace) and leave the
// stack as it was; look-ups return empty references and log a miss when asked to.
//
// Main thread only (debug and sanitizer builds check it at the entry points: creating and closing
// the state, running scripts, look-ups, calls). The state owns the lua_State; references and
// handles that outlive it read as invalid (see bridge/lua_ref.h).
#pragma once

#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "bridge/script_loader.h"
#include "bridge/state_core.h"

namespace bridge {

class LuaState {
 public:
  // Reads scripts through `loader` (borrowed) or, when null, through ScriptLoader::Current() at
  // each read, or an empty loader of its own when there is none.
  explicit LuaState(ScriptLoader* loader = nullptr);
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return m_Core ? m_Core->L : nullptr; }
  bool IsDisposed() const { return L() == nullptr; }
  const std::shared_ptr<StateCore>& core() const { return m_Core; }
  ScriptLoader& loader() const;

  // The bridge's start-up once classes are registered (resets the stack).
  void Start();
  // Closes the state; references and handles read as invalid afterwards. Idempotent.
  void Dispose();

  // Runs a library opener (a lua_CFunction like luaopen_x) in protected mode; when `moduleName`
  // is given, its result is stored in package.loaded[moduleName] so `require` finds it. Returns
  // false (after logging) when the opener raised.
  bool OpenLibs(lua_CFunction opener, const char* moduleName = nullptr);
  // Opens "cjson" and "cjson.safe" into package.loaded.
  void OpenCJson();
  // A preload block: between Begin and End, RegFunction(name, opener) registers `require name`.
  void BeginPreLoad();
  void RegFunction(const char* name, lua_CFunction opener);
  void EndPreLoad();

  void AddSearchPath(std::string dir) { loader().AddSearchPath(std::move(dir)); }

  void DoFile(std::string_view fileName);
  void DoString(std::string_view chunk, std::string_view chunkName = "chunk");
  void Require(std::string_view moduleName);

  // The function or table of a global name, which may be dotted ("Game.OnInitOK"); empty when the
  // state is gone or the value is missing (then, with `logMiss`, a warning names it).
  LuaFunction GetFunction(std::string_view name, bool logMiss = true);
  LuaTable GetTable(std::string_view name, bool logMiss = true);

  int LuaGetTop() const { return L() ? lua_gettop(L()) : 0; }
  void LuaSetTop(int top) {
    if (L()) lua_settop(L(), top);
  }
  // A full garbage collection.
  void LuaGC();
  // Frees the references queued by host objects; returns how many.
  int Collect();
  // Text of the current Lua stack trace (debug.traceback).
  std::string StackTrace() const;
  static std::string StackTrace(lua_State* L);

 private:
  void LoadBuffer(std::string_view bytes, const std::string& chunkName);
  void RunLoaded(const std::string& what);

  std::shared_ptr<StateCore> m_Core;
  ScriptLoader* m_Loader;
  std::unique_ptr<ScriptLoader> m_OwnLoader;
  bool m_InPreload = false;
};

}  // namespace bridge
