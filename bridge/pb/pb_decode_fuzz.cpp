// libFuzzer target: pb.decode of arbitrary bytes for the test schema's messages (every proto2
// field kind, groups, maps, oneofs, recursion, proto3). Whatever decodes must encode again.
#include <google/protobuf/descriptor.pb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/pb/lua_pb.h"
#include "pb_test.pb.h"
#include "pb_test3.pb.h"

namespace {

lua_State* State() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    lua_pushcfunction(s, luaopen_pb);
    lua_call(s, 0, 1);
    lua_setglobal(s, "pb");
    google::protobuf::FileDescriptorSet set;
    pbtest::common::Point::descriptor()->file()->CopyTo(set.add_file());
    pbtest::Scalars::descriptor()->file()->CopyTo(set.add_file());
    pbtest3::Plain::descriptor()->file()->CopyTo(set.add_file());
    std::string bytes = set.SerializeAsString();
    lua_pushlstring(s, bytes.data(), bytes.size());
    lua_setglobal(s, "schema");
    const char* setup = R"(
      assert(pb.load(schema))
      types = { 'pbtest.Scalars', 'pbtest.Repeated', 'pbtest.Defaults', 'pbtest.Node',
                'pbtest.BenchMessage', 'pbtest3.Plain' }
      function check(kind, data)
        local t, err = pb.decode(types[kind % #types + 1], data)
        if t then pb.encode(types[kind % #types + 1], t) end
      end)";
    if (luaL_dostring(s, setup) != 0) std::abort();
    std::atexit([] { lua_close(State()); });  // so the leak check sees a clean exit
    return s;
  }();
  return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lua_State* L = State();
  lua_getglobal(L, "check");
  lua_pushnumber(L, data[0]);
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
  if (lua_pcall(L, 2, 0, 0) != 0) {
    // pb.decode never raises for bad bytes, and what it decodes encodes again.
    std::abort();
  }
  lua_gc(L, LUA_GCSTEP, 0);
  return 0;
}
