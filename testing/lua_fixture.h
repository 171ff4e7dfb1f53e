// Lua helpers for tests: run a chunk, evaluate an expression, take the error of a call.
//
//   EXPECT_EQ(testing_support::LuaEval(state.L(), "1 + 2"), "3");
//   EXPECT_NE(testing_support::LuaError(state, "Sum(nil)").find("bad argument"), npos);
//
// A Lua error where none is expected fails the test (with the message and the code) and gives
// "<error>". Header only: the tests that use it link Lua through the bridge. Main thread, like the
// states they are given; nothing is owned.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <string_view>

#include "bridge/lua_state.h"

namespace testing_support {

namespace lua_detail {

// Loads and calls `chunk` with `results` results; false (the error reported) on a Lua error.
inline bool Call(lua_State* L, std::string_view chunk, int results) {
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "chunk") != 0 ||
      lua_pcall(L, 0, results, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    ADD_FAILURE() << (message ? message : "(no message)") << "\n" << chunk;
    lua_pop(L, 1);
    return false;
  }
  return true;
}

}  // namespace lua_detail

// Runs `chunk` in the state's globals; false when it raised an error (the test fails then).
inline bool LuaRun(lua_State* L, std::string_view chunk) { return lua_detail::Call(L, chunk, 0); }

// The string (or number) that `chunk` returns ("return ..."); "<not a string>" for another value.
inline std::string LuaReturn(lua_State* L, std::string_view chunk) {
  if (!lua_detail::Call(L, chunk, 1)) return "<error>";
  size_t len = 0;
  const char* text = lua_tolstring(L, -1, &len);
  std::string out = text ? std::string(text, len) : "<not a string>";
  lua_pop(L, 1);
  return out;
}

// tostring(expr).
inline std::string LuaEval(lua_State* L, std::string_view expr) {
  return LuaReturn(L, "return tostring(" + std::string(expr) + ")");
}

// The number `expr` gives (0 for a value that is not one, as lua_tonumber).
inline double LuaNumber(lua_State* L, std::string_view expr) {
  if (!lua_detail::Call(L, "return " + std::string(expr), 1)) return 0;
  double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v;
}

// The message of the error that running `chunk` through the state raises (as DoString reports
// it, without the trace), "<no error>" when it runs.
inline std::string LuaError(bridge::LuaState& state, std::string_view chunk) {
  try {
    state.DoString(chunk);
  } catch (const bridge::LuaException& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace testing_support
