// Test fixture of the pb modules: a raw Lua state with the pb modules as package.preload
// entries and the test schema loaded. Test code only; one fixture per test, main thread.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bridge/pb/lua_pb.h"

namespace bridge::pb {

class PbLuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    const struct {
      const char* name;
      lua_CFunction open;
    } modules[] = {{"pb", luaopen_pb},
                   {"pb.io", luaopen_pb_io},
                   {"pb.conv", luaopen_pb_conv},
                   {"pb.buffer", luaopen_pb_buffer},
                   {"pb.slice", luaopen_pb_slice},
                   {"pb.unsafe", luaopen_pb_unsafe}};
    for (const auto& m : modules) {
      lua_pushcfunction(L, m.open);
      lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 2);
    Run(std::string("pb = require 'pb'; assert(pb.loadfile('") + PB_TESTDATA_DESCRIPTORS + "'))");
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk; returns "" or the error text.
  std::string Try(const std::string& chunk) {
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  void Run(const std::string& chunk) {
    std::string error = Try(chunk);
    ASSERT_EQ(error, "") << chunk;
  }
  // Runs a chunk that returns a string and gives it back.
  std::string Eval(const std::string& chunk) {
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      ADD_FAILURE() << lua_tostring(L, -1) << "\n" << chunk;
      lua_pop(L, 1);
      return "<error>";
    }
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string out = s ? std::string(s, len) : "<not a string>";
    lua_pop(L, 1);
    return out;
  }
  void SetBytes(const char* global, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, global);
  }

  lua_State* L = nullptr;
};

}  // namespace bridge::pb
