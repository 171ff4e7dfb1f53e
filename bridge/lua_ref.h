// LuaRef, LuaFunction, LuaTable: host-side references to Lua values (registry references).
//
// A reference keeps its Lua value alive. Copies share one registry slot; when the last copy goes
// away the slot is queued and freed by the state at its next Collect() (the looper calls it once a
// frame), so a host object may drop references at any time, even from its destructor. Release()
// frees the slot at once (main thread) and invalidates every copy. A reference outliving its
// state reads as invalid. Main thread only, except that the last copy may die on any thread.
//
// Calls (LuaFunction::Call / Invoke) are protected: a Lua error never escapes into host code; it is
// logged with its stack trace (engine log, error level) and the call reports failure. The
// templates are defined in bridge/lua_stack.h; include that header to call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/state_core.h"

struct lua_State;

namespace bridge {

class LuaRef {
 public:
  LuaRef() = default;
  // References the value at `index` of `L` (nil and none give an empty reference).
  LuaRef(lua_State* L, int index);

  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }
  // Frees the registry slot now; every copy becomes invalid.
  void Release();
  // Pushes the value (nil when invalid). `L` must be the state or one of its coroutines.
  void Push(lua_State* L) const;
  // The state's main lua_State, or null when invalid.
  lua_State* GetLuaState() const;
  // Identity of the referenced value (same function/table -> same pointer); null when invalid.
  const void* Identity() const;
  int RegistryRef() const;

  friend bool operator==(const LuaRef& a, const LuaRef& b) { return a.Identity() == b.Identity(); }

 protected:
  struct Cell {
    std::shared_ptr<StateCore> core;
    int ref = -2;
    const void* identity = nullptr;
    ~Cell();
  };
  std::shared_ptr<Cell> m_Cell;
};

// Logs a failed protected call: the message with the stack trace the handler added.
void LogLuaError(std::string_view context, std::string_view errorWithTrace);

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  LuaFunction(lua_State* L, int index);  // empty unless the value is a function

  // Calls with the arguments; false (after logging) when the call raised or the reference is
  // invalid. Results are discarded.
  template <class... A>
  bool Call(const A&... args) const;
  // Calls and converts the first result; nothing (after logging) on error or a result of the
  // wrong type.
  template <class R, class... A>
  std::optional<R> Invoke(const A&... args) const;
  // Calls with the arguments for a caller that handles the error itself: a raised error (or an
  // argument that cannot be passed) throws LuaException with the message and stack trace, and is
  // not logged. Results are discarded.
  template <class... A>
  void CallOrThrow(const A&... args) const;

  // Low level: pushes the message handler and the function; returns the handler's index, or 0
  // when invalid (nothing pushed).
  int BeginPCall(lua_State* L) const;
  // Runs the prepared call with `nargs` pushed arguments and `nresults` results; on error logs,
  // restores the top to below the handler and returns false. On success the results sit above
  // the handler; the caller pops them and the handler (EndPCall).
  bool PCall(lua_State* L, int handlerIndex, int nargs, int nresults) const;
  static void EndPCall(lua_State* L, int handlerIndex);
  // PCall without results that throws LuaException on error instead of logging; the top is
  // restored to below the handler either way.
  static void PCallOrThrow(lua_State* L, int handlerIndex, int nargs);
};

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  LuaTable(lua_State* L, int index);  // empty unless the value is a table

  // Raw field access with simple conversions (see bridge/lua_stack.h for the typed forms).
  template <class T>
  std::optional<T> Get(std::string_view key) const;
  template <class T>
  void Set(std::string_view key, const T& value) const;
  // The function stored under `key`, empty when it is not a function.
  LuaFunction GetFunction(std::string_view key) const;
};

}  // namespace bridge
