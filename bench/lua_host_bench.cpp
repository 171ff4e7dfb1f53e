// The Lua host's calls both ways, each beside the plain Lua C API doing the same work.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/lua_binder.h"
#include "app/lua_manager.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application_facts.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace {

constexpr const char* kScript = R"(
  sum = 0
  Ctrl = { Sub = {} }
  function Add(a, b) sum = sum + a + b end
  function Ctrl.Sub.Add(a, b) sum = sum + a + b end
)";

struct Point {
  double x = 1, y = 2;
  double Scale(double a, double b) { return x * a + y * b; }
  double X() const { return x; }
};

// A Lua host over a state of its own, for the host-to-Lua calls.
struct Host {
  Host() {
    engine::Debug::SetEcho(false);
    manager = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
    engine::ApplicationFacts facts;
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    auto* c = manager->StartCoroutine(manager->InitStart(true));  // no Main.lua: no looper
    for (int i = 0; i < 10 && !c->isDone(); ++i) eng.Step(0.016);
    manager->lua()->DoString(kScript);
  }
  engine::Engine eng;
  app::LuaManager* manager = nullptr;
};

void BM_HeldFunction_Bridge(benchmark::State& st) {
  Host host;
  bridge::LuaFunction fn = host.manager->GetFunction("Add");
  for (auto _ : st) fn.Call(1.0, 2.0);
}
BENCHMARK(BM_HeldFunction_Bridge);

void BM_HeldFunction_CApi(benchmark::State& st) {
  Host host;
  lua_State* L = host.manager->lua()->L();
  lua_getglobal(L, "Add");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}
BENCHMARK(BM_HeldFunction_CApi);

void BM_CallLuaFuncDotted_Host(benchmark::State& st) {
  Host host;
  for (auto _ : st) host.manager->CallLuaFunc("Ctrl.Sub.Add", 1, 2);
}
BENCHMARK(BM_CallLuaFuncDotted_Host);

void BM_CallLuaFuncDotted_CApi(benchmark::State& st) {
  Host host;
  lua_State* L = host.manager->lua()->L();
  for (auto _ : st) {
    lua_getglobal(L, "Ctrl");
    lua_getfield(L, -1, "Sub");
    lua_getfield(L, -1, "Add");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    lua_pop(L, 2);
  }
}
BENCHMARK(BM_CallLuaFuncDotted_CApi);

// ---- Lua to host ----

struct Bound {
  Bound() {
    bridge::Binder b(state);
    b.BeginModule("")
        .BeginClass<Point>("Point")
        .Constructor<>()
        .Method("Scale", &Point::Scale)
        .Property("X", &Point::X)
        .EndClass()
        .EndModule();
    state.DoString("p = Point.New()");
  }
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
};

int CPoint(lua_State* L) {
  auto* p = static_cast<Point*>(lua_newuserdata(L, sizeof(Point)));
  new (p) Point();
  luaL_getmetatable(L, "CPoint");
  lua_setmetatable(L, -2);
  return 1;
}
int CScale(lua_State* L) {
  auto* p = static_cast<Point*>(luaL_checkudata(L, 1, "CPoint"));
  lua_pushnumber(L, p->Scale(luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
  return 1;
}
int CIndex(lua_State* L) {
  auto* p = static_cast<Point*>(luaL_checkudata(L, 1, "CPoint"));
  const char* k = luaL_checkstring(L, 2);
  if (k[0] == 'X' && k[1] == 0) {
    lua_pushnumber(L, p->X());
    return 1;
  }
  luaL_getmetatable(L, "CPoint");
  lua_getfield(L, -1, k);
  return 1;
}

void CApiSetup(lua_State* L) {
  luaL_newmetatable(L, "CPoint");
  lua_pushcfunction(L, CIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, CScale);
  lua_setfield(L, -2, "Scale");
  lua_pop(L, 1);
  lua_pushcfunction(L, CPoint);
  lua_setglobal(L, "NewCPoint");
  luaL_dostring(L, "p = NewCPoint()");
}

// Each iteration runs a chunk of 1000 operations; figures are per operation.
constexpr const char* kMethodLoop = "local p = p for i = 1, 1000 do p:Scale(i, 2) end";
constexpr const char* kPropertyLoop = "local p, s = p, 0 for i = 1, 1000 do s = s + p.X end";

void RunLoop(benchmark::State& st, lua_State* L, const char* chunk) {
  luaL_loadstring(L, chunk);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_call(L, 0, 0);
  }
  st.SetItemsProcessed(st.iterations() * 1000);
  st.counters["ns_per_op"] =
      benchmark::Counter(static_cast<double>(st.iterations()) * 1000,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_BoundMethod_Bridge(benchmark::State& st) {
  Bound b;
  RunLoop(st, b.state.L(), kMethodLoop);
}
BENCHMARK(BM_BoundMethod_Bridge);

void BM_BoundMethod_CApi(benchmark::State& st) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  CApiSetup(L);
  RunLoop(st, L, kMethodLoop);
  lua_close(L);
}
BENCHMARK(BM_BoundMethod_CApi);

void BM_BoundProperty_Bridge(benchmark::State& st) {
  Bound b;
  RunLoop(st, b.state.L(), kPropertyLoop);
}
BENCHMARK(BM_BoundProperty_Bridge);

void BM_BoundProperty_CApi(benchmark::State& st) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  CApiSetup(L);
  RunLoop(st, L, kPropertyLoop);
  lua_close(L);
}
BENCHMARK(BM_BoundProperty_CApi);

// ---- registering the module tree ----

void BM_RegisterModuleTree(benchmark::State& st) {
  engine::Debug::SetEcho(false);
  for (auto _ : st) {
    st.PauseTiming();
    auto loader = std::make_unique<bridge::ScriptLoader>(false);
    auto state = std::make_unique<bridge::LuaState>(loader.get());
    st.ResumeTiming();
    app::LuaBinder::Bind(*state);
    st.PauseTiming();
    state.reset();
    loader.reset();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_RegisterModuleTree)->Unit(benchmark::kMicrosecond);

void BM_RegisterModuleTree_CApiEmptyState(benchmark::State& st) {
  for (auto _ : st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_close(L);
  }
}
BENCHMARK(BM_RegisterModuleTree_CApiEmptyState)->Unit(benchmark::kMicrosecond);

}  // namespace
