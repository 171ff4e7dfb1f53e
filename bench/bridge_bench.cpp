// The Lua bridge against the plain Lua C API doing the same work, in the same run.
//   host -> Lua: calling a held function with two arguments;
//   Lua -> host: a bound method call with two number arguments;
//   Lua -> host: reading a bound property.
// Lua-side loops run in batches; each benchmark iteration is one call.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bridge/binder.h"
#include "bridge/lua_state.h"

namespace {

struct Point {
  double x = 1;
  double value = 3;
  double Add(double a, double b) { return x + a + b; }
  double Value() const { return value; }
};

constexpr int kBatch = 1000;

struct Fixture {
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  Point point;

  Fixture() {
    bridge::Binder b(state);
    b.BeginClass<Point>("Point")
        .Method("Add", &Point::Add)
        .Property("value", &Point::Value)
        .EndClass();
    lua_State* L = state.L();
    bridge::Push(L, &point);
    lua_setglobal(L, "bound");
    // The plain C API reference: a userdata whose metatable holds the same method and property.
    auto** raw = static_cast<Point**>(
        lua_newuserdata(L, sizeof(Point*)));  // NOLINT(bugprone-sizeof-expression): one pointer
    *raw = &point;
    lua_newtable(L);  // metatable
    lua_newtable(L);  // methods
    lua_pushcfunction(L, [](lua_State* S) {
      Point* p = *static_cast<Point**>(lua_touserdata(S, 1));
      lua_pushnumber(S, p->Add(lua_tonumber(S, 2), lua_tonumber(S, 3)));
      return 1;
    });
    lua_setfield(L, -2, "Add");
    lua_pushcclosure(
        L,
        [](lua_State* S) {
          size_t len = 0;
          const char* key = lua_tolstring(S, 2, &len);
          if (key && len == 5 && std::memcmp(key, "value", 5) == 0) {
            lua_pushnumber(S, (*static_cast<Point**>(lua_touserdata(S, 1)))->Value());
            return 1;
          }
          lua_pushvalue(S, 2);
          lua_rawget(S, lua_upvalueindex(1));
          return 1;
        },
        1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "plain");
    state.DoString(R"(
      function Target(a, b) return a end
      function CallBound(n) local o = bound for i = 1, n do o:Add(1, 2) end end
      function CallPlain(n) local o = plain for i = 1, n do o:Add(1, 2) end end
      function ReadBound(n) local o, s = bound, 0 for i = 1, n do s = s + o.value end return s end
      function ReadPlain(n) local o, s = plain, 0 for i = 1, n do s = s + o.value end return s end
    )");
  }

  void RunLoop(const char* fn, int n) {
    lua_State* L = state.L();
    lua_getglobal(L, fn);
    lua_pushinteger(L, n);
    lua_pcall(L, 1, 0, 0);
  }
};

Fixture& F() {
  static Fixture* f = new Fixture();
  return *f;
}

void HostToLua_Bridge(benchmark::State& s) {
  bridge::LuaFunction fn = F().state.GetFunction("Target");
  for (auto _ : s) benchmark::DoNotOptimize(fn.Call(1.0, 2.0));
}
BENCHMARK(HostToLua_Bridge);

void HostToLua_PlainCApi(benchmark::State& s) {
  lua_State* L = F().state.L();
  lua_getglobal(L, "Target");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, F().state.core()->tracebackRef);
  int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : s) {
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 1.0);
    lua_pushnumber(L, 2.0);
    benchmark::DoNotOptimize(lua_pcall(L, 2, 0, top + 1));
    lua_settop(L, top);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  luaL_unref(L, LUA_REGISTRYINDEX, handler);
}
BENCHMARK(HostToLua_PlainCApi);

void LuaToHostMethod_Bridge(benchmark::State& s) {
  while (s.KeepRunningBatch(kBatch)) F().RunLoop("CallBound", kBatch);
}
BENCHMARK(LuaToHostMethod_Bridge);

void LuaToHostMethod_PlainCApi(benchmark::State& s) {
  while (s.KeepRunningBatch(kBatch)) F().RunLoop("CallPlain", kBatch);
}
BENCHMARK(LuaToHostMethod_PlainCApi);

void LuaReadProperty_Bridge(benchmark::State& s) {
  while (s.KeepRunningBatch(kBatch)) F().RunLoop("ReadBound", kBatch);
}
BENCHMARK(LuaReadProperty_Bridge);

void LuaReadProperty_PlainCApi(benchmark::State& s) {
  while (s.KeepRunningBatch(kBatch)) F().RunLoop("ReadPlain", kBatch);
}
BENCHMARK(LuaReadProperty_PlainCApi);

}  // namespace
