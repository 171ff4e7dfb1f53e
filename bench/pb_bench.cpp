// pb.encode / pb.decode of a message of about twenty fields against libprotobuf's generated
// SerializeToString / ParseFromString of the same message, in the same run.
//
// The budget pairs (each Lua figure at most four times its C++ one):
// - LuaDecode against CppParse: pb.decode makes a fresh result table each call (as it always
//   does without a table argument), so the table building is included;
// - LuaEncodeBuiltTable against CppSerialize: both serialize a message that is already built;
// - LuaEncode against CppBuildAndSerialize: both build their message inside the timed call (the
//   Lua table from a constructor, as a script encoding fresh data does; the C++ message filled
//   again), then serialize it.
// The Lua side goes through the global `pb` as scripts write it and pays for the garbage it
// leaves, collected inside the loop. The C++ side serializes a message object kept warm across
// calls and parses into one, as a normal caller does. For reading the figures: the table
// constructor alone (LuaBuildTable), the Lua call alone (LuaCallOverhead), a decode's values
// handed to Lua without reading any bytes (LuaDecodeValuesOnly), and the general codec without
// the compiled fast paths (the GeneralCodec figures).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_fast.h"
#include "pb_test.pb.h"

namespace {

void FillMessage(pbtest::BenchMessage* m) {
  m->set_id(1024);
  m->set_account_id(7000000001234LL);
  m->set_nick_name("PlayerOne");
  m->set_level(37);
  m->set_chips(1500000);
  m->set_seat(4);
  m->set_ready(true);
  m->set_avatar("avatar_12.png");
  m->set_win_rate(0.5625);
  m->set_score(88.5f);
  m->set_flags(0x55);
  m->set_vip(3);
  m->set_city("Harbor");
  m->set_last_login(1700000000);
  for (int c : {12, 25, 38, 51, 7}) m->add_cards(c);
  m->mutable_position()->set_x(120);
  m->mutable_position()->set_y(-45);
  m->set_color(pbtest::common::BLUE);
  m->set_table_id(88);
  m->set_signature("all in");
  m->set_total_bet(250000);
}

pbtest::BenchMessage MakeMessage() {
  pbtest::BenchMessage m;
  FillMessage(&m);
  return m;
}

// The same message as a Lua table constructor.
const char kTable[] = R"({
    id = 1024, account_id = 7000000001234, nick_name = 'PlayerOne', level = 37, chips = 1500000,
    seat = 4, ready = true, avatar = 'avatar_12.png', win_rate = 0.5625, score = 88.5,
    flags = 0x55, vip = 3, city = 'Harbor', last_login = 1700000000, cards = {12, 25, 38, 51, 7},
    position = {x = 120, y = -45}, color = 'BLUE', table_id = 88, signature = 'all in',
    total_bet = 250000,
  })";

struct Lua {
  Lua() {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pb);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 2);
    std::string setup = std::string("pb = require 'pb' assert(pb.loadfile('") +
                        PB_TESTDATA_DESCRIPTORS + "')) message = " + kTable;
    if (luaL_dostring(L, setup.c_str()) != 0) {
      throw std::runtime_error(lua_tostring(L, -1));
    }
  }
  ~Lua() { lua_close(L); }
  lua_State* L;
};

// The C++ side as a normal caller uses it: one message object kept warm across calls (its strings
// and repeated field keep their storage), serialized into and parsed from a reused string.
void CppSerialize(benchmark::State& state) {
  pbtest::BenchMessage m = MakeMessage();
  std::string out;
  for (auto _ : state) {
    m.SerializeToString(&out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(CppSerialize);

void CppBuildAndSerialize(benchmark::State& state) {
  pbtest::BenchMessage m = MakeMessage();
  std::string out;
  for (auto _ : state) {
    m.Clear();
    FillMessage(&m);
    m.SerializeToString(&out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(CppBuildAndSerialize);

void CppParse(benchmark::State& state) {
  std::string bytes = MakeMessage().SerializeAsString();
  pbtest::BenchMessage m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.ParseFromString(bytes));
  }
}
BENCHMARK(CppParse);

// The timed loop: each iteration calls the chunk `body` from C with lua_pcall; the cost of that
// call alone is LuaCallOverhead (included in the other Lua figures, not subtracted). The garbage
// the calls leave (tables, strings) is collected inside the loop, so its cost is counted too.
// False after an error (reported).
bool TimeChunk(benchmark::State& state, lua_State* L, const std::string& body) {
  if (luaL_loadstring(L, body.c_str()) != 0) throw std::runtime_error(lua_tostring(L, -1));
  int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    if (lua_pcall(L, 0, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      return false;
    }
  }
  return true;
}

// The chunk timed over the test message, then checked once against libprotobuf.
void RunLoop(benchmark::State& state, const std::string& body, bool fastPaths = true) {
  Lua lua;
  bridge::pb::SetFastPathsEnabled(lua.L, fastPaths);
  std::string bytes = MakeMessage().SerializeAsString();
  lua_pushlstring(lua.L, bytes.data(), bytes.size());
  lua_setglobal(lua.L, "bytes");
  if (!TimeChunk(state, lua.L, body)) return;
  // Same bytes as libprotobuf, both ways, checked once.
  const char* check = R"(
    local s = pb.encode('pbtest.BenchMessage', message)
    local t = pb.decode('pbtest.BenchMessage', bytes)
    return s .. pb.encode('pbtest.BenchMessage', t))";
  if (luaL_dostring(lua.L, check) != 0) {
    state.SkipWithError(lua_tostring(lua.L, -1));
    return;
  }
  size_t len;
  const char* p = lua_tolstring(lua.L, -1, &len);
  if (std::string(p, len) != bytes + bytes) state.SkipWithError("pb differs from libprotobuf");
}

// The table is built in the call, as when a script encodes fresh data.
void LuaEncode(benchmark::State& state) {
  RunLoop(state, std::string("local s = pb.encode('pbtest.BenchMessage', ") + kTable + ")");
}
BENCHMARK(LuaEncode);

// The same encode of a table built once, and (for reference) the table building alone.
void LuaEncodeBuiltTable(benchmark::State& state) {
  RunLoop(state, "local s = pb.encode('pbtest.BenchMessage', message)");
}
BENCHMARK(LuaEncodeBuiltTable);

void LuaBuildTable(benchmark::State& state) { RunLoop(state, std::string("local t = ") + kTable); }
BENCHMARK(LuaBuildTable);

// A fresh result table each call, as scripts decode.
void LuaDecode(benchmark::State& state) {
  RunLoop(state, "local t = pb.decode('pbtest.BenchMessage', bytes)");
}
BENCHMARK(LuaDecode);

void LuaCallOverhead(benchmark::State& state) { RunLoop(state, "local s = message"); }
BENCHMARK(LuaCallOverhead);

// The general codec alone (what runs without the JIT, and for the layouts the compiled fast paths
// hand over).
void LuaEncodeBuiltTableGeneralCodec(benchmark::State& state) {
  RunLoop(state, "local s = pb.encode('pbtest.BenchMessage', message)", false);
}
BENCHMARK(LuaEncodeBuiltTableGeneralCodec);

void LuaDecodeGeneralCodec(benchmark::State& state) {
  RunLoop(state, "local t = pb.decode('pbtest.BenchMessage', bytes)", false);
}
BENCHMARK(LuaDecodeGeneralCodec);

// For reading the decode figures: what a decode costs here beside reading the bytes. The values
// of the decoded message are pushed from C as constants, the array is filled, and the table is
// made by a compiled constructor as the general codec makes it; the chunk calls it as it calls
// pb.decode. No decoder that hands its values to Lua through the C API can cost less.
int PushDecodedValues(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));  // the constructor
  lua_pushnumber(L, 1024);
  lua_pushnumber(L, 7000000001234.0);
  lua_pushlstring(L, "PlayerOne", 9);
  for (double v : {37.0, 1500000.0, 4.0}) lua_pushnumber(L, v);
  lua_pushboolean(L, 1);
  lua_pushlstring(L, "avatar_12.png", 13);
  for (double v : {0.5625, 88.5, 85.0, 3.0}) lua_pushnumber(L, v);
  lua_pushlstring(L, "Harbor", 6);
  lua_pushnumber(L, 1700000000);
  lua_createtable(L, 5, 0);
  int n = 0;
  for (double c : {12.0, 25.0, 38.0, 51.0, 7.0}) {
    lua_pushnumber(L, c);
    lua_rawseti(L, -2, ++n);
  }
  lua_pushboolean(L, 1);  // position present
  for (double v : {120.0, -45.0, 3.0, 88.0}) lua_pushnumber(L, v);
  lua_pushlstring(L, "all in", 6);
  lua_pushnumber(L, 250000);
  lua_call(L, 22, 1);
  return 1;
}
const char kConstructor[] = R"(
  local E = {'RED', 'GREEN', 'BLUE'}
  return function(v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17,
                  v18, v19, v20, v21, v22)
    return {id = v1, account_id = v2, nick_name = v3, level = v4, chips = v5, seat = v6,
            ready = v7, avatar = v8, win_rate = v9, score = v10, flags = v11, vip = v12,
            city = v13, last_login = v14, cards = v15,
            position = v16 and {x = v17, y = v18} or nil, color = E[v19] or v19,
            table_id = v20, signature = v21, total_bet = v22}
  end)";

void LuaDecodeValuesOnly(benchmark::State& state) {
  Lua lua;
  if (luaL_dostring(lua.L, kConstructor) != 0) {
    state.SkipWithError(lua_tostring(lua.L, -1));
    return;
  }
  lua_pushcclosure(lua.L, PushDecodedValues, 1);
  lua_setglobal(lua.L, "values");
  if (!TimeChunk(state, lua.L, "local t = values(bytes)")) return;
  // The same table as pb.decode gives.
  std::string bytes = MakeMessage().SerializeAsString();
  lua_pushlstring(lua.L, bytes.data(), bytes.size());
  lua_setglobal(lua.L, "bytes");
  const char* check = R"(
    local function same(a, b)
      if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end
      for k, v in pairs(a) do if not same(v, b[k]) then return false end end
      for k in pairs(b) do if a[k] == nil then return false end end
      return true
    end
    return same(values(), pb.decode('pbtest.BenchMessage', bytes)))";
  if (luaL_dostring(lua.L, check) != 0 || !lua_toboolean(lua.L, -1))
    state.SkipWithError("not the table pb.decode gives");
}
BENCHMARK(LuaDecodeValuesOnly);

// Every message type of the game's protocol in turn (694 types, each filled with sample values,
// decoded and encoded again `range(1)` times running), with the compiled fast paths
// (range(0) == 1) or the general codec alone: the working set beyond what the fast paths take
// on, where they must cost nothing.
void LuaEveryProtocolType(benchmark::State& state) {
  Lua lua;
  bridge::pb::SetFastPathsEnabled(lua.L, state.range(0) != 0);
  lua_pushnumber(lua.L, static_cast<lua_Number>(state.range(1)));
  lua_setglobal(lua.L, "runs");
  const char* setup = R"(
    assert(pb.loadfile(')" HOST_SCHEMA_DESCRIPTOR_SET R"('))
    local function kind(t) return select(3, pb.type(t)) end
    local function sample(name, depth)
      local t = {}
      for field, number, type, _, label in pb.fields(name) do
        local v
        if type == 'string' or type == 'bytes' then
          v = field .. '_value'
        elseif type == 'bool' then
          v = true
        elseif type == 'double' or type == 'float' then
          v = 1.5
        elseif type:match('int') or type:match('fixed') then
          v = number * 3
        elseif kind(type) == 'enum' then
          v = 1
        elseif kind(type) == 'message' and depth < 3 then
          v = sample(type, depth + 1)
        end
        if v ~= nil and label == 'repeated' then v = {v, v} end
        t[field] = v
      end
      return t
    end
    cases = {}
    for name, _, k in pb.types() do
      if k == 'message' then
        local ok, bytes = pcall(pb.encode, name, sample(name, 0))
        if ok then cases[#cases + 1] = {name = name, bytes = bytes} end
      end
    end
    function sweep()
      for _, c in ipairs(cases) do
        for _ = 1, runs do
          assert(pb.encode(c.name, pb.decode(c.name, c.bytes)) == c.bytes)
        end
      end
      return #cases
    end)";
  if (luaL_dostring(lua.L, setup) != 0) {
    state.SkipWithError(lua_tostring(lua.L, -1));
    return;
  }
  for (auto _ : state) {
    lua_getglobal(lua.L, "sweep");
    if (lua_pcall(lua.L, 0, 1, 0) != 0) {
      state.SkipWithError(lua_tostring(lua.L, -1));
      return;
    }
    state.counters["types"] = lua_tonumber(lua.L, -1);
    lua_pop(lua.L, 1);
  }
}
BENCHMARK(LuaEveryProtocolType)
    ->ArgNames({"fast", "runs"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
