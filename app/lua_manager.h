// LuaManager: the Lua host. A component on the registry's root object that owns the embedded Lua
// state: its start-up creates the script loader and the state, opens the native modules,
// registers the host classes, loads the Lua bundles (bundle mode) or adds the script folder
// (search-path mode), runs "Main.lua" and its global Main, and attaches the per-frame looper.
// Afterwards it is the host's entry for calling named Lua functions (ICallLuaFuncAdapter).
//
// Main thread only (the Lua state is not thread-safe). The manager owns the state and the loader;
// the looper component is owned by the engine. Function and table references it hands out read as
// invalid once the state is closed.
//
// Errors: a failing step of the start-up is logged as a warning (message and stack trace) and
// ends the start-up without a looper; an error raised by a called Lua function is logged as an
// error with its stack trace; neither reaches the caller. Closing the state (or starting it
// again) from inside a call into Lua is deferred to the end of the frame, so the running call is
// never cut off under its feet.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/facade.h"
#include "app/lua_bundle_source.h"
#include "app/lua_loader.h"
#include "bridge/lua_looper_component.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "foundation/type_name.h"

namespace app {

// The name of an argument's type in the host's log lines ("Int32", "String", "GameObject").
template <class T>
constexpr std::string_view LuaArgTypeName() {
  using U = std::remove_cvref_t<std::remove_pointer_t<std::decay_t<T>>>;
  if constexpr (std::is_same_v<U, bool>)
    return "Boolean";
  else if constexpr (std::is_same_v<U, char>)
    return "String";
  else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
    return "String";
  else if constexpr (std::is_same_v<U, float>)
    return "Single";
  else if constexpr (std::is_same_v<U, double>)
    return "Double";
  else if constexpr (std::is_same_v<U, std::int8_t>)
    return "SByte";
  else if constexpr (std::is_same_v<U, std::uint8_t>)
    return "Byte";
  else if constexpr (std::is_same_v<U, std::int16_t>)
    return "Int16";
  else if constexpr (std::is_same_v<U, std::uint16_t>)
    return "UInt16";
  else if constexpr (std::is_same_v<U, std::int32_t>)
    return "Int32";
  else if constexpr (std::is_same_v<U, std::uint32_t>)
    return "UInt32";
  else if constexpr (std::is_same_v<U, std::int64_t> || std::is_same_v<U, long long>)
    return "Int64";
  else if constexpr (std::is_same_v<U, std::uint64_t> || std::is_same_v<U, unsigned long long>)
    return "UInt64";
  else
    return foundation::ShortTypeName<U>();
}

// One argument of a call into Lua, borrowed for the length of the call: numbers, booleans,
// texts, 64-bit integers, Lua references and host objects of registered classes.
class LuaCallArg {
 public:
  template <class T>
  LuaCallArg(const T& value)  // NOLINT: implicit on purpose, CallLuaFunc("f", 1, "x")
      : m_TypeName(LuaArgTypeName<T>()) {
    if constexpr (std::is_array_v<T>) {
      static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>,
                    "only character arrays can be passed as arrays");
      m_Value = value;
      m_Push = [](lua_State* L, const void* v) { lua_pushstring(L, static_cast<const char*>(v)); };
    } else {
      m_Value = &value;
      m_Push = [](lua_State* L, const void* v) { bridge::Push(L, *static_cast<const T*>(v)); };
    }
  }
  // May throw (a host object of a class that is not registered).
  void Push(lua_State* L) const { m_Push(L, m_Value); }
  std::string_view TypeName() const { return m_TypeName; }

 private:
  const void* m_Value = nullptr;
  void (*m_Push)(lua_State*, const void*) = nullptr;
  std::string_view m_TypeName;
};

// Calls a named global Lua function (dotted names reach into global tables: "Game.OnInitOK")
// with 0 to 4 arguments; a missing function is skipped.
class ICallLuaFuncAdapter {
 public:
  virtual ~ICallLuaFuncAdapter() = default;
  virtual void CallLuaFunc(std::string_view funName) = 0;
  virtual void CallLuaFunc(std::string_view funcName, LuaCallArg t) = 0;
  virtual void CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1) = 0;
  virtual void CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1,
                           LuaCallArg t2) = 0;
  virtual void CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1, LuaCallArg t2,
                           LuaCallArg t3) = 0;
};

class LuaManager : public engine::MonoBehaviour, public IManager, public ICallLuaFuncAdapter {
 public:
  // When true, a call to a missing Lua function also logs a warning of the host.
  static inline bool OutLog = false;

  ~LuaManager() override;

  // IManager: the start-up from local files; release closes the state.
  engine::Routine StartUp() override { return InitStart(true); }
  void OnRelease() override { Close(); }

  // The whole start-up (see the header comment); `loadFromLocal` reads the bundle list from the
  // local package folder, otherwise over the web request client.
  engine::Routine InitStart(bool loadFromLocal);
  // Search-path mode: adds "<local package path>lua/". Bundle mode: loads the listed bundles.
  engine::Routine InitLuaBundle(bool loadFromLocal);
  // Starts one load batch of the listed bundles (empty entries are skipped).
  static std::shared_ptr<ILuaBundleBatch> BatchLoadLua(const std::vector<std::string>& files);
  // The requests BatchLoadLua makes of the entries.
  static std::vector<LuaBundleRequest> BatchRequests(const std::vector<std::string>& files);
  // The entries of a bundle list: split at every line feed and carriage return.
  static std::vector<std::string> SplitList(std::string_view text);
  // The Lua folder of the bundles: "lua", or "lua64"/"lua32" in byte mode (with a warning).
  static std::string ChooseLuaFolder();

  // Start-up steps.
  void OpenLibs();
  void OpenCJson();
  void InitDebugLib();
  void OpenLuaSocket();
  void OpenZbsDebugger(std::string ip);
  // Runs "Main.lua" and calls its global Main; throws bridge::LuaException on failure.
  void StartMain();
  void StartLooper();
  static int LuaOpen_Socket_Core(lua_State* L);
  static int LuaOpen_Mime_Core(lua_State* L);

  // The function or table of a (dotted) global name, the miss logged; empty without a state.
  bridge::LuaFunction GetFunction(std::string_view funcName);
  bridge::LuaTable GetTable(std::string_view tableName);
  // `require` of a module name when the state exists; a script error throws bridge::LuaException.
  void RequireFile(std::string_view filename);
  // Runs a script file when the state exists; a script error throws bridge::LuaException.
  void DoFile(std::string_view filename);
  void LuaGC();

  void CallLuaFunc(std::string_view funName) override;
  void CallLuaFunc(std::string_view funcName, LuaCallArg t) override;
  void CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1) override;
  void CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1, LuaCallArg t2) override;
  void CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1, LuaCallArg t2,
                   LuaCallArg t3) override;
  // CallLuaFunc without arguments for callers that must stop on a script error: the error's text
  // when the function raised (not logged here), nothing when it ran or is missing (the miss is
  // logged as by CallLuaFunc).
  std::optional<std::string> TryCallLuaFunc(std::string_view funName);

  // Destroys the looper, disposes the state, drops the loader (deferred to the end of the frame
  // when called from inside a call into Lua).
  void Close();
  // Text of the current Lua stack trace (debug.traceback).
  static std::string GetLuaStackTrace(lua_State* L);

  bridge::LuaState* lua() const { return m_lua.get(); }
  LuaLoader* loader() const { return m_loader.get(); }
  bridge::LuaLooperComponent* loop() const { return m_loop.get(); }
  // Whether the state is inside a call into Lua right now.
  bool InLuaCall() const;

  void OnDestroy() override;

 private:
  // Looks the function up and calls it protected; false when there is no such function. A raised
  // error goes to `error` when given, else to the log.
  bool CallNamed(std::string_view name, std::initializer_list<LuaCallArg> args,
                 std::optional<std::string>* error = nullptr);
  void Missed(std::string_view name, std::initializer_list<LuaCallArg> args) const;
  void CloseNow();
  static engine::Routine CloseAtEndOfFrame(engine::Handle<LuaManager> self);

  std::unique_ptr<LuaLoader> m_loader;
  std::unique_ptr<bridge::LuaState> m_lua;
  engine::Handle<bridge::LuaLooperComponent> m_loop;
  bool m_closePending = false;
};

}  // namespace app
