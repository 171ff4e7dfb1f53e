#include "bridge/lua_state.h"

#include <cstdlib>
#include <string>

#include "bridge/lua_state_internal.h"
#include "bridge/native_modules.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace bridge {
namespace {

using internal::AttachCore;
using internal::OpenInt64;
using internal::SplitTrace;

int BridgeIsAlive(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  ObjectBox* box = ToBox(L, 1);
  lua_pushboolean(L, box ? box->IsAlive() : 1);
  return 1;
}

// Message handler of protected calls: the error text followed by the stack trace.
int TracebackHandler(lua_State* L) {
  if (!lua_isstring(L, 1)) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
      lua_replace(L, 1);
    } else {
      lua_settop(L, 1);
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
  }
  lua_settop(L, 1);
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return 1;
  }
  lua_getfield(L, -1, "traceback");
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 2);
    return 1;
  }
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

// Looks a dotted global name up (metatables apply, so it runs protected). Arg 1: the name.
int LookupDotted(lua_State* L) {
  size_t len = 0;
  const char* name = lua_tolstring(L, 1, &len);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (true) {
    size_t dot = start;
    while (dot < len && name[dot] != '.') ++dot;
    int t = lua_type(L, -1);
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushlstring(L, name + start, dot - start);
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (dot >= len) return 1;
    start = dot + 1;
  }
}

// ---- the require searcher ----

int SearcherBody(lua_State* L, LuaState* state) {
  size_t len = 0;
  const char* name = luaL_checklstring(L, 1, &len);
  std::string file = ScriptLoader::ModuleFileName(std::string_view(name, len));
  auto script = state->loader().ReadFile(file);
  if (!script) {
    std::string msg = "\n\tno script '" + file + "' in the registered packages or search paths";
    lua_pushlstring(L, msg.data(), msg.size());
    return 1;
  }
  std::string chunk = "@" + script->origin;
  if (luaL_loadbuffer(L, script->bytes.data(), script->bytes.size(), chunk.c_str()) != 0) {
    std::string msg = "error loading module '" + std::string(name, len) + "': ";
    lua_pushlstring(L, msg.data(), msg.size());
    lua_insert(L, -2);
    lua_concat(L, 2);
    return -1;
  }
  return 1;
}

int Searcher(lua_State* L) {
  auto* state = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1)));
  int r = SearcherBody(L, state);  // no C++ object of this frame is alive past this line
  if (r < 0) return lua_error(L);
  return r;
}

// The state's memory comes from the process's allocator rather than LuaJIT's own, which keeps
// every page it ever took: freed blocks go back to the common heap, and a trim of the process's
// heap gives their pages back to the system.
void* Allocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

// An error outside any protected call (what luaL_newstate would install): said, then the
// process ends.
int Panic(lua_State* L) {
  const char* what = lua_tostring(L, -1);
  LogLuaError("unprotected error in a call to the Lua API", what ? what : "(not a text)");
  return 0;
}

}  // namespace

LuaState::LuaState(ScriptLoader* loader) : m_Loader(loader) {
  HOST_ASSERT_MAIN_THREAD("LuaState::LuaState");
  lua_State* L = lua_newstate(&Allocate, nullptr);
  if (!L) throw std::runtime_error("cannot create a Lua state");
  lua_atpanic(L, &Panic);
  m_Core = std::make_shared<StateCore>();
  m_Core->L = L;
  luaL_openlibs(L);

  AttachCore(L, m_Core.get());
  lua_pushcfunction(L, TracebackHandler);
  m_Core->tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, LookupDotted);
  m_Core->lookupRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  m_Core->objectCacheRef = luaL_ref(L, LUA_REGISTRYINDEX);

  OpenInt64(L, *m_Core);

  lua_newtable(L);
  lua_pushcfunction(L, BridgeIsAlive);
  lua_setfield(L, -2, "IsAlive");
  lua_setglobal(L, "Bridge");

  // require: preloaded modules, then our searcher; no searching of the file system by
  // package.path / package.cpath.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  lua_rawgeti(L, -1, 1);  // the preload searcher
  lua_newtable(L);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, Searcher, 1);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "loaders");
  lua_pop(L, 2);
}

LuaState::~LuaState() { Dispose(); }

ScriptLoader& LuaState::loader() const {
  if (m_Loader) return *m_Loader;
  if (ScriptLoader* current = ScriptLoader::Current()) return *current;
  auto* self = const_cast<LuaState*>(this);
  if (!self->m_OwnLoader) self->m_OwnLoader = std::make_unique<ScriptLoader>(false);
  return *self->m_OwnLoader;
}

void LuaState::Start() { LuaSetTop(0); }

void LuaState::Dispose() {
  HOST_ASSERT_MAIN_THREAD("LuaState::Dispose");
  if (!m_Core || !m_Core->L) return;
  lua_State* L = m_Core->L;
  // References and handles read as invalid from here on, also while __gc runs during close.
  m_Core->L = nullptr;
  m_Core->FreeQueued();
  lua_close(L);
  m_Core->FreeQueued();
}

bool LuaState::OpenLibs(lua_CFunction opener, const char* moduleName) {
  HOST_ASSERT_MAIN_THREAD("LuaState::OpenLibs");
  lua_State* L = this->L();
  if (!L || !opener) return false;
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_Core->tracebackRef);
  lua_pushcfunction(L, opener);
  if (moduleName)
    lua_pushstring(L, moduleName);
  else
    lua_pushnil(L);
  if (lua_pcall(L, 1, 1, top + 1) != 0) {
    std::string what = moduleName ? moduleName : "a native library";
    LogLuaError("opening " + what + " failed", lua_tostring(L, -1));
    lua_settop(L, top);
    return false;
  }
  if (moduleName && !lua_isnil(L, -1)) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, moduleName);
  }
  lua_settop(L, top);
  return true;
}

void LuaState::OpenCJson() {
  OpenLibs(NativeModules::Cjson(), "cjson");
  OpenLibs(NativeModules::CjsonSafe(), "cjson.safe");
}

void LuaState::BeginPreLoad() { m_InPreload = true; }

void LuaState::RegFunction(const char* name, lua_CFunction opener) {
  HOST_ASSERT_MAIN_THREAD("LuaState::RegFunction");
  lua_State* L = this->L();
  if (!L) return;
  if (m_InPreload) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
  } else {
    lua_pushcfunction(L, opener);
    lua_setglobal(L, name);
  }
}

void LuaState::EndPreLoad() { m_InPreload = false; }

void LuaState::LoadBuffer(std::string_view bytes, const std::string& chunkName) {
  lua_State* L = this->L();
  if (luaL_loadbuffer(L, bytes.data(), bytes.size(), chunkName.c_str()) != 0) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load chunk";
    lua_pop(L, 1);
    throw LuaException(message, "");
  }
}

void LuaState::RunLoaded(const std::string& what) {
  lua_State* L = this->L();
  int fn = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_Core->tracebackRef);
  lua_insert(L, fn);
  if (lua_pcall(L, 0, 0, fn) != 0) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string message, trace;
    SplitTrace(text ? std::string_view(text, len) : std::string_view(what), &message, &trace);
    lua_settop(L, fn - 1);
    throw LuaException(message, trace);
  }
  lua_settop(L, fn - 1);
}

void LuaState::DoFile(std::string_view fileName) {
  HOST_ASSERT_MAIN_THREAD("LuaState::DoFile");
  if (!L()) throw LuaException("the Lua state is closed", "");
  auto script = loader().ReadFile(fileName);
  if (!script) throw LuaException("cannot open " + std::string(fileName), "");
  LoadBuffer(script->bytes, "@" + script->origin);
  RunLoaded(script->origin);
}

void LuaState::DoString(std::string_view chunk, std::string_view chunkName) {
  HOST_ASSERT_MAIN_THREAD("LuaState::DoString");
  if (!L()) throw LuaException("the Lua state is closed", "");
  LoadBuffer(chunk, std::string(chunkName));
  RunLoaded(std::string(chunkName));
}

void LuaState::Require(std::string_view moduleName) {
  HOST_ASSERT_MAIN_THREAD("LuaState::Require");
  lua_State* L = this->L();
  if (!L) throw LuaException("the Lua state is closed", "");
  lua_getglobal(L, "require");
  lua_pushlstring(L, moduleName.data(), moduleName.size());
  int fn = lua_gettop(L) - 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_Core->tracebackRef);
  lua_insert(L, fn);
  if (lua_pcall(L, 1, 0, fn) != 0) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string message, trace;
    SplitTrace(text ? std::string_view(text, len) : std::string_view("require failed"), &message,
               &trace);
    lua_settop(L, fn - 1);
    throw LuaException(message, trace);
  }
  lua_settop(L, fn - 1);
}

namespace {

// Pushes the value of a dotted name, or nil (also when a metamethod raised: that is logged).
void PushDotted(lua_State* L, const StateCore& core, std::string_view name) {
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.tracebackRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.lookupRef);
  lua_pushlstring(L, name.data(), name.size());
  if (lua_pcall(L, 1, 1, top + 1) != 0) {
    LogLuaError("looking up " + std::string(name) + " failed", lua_tostring(L, -1));
    lua_settop(L, top);
    lua_pushnil(L);
    return;
  }
  lua_remove(L, top + 1);
}

}  // namespace

LuaFunction LuaState::GetFunction(std::string_view name, bool logMiss) {
  HOST_ASSERT_MAIN_THREAD("LuaState::GetFunction");
  lua_State* L = this->L();
  if (!L) return {};
  PushDotted(L, *m_Core, name);
  LuaFunction fn(L, -1);
  lua_pop(L, 1);
  if (!fn && logMiss) engine::Debug::LogWarning("Lua function " + std::string(name) + " not found");
  return fn;
}

LuaTable LuaState::GetTable(std::string_view name, bool logMiss) {
  HOST_ASSERT_MAIN_THREAD("LuaState::GetTable");
  lua_State* L = this->L();
  if (!L) return {};
  PushDotted(L, *m_Core, name);
  LuaTable t(L, -1);
  lua_pop(L, 1);
  if (!t && logMiss) engine::Debug::LogWarning("Lua table " + std::string(name) + " not found");
  return t;
}

void LuaState::LuaGC() {
  HOST_ASSERT_MAIN_THREAD("LuaState::LuaGC");
  if (L()) lua_gc(L(), LUA_GCCOLLECT, 0);
}

int LuaState::Collect() { return m_Core ? m_Core->FreeQueued() : 0; }

std::string LuaState::StackTrace() const { return L() ? StackTrace(L()) : std::string(); }

std::string LuaState::StackTrace(lua_State* L) {
  int top = lua_gettop(L);
  lua_getglobal(L, "debug");
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return {};
  }
  lua_getfield(L, -1, "traceback");
  std::string out;
  if (lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1)) out = lua_tostring(L, -1);
  lua_settop(L, top);
  return out;
}

}  // namespace bridge
