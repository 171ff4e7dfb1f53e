// libFuzzer target: pb.load of arbitrary bytes as a descriptor set, each into a fresh pb state.
// A set either loads or answers false and an offset within the bytes; whatever it loads must
// stay usable: every type it lists answers its fields and defaults, encodes an empty table, and
// decodes what it encoded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_fuzz_setup.h"

namespace {

lua_State* State() {
  static lua_State* L = [] {
    lua_State* s = bridge::pb::NewPbLuaState();
    const char* setup = R"(
      function check(data)
        pb.state(nil)
        local ok, at = pb.load(data)
        assert(type(at) == 'number' and at >= 0 and at <= #data, tostring(at))
        if not ok then return end
        for name, _, kind in pb.types() do
          assert(pb.type(name))
          if kind == 'message' then
            for field in pb.fields(name) do assert(pb.field(name, field)) end
            pb.defaults(name)
            local bytes = assert(pb.encode(name, {}))
            assert(pb.decode(name, bytes))
          elseif kind == 'enum' then
            pb.enum(name, 0)
          end
        end
      end)";
    if (luaL_dostring(s, setup) != 0) std::abort();
    std::atexit([] { lua_close(State()); });  // so the leak check sees a clean exit
    return s;
  }();
  return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = State();
  lua_getglobal(L, "check");
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 1, 0, 0) != 0) {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_gc(L, LUA_GCSTEP, 0);
  return 0;
}
