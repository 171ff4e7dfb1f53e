#include "bridge/lua_state.h"

#include <cxxabi.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/native_modules.h"
#include "engine/log.h"

namespace bridge {
namespace {

char g_coreKey;

// ---- 64-bit integers ----

bool IsIntegral(double d) { return std::isfinite(d) && std::trunc(d) == d; }

bool ParseSigned(const char* s, size_t len, std::int64_t* out) {
  if (len == 0 || len > 32) return false;
  char buf[40];
  std::memcpy(buf, s, len);
  buf[len] = '\0';
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(buf, &end, 10);
  if (errno != 0 || end != buf + len) return false;
  *out = static_cast<std::int64_t>(v);
  return true;
}

bool ParseUnsigned(const char* s, size_t len, std::uint64_t* out) {
  if (len == 0 || len > 32 || s[0] == '-') return false;
  char buf[40];
  std::memcpy(buf, s, len);
  buf[len] = '\0';
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(buf, &end, 10);
  if (errno != 0 || end != buf + len) return false;
  *out = static_cast<std::uint64_t>(v);
  return true;
}

// The kind of an arithmetic on boxed integers: 0 signed, 1 unsigned, -1 mixed kinds.
int ArithKind(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  Int64Box* b = ToInt64Box(L, 2);
  if (a && b && a->isUnsigned != b->isUnsigned) return -1;
  return (a ? a->isUnsigned : b->isUnsigned) ? 1 : 0;
}

// Operand as raw bits of the given kind; false when not convertible.
bool Operand(lua_State* L, int i, int kind, std::uint64_t* bits) {
  if (kind == 1) return ReadUInt64(L, i, bits);
  std::int64_t v;
  if (!ReadInt64(L, i, &v)) return false;
  *bits = static_cast<std::uint64_t>(v);
  return true;
}

void PushBits(lua_State* L, int kind, std::uint64_t bits) {
  if (kind == 1)
    PushUInt64(L, bits);
  else
    PushInt64(L, static_cast<std::int64_t>(bits));
}

template <int Op>
int Int64Arith(lua_State* L) {
  int kind = ArithKind(L);
  std::uint64_t a = 0, b = 0;
  if (kind < 0) return luaL_error(L, "cannot mix int64 and uint64 in arithmetic");
  if (!Operand(L, 1, kind, &a) || !Operand(L, 2, kind, &b))
    return luaL_error(L, "bad operand for 64-bit arithmetic (an integral value expected)");
  std::uint64_t r = 0;
  switch (Op) {
    case 0:
      r = a + b;
      break;
    case 1:
      r = a - b;
      break;
    case 2:
      r = a * b;
      break;
    case 3:
    case 4:
      if (b == 0) return luaL_error(L, "64-bit integer division by zero");
      if (kind == 1) {
        r = Op == 3 ? a / b : a % b;
      } else {
        auto sa = static_cast<std::int64_t>(a), sb = static_cast<std::int64_t>(b);
        if (sb == -1) {
          r = Op == 3 ? (0 - a) : 0;  // wraps for the minimum, like the hardware would not
        } else {
          r = static_cast<std::uint64_t>(Op == 3 ? sa / sb : sa % sb);
        }
      }
      break;
  }
  PushBits(L, kind, r);
  return 1;
}

int Int64Unm(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  PushBits(L, a->isUnsigned ? 1 : 0, 0 - a->bits);
  return 1;
}

// Comparison of two boxes (Lua calls these only for two userdata values).
int Compare(lua_State* L, int* result) {
  Int64Box* a = ToInt64Box(L, 1);
  Int64Box* b = ToInt64Box(L, 2);
  if (!a || !b) return -1;
  if (a->isUnsigned == b->isUnsigned) {
    if (a->isUnsigned)
      *result = a->bits < b->bits ? -1 : (a->bits > b->bits ? 1 : 0);
    else {
      auto sa = static_cast<std::int64_t>(a->bits), sb = static_cast<std::int64_t>(b->bits);
      *result = sa < sb ? -1 : (sa > sb ? 1 : 0);
    }
    return 0;
  }
  // Mixed kinds compare by value: a negative signed value is below every unsigned one.
  auto sv = static_cast<std::int64_t>(a->isUnsigned ? b->bits : a->bits);
  std::uint64_t uv = a->isUnsigned ? a->bits : b->bits;
  int signedVsUnsigned = sv < 0 ? -1
                                : (static_cast<std::uint64_t>(sv) < uv
                                       ? -1
                                       : (static_cast<std::uint64_t>(sv) > uv ? 1 : 0));
  *result = a->isUnsigned ? -signedVsUnsigned : signedVsUnsigned;
  return 0;
}

int Int64Eq(lua_State* L) {
  int r = 0;
  lua_pushboolean(L, Compare(L, &r) == 0 && r == 0);
  return 1;
}
int Int64Lt(lua_State* L) {
  int r = 0;
  if (Compare(L, &r) != 0)
    return luaL_error(L, "attempt to compare 64-bit integer with another type");
  lua_pushboolean(L, r < 0);
  return 1;
}
int Int64Le(lua_State* L) {
  int r = 0;
  if (Compare(L, &r) != 0)
    return luaL_error(L, "attempt to compare 64-bit integer with another type");
  lua_pushboolean(L, r <= 0);
  return 1;
}

int Int64ToString(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  if (!a) return luaL_argerror(L, 1, "64-bit integer expected");
  char buf[32];
  if (a->isUnsigned)
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(a->bits));
  else
    std::snprintf(buf, sizeof buf, "%lld",
                  static_cast<long long>(static_cast<std::int64_t>(a->bits)));
  lua_pushstring(L, buf);
  return 1;
}

int Int64ToNumber(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  if (!a) {
    if (lua_type(L, 1) == LUA_TNUMBER) {
      lua_pushvalue(L, 1);
      return 1;
    }
    return luaL_argerror(L, 1, "64-bit integer expected");
  }
  lua_pushnumber(L, a->isUnsigned ? static_cast<lua_Number>(a->bits)
                                  : static_cast<lua_Number>(static_cast<std::int64_t>(a->bits)));
  return 1;
}

int Int64New(lua_State* L) {
  std::int64_t v;
  if (!ReadInt64(L, 1, &v))
    return luaL_argerror(L, 1, "integral number, decimal string or 64-bit integer expected");
  PushInt64(L, v);
  return 1;
}
int UInt64New(lua_State* L) {
  std::uint64_t v;
  if (!ReadUInt64(L, 1, &v))
    return luaL_argerror(L, 1,
                         "non-negative integral number, decimal string or 64-bit integer expected");
  PushUInt64(L, v);
  return 1;
}

// Builds the library table and metatable of one kind; leaves nothing on the stack.
int MakeInt64Kind(lua_State* L, const char* name, lua_CFunction ctor, int eq, int lt, int le) {
  lua_newtable(L);  // library
  lua_pushcfunction(L, ctor);
  lua_setfield(L, -2, "new");
  lua_pushcfunction(L, Int64ToNumber);
  lua_setfield(L, -2, "tonumber");
  lua_pushcfunction(L, Int64ToString);
  lua_setfield(L, -2, "tostring");
  lua_newtable(L);  // metatable
  const struct {
    const char* k;
    lua_CFunction f;
  } ops[] = {{"__add", Int64Arith<0>},     {"__sub", Int64Arith<1>}, {"__mul", Int64Arith<2>},
             {"__div", Int64Arith<3>},     {"__mod", Int64Arith<4>}, {"__unm", Int64Unm},
             {"__tostring", Int64ToString}};
  for (const auto& op : ops) {
    lua_pushcfunction(L, op.f);
    lua_setfield(L, -2, op.k);
  }
  // The comparison functions are shared between both kinds so Lua accepts mixed comparisons.
  lua_pushvalue(L, eq);
  lua_setfield(L, -2, "__eq");
  lua_pushvalue(L, lt);
  lua_setfield(L, -2, "__lt");
  lua_pushvalue(L, le);
  lua_setfield(L, -2, "__le");
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__name");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_setglobal(L, name);
  return ref;
}

// ---- helpers for scripts ----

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

}  // namespace

// ---- shared internals ----

int NextTypeId() {
  static std::atomic<int> next{0};
  return next++;
}

StateCore* CoreOf(lua_State* L) {
  lua_pushlightuserdata(L, &g_coreKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* core = static_cast<StateCore*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

void StateCore::QueueUnref(int ref) {
  std::lock_guard lock(m_PendingMutex);
  m_Pending.push_back(ref);
}

int StateCore::FreeQueued() {
  std::vector<int> pending;
  {
    std::lock_guard lock(m_PendingMutex);
    pending.swap(m_Pending);
  }
  if (L)
    for (int ref : pending) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  return static_cast<int>(pending.size());
}

size_t StateCore::QueuedCount() {
  std::lock_guard lock(m_PendingMutex);
  return m_Pending.size();
}

StateCore::~StateCore() = default;

ClassInfo* ClassInfo::Base() {
  if (!base && baseTypeId >= 0 && core &&
      static_cast<size_t>(baseTypeId) < core->classByTypeId.size())
    base = core->classByTypeId[static_cast<size_t>(baseTypeId)];
  return base;
}

void* Upcast(const ObjectBox* box, int typeId) {
  ClassInfo* c = box->cls;
  void* p = box->ptr;
  while (c) {
    if (c->typeId == typeId) return p;
    ClassInfo* b = c->Base();
    if (!b || !c->toBase) return nullptr;
    p = c->toBase(p);
    c = b;
  }
  return nullptr;
}

ClassInfo* FindClass(lua_State* L, int typeId) {
  StateCore* core = CoreOf(L);
  if (!core || typeId < 0 || static_cast<size_t>(typeId) >= core->classByTypeId.size())
    return nullptr;
  return core->classByTypeId[static_cast<size_t>(typeId)];
}

ClassInfo* FindClassByType(lua_State* L, std::type_index type) {
  StateCore* core = CoreOf(L);
  if (!core) return nullptr;
  auto it = core->classByType.find(type);
  return it == core->classByType.end() ? nullptr : it->second;
}

void PushObject(lua_State* L, void* ptr, const void* identity, ClassInfo* cls, AliveToken alive,
                std::shared_ptr<void> owner, std::weak_ptr<void> weakOwner) {
  StateCore* core = cls->core;
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->objectCacheRef);
  lua_pushlightuserdata(L, const_cast<void*>(identity));
  lua_rawget(L, -2);
  if (ObjectBox* cached = ToBox(L, -1)) {
    if (cached->IsAlive() && (cached->cls == cls || IsA(cached, cls->typeId))) {
      if (!cached->owner && owner) cached->owner = std::move(owner);
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
  void* mem = lua_newuserdata(L, sizeof(ObjectBox));
  auto* box = new (mem) ObjectBox();
  box->ptr = ptr;
  box->identity = identity;
  box->cls = cls;
  box->alive = std::move(alive);
  box->owner = std::move(owner);
  box->weakOwner = std::move(weakOwner);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metaRef);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<void*>(identity));
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

std::string TypeNameAt(lua_State* L, int index) {
  if (ObjectBox* box = ToBox(L, index)) return box->cls->name;
  if (Int64Box* b = ToInt64Box(L, index)) return b->isUnsigned ? "uint64" : "int64";
  return luaL_typename(L, index);
}

void ThrowNotRegistered(const char* typeName) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeName;
  std::free(demangled);
  throw ScriptError("host type " + name + " is not registered with the script interface");
}

void ThrowDestroyed(int index, const ObjectBox* box) {
  throw BadArgument(index, "the " + box->cls->name + " has been destroyed");
}

void ThrowWrongObject(int index, lua_State* L, int typeId) {
  ClassInfo* want = FindClass(L, typeId);
  throw BadArgument(index, (want ? want->name : std::string("host object")) + " expected, got " +
                               TypeNameAt(L, index));
}

void PushInt64(lua_State* L, std::int64_t value) {
  auto* box = static_cast<Int64Box*>(lua_newuserdata(L, sizeof(Int64Box)));
  new (box) Int64Box{kInt64BoxMagic, false, static_cast<std::uint64_t>(value)};
  StateCore* core = CoreOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->int64MetaRef);
  lua_setmetatable(L, -2);
}

void PushUInt64(lua_State* L, std::uint64_t value) {
  auto* box = static_cast<Int64Box*>(lua_newuserdata(L, sizeof(Int64Box)));
  new (box) Int64Box{kInt64BoxMagic, true, value};
  StateCore* core = CoreOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->uint64MetaRef);
  lua_setmetatable(L, -2);
}

bool ReadInt64(lua_State* L, int index, std::int64_t* out) {
  if (Int64Box* b = ToInt64Box(L, index)) {
    if (b->isUnsigned && b->bits > static_cast<std::uint64_t>(INT64_MAX)) return false;
    *out = static_cast<std::int64_t>(b->bits);
    return true;
  }
  int t = lua_type(L, index);
  if (t == LUA_TNUMBER) {
    double d = lua_tonumber(L, index);
    if (!IsIntegral(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    *out = static_cast<std::int64_t>(d);
    return true;
  }
  if (t == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return ParseSigned(s, len, out);
  }
  return false;
}

bool ReadUInt64(lua_State* L, int index, std::uint64_t* out) {
  if (Int64Box* b = ToInt64Box(L, index)) {
    if (!b->isUnsigned && static_cast<std::int64_t>(b->bits) < 0) return false;
    *out = b->bits;
    return true;
  }
  int t = lua_type(L, index);
  if (t == LUA_TNUMBER) {
    double d = lua_tonumber(L, index);
    if (!IsIntegral(d) || d < 0 || d >= 18446744073709551616.0) return false;
    *out = static_cast<std::uint64_t>(d);
    return true;
  }
  if (t == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return ParseUnsigned(s, len, out);
  }
  return false;
}

void LogLuaError(std::string_view context, std::string_view errorWithTrace) {
  std::string message, trace;
  SplitTrace(errorWithTrace, &message, &trace);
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

// ---- the state ----

LuaState::LuaState(ScriptLoader* loader) : m_Loader(loader) {
  lua_State* L = luaL_newstate();
  if (!L) throw std::runtime_error("cannot create a Lua state");
  m_Core = std::make_shared<StateCore>();
  m_Core->L = L;
  luaL_openlibs(L);

  lua_pushlightuserdata(L, &g_coreKey);
  lua_pushlightuserdata(L, m_Core.get());
  lua_rawset(L, LUA_REGISTRYINDEX);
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

  lua_pushcfunction(L, Int64Eq);
  lua_pushcfunction(L, Int64Lt);
  lua_pushcfunction(L, Int64Le);
  int top = lua_gettop(L);
  m_Core->int64MetaRef = MakeInt64Kind(L, "int64", Int64New, top - 2, top - 1, top);
  m_Core->uint64MetaRef = MakeInt64Kind(L, "uint64", UInt64New, top - 2, top - 1, top);
  lua_settop(L, top - 3);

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
  if (!m_Core || !m_Core->L) return;
  lua_State* L = m_Core->L;
  // References and handles read as invalid from here on, also while __gc runs during close.
  m_Core->L = nullptr;
  m_Core->FreeQueued();
  lua_close(L);
  m_Core->FreeQueued();
}

bool LuaState::OpenLibs(lua_CFunction opener, const char* moduleName) {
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
  if (!L()) throw LuaException("the Lua state is closed", "");
  auto script = loader().ReadFile(fileName);
  if (!script) throw LuaException("cannot open " + std::string(fileName), "");
  LoadBuffer(script->bytes, "@" + script->origin);
  RunLoaded(script->origin);
}

void LuaState::DoString(std::string_view chunk, std::string_view chunkName) {
  if (!L()) throw LuaException("the Lua state is closed", "");
  LoadBuffer(chunk, std::string(chunkName));
  RunLoaded(std::string(chunkName));
}

void LuaState::Require(std::string_view moduleName) {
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
  lua_State* L = this->L();
  if (!L) return {};
  PushDotted(L, *m_Core, name);
  LuaFunction fn(L, -1);
  lua_pop(L, 1);
  if (!fn && logMiss) engine::Debug::LogWarning("Lua function " + std::string(name) + " not found");
  return fn;
}

LuaTable LuaState::GetTable(std::string_view name, bool logMiss) {
  lua_State* L = this->L();
  if (!L) return {};
  PushDotted(L, *m_Core, name);
  LuaTable t(L, -1);
  lua_pop(L, 1);
  if (!t && logMiss) engine::Debug::LogWarning("Lua table " + std::string(name) + " not found");
  return t;
}

void LuaState::LuaGC() {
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
