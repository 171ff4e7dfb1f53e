// libFuzzer target: pb.decode of arbitrary bytes for the test schema's messages (every proto2
// field kind, groups, maps, oneofs, recursion, proto3). The compiled fast paths and the general
// codec must answer alike, and whatever decodes must encode again, to the same bytes along every
// decode and encode path.
#include <google/protobuf/descriptor.pb.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_codec_check.h"
#include "bridge/pb/pb_fuzz_setup.h"
#include "pb_test.pb.h"
#include "pb_test3.pb.h"

namespace {

lua_State* State() {
  static lua_State* L = [] {
    lua_State* s = bridge::pb::NewPbLuaState();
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
      -- Types without maps (whose encoded order follows table iteration) must also encode the
      -- same whichever way they were decoded (new table, or into a given one) and read (plain
      -- table, or one with a metatable).
      ordered = { ['pbtest.Node'] = false }
      function check(kind, data)
        local name = types[kind % #types + 1]
        local t, err = decode_both(name, data, true)
        if not t then return end
        local ok, s = encode_both(name, t, true)
        assert(ok, s)
        if ordered[name] == false then return end
        assert(pb.encode(name, assert(pb.decode(name, data, {}))) == s)
        assert(pb.encode(name, setmetatable(t, {})) == s)
      end)";
    bridge::pb::InstallCodecCheck(s);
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
    // pb.decode never raises for bad bytes, both codecs agree, and what decodes encodes again.
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_gc(L, LUA_GCSTEP, 0);
  return 0;
}
