// References to Lua values (LuaRef, LuaFunction, LuaTable), the queue of references released on
// any thread, and the logging of failed protected calls. Main thread only, except
// StateCore::QueueUnref.
#include <string>

#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state_internal.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace bridge {

namespace internal {

void SplitTrace(std::string_view text, std::string* message, std::string* trace) {
  size_t at = text.find("\nstack traceback:");
  if (at == std::string_view::npos) {
    *message = std::string(text);
    trace->clear();
  } else {
    *message = std::string(text.substr(0, at));
    *trace = std::string(text.substr(at + 1));
  }
}

}  // namespace internal

void StateCore::QueueUnref(int ref) {
  engine::MutexLock lock(m_PendingMutex);
  m_Pending.push_back(ref);
  m_MayHavePending.store(true, std::memory_order_release);
}

int StateCore::FreeQueued() {
  HOST_ASSERT_MAIN_THREAD("StateCore::FreeQueued");
  if (!m_MayHavePending.load(std::memory_order_acquire)) return 0;
  std::vector<int> pending;
  {
    engine::MutexLock lock(m_PendingMutex);
    pending.swap(m_Pending);
    m_MayHavePending.store(false, std::memory_order_relaxed);
  }
  if (L)
    for (int ref : pending) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  return static_cast<int>(pending.size());
}

size_t StateCore::QueuedCount() {
  engine::MutexLock lock(m_PendingMutex);
  return m_Pending.size();
}

StateCore::~StateCore() = default;

void LogLuaError(std::string_view context, std::string_view errorWithTrace) {
  std::string message, trace;
  internal::SplitTrace(errorWithTrace, &message, &trace);
  std::string line = std::string(context) + ": " + std::string(errorWithTrace);
  engine::Debug::Write(engine::LogType::Error, line, trace);
}

// ---- references ----

LuaRef::Cell::~Cell() {
  if (ref >= 0 && core) core->QueueUnref(ref);
}

LuaRef::LuaRef(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return;
  StateCore* core = CoreOf(L);
  if (!core || !core->L) return;
  auto cell = std::make_shared<Cell>();
  cell->core = core->shared_from_this();
  cell->identity = lua_topointer(L, index);
  lua_pushvalue(L, index);
  cell->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  m_Cell = std::move(cell);
}

bool LuaRef::IsValid() const { return m_Cell && m_Cell->ref >= 0 && m_Cell->core->L; }

void LuaRef::Release() {
  HOST_ASSERT_MAIN_THREAD("LuaRef::Release");
  if (!m_Cell) return;
  if (m_Cell->ref >= 0 && m_Cell->core->L)
    luaL_unref(m_Cell->core->L, LUA_REGISTRYINDEX, m_Cell->ref);
  m_Cell->ref = -2;
  m_Cell->identity = nullptr;
  m_Cell.reset();
}

void LuaRef::Push(lua_State* L) const {
  if (IsValid())
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Cell->ref);
  else
    lua_pushnil(L);
}

lua_State* LuaRef::GetLuaState() const { return IsValid() ? m_Cell->core->L : nullptr; }
const void* LuaRef::Identity() const { return IsValid() ? m_Cell->identity : nullptr; }
int LuaRef::RegistryRef() const { return IsValid() ? m_Cell->ref : -2; }

LuaFunction::LuaFunction(lua_State* L, int index)
    : LuaRef(lua_type(L, index) == LUA_TFUNCTION ? LuaRef(L, index) : LuaRef()) {}

LuaTable::LuaTable(lua_State* L, int index)
    : LuaRef(lua_type(L, index) == LUA_TTABLE ? LuaRef(L, index) : LuaRef()) {}

int LuaFunction::BeginPCall(lua_State* L) const {
  HOST_ASSERT_MAIN_THREAD("LuaFunction::BeginPCall");
  if (!IsValid()) return 0;
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_Cell->core->tracebackRef);
  int h = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_Cell->ref);
  return h;
}

bool LuaFunction::PCall(lua_State* L, int h, int nargs, int nresults) const {
  if (h == 0) return false;
  if (lua_pcall(L, nargs, nresults, h) != 0) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    LogLuaError("Lua call failed", text ? std::string_view(text, len) : std::string_view("?"));
    lua_settop(L, h - 1);
    return false;
  }
  return true;
}

void LuaFunction::EndPCall(lua_State* L, int h) { lua_settop(L, h - 1); }

void LuaFunction::PCallOrThrow(lua_State* L, int h, int nargs) {
  if (h == 0) throw LuaException("the Lua function is no longer valid", "");
  if (lua_pcall(L, nargs, 0, h) != 0) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string message, trace;
    internal::SplitTrace(text ? std::string_view(text, len) : std::string_view("?"), &message,
                         &trace);
    lua_settop(L, h - 1);
    throw LuaException(std::move(message), std::move(trace));
  }
  lua_settop(L, h - 1);
}

LuaFunction LuaTable::GetFunction(std::string_view key) const {
  lua_State* L = GetLuaState();
  if (!L) return {};
  Push(L);
  lua_pushlstring(L, key.data(), key.size());
  lua_rawget(L, -2);
  LuaFunction f(L, -1);
  lua_pop(L, 2);
  return f;
}

}  // namespace bridge
