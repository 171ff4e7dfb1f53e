#include "bridge/binder.h"

#include <cxxabi.h>

#include <cstdio>
#include <limits>
#include <map>

namespace bridge {
namespace {

char g_gcKey, g_eqKey, g_toStringKey;

// Pushes "<where>message" (the script position first, like luaL_error).
void PushError(lua_State* L, const std::string& message) {
  luaL_where(L, 1);
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
}

std::string FormatBad(lua_State* L, const std::string& name, bool isMethod, const BadArgument& e) {
  int i = e.index();
  std::string detail = e.detail();
  const std::string_view tail = " expected";
  if (detail.size() >= tail.size() &&
      detail.compare(detail.size() - tail.size(), tail.size(), tail) == 0)
    detail += ", got " + TypeNameAt(L, i);
  if (isMethod && i == 1) return name + ": " + detail;
  int shown = isMethod ? i - 1 : i;
  return "bad argument #" + std::to_string(shown) + " to '" + name + "' (" + detail + ")";
}

// The call boundary. `body` runs the host code; any C++ exception becomes a message pushed on the
// stack and -1; Lua errors (foreign exceptions) pass through untouched.
template <class Body>
int Guarded(lua_State* L, const std::string& name, bool isMethod, Body&& body) {
  try {
    return body();
  } catch (const BadArgument& e) {
    PushError(L, FormatBad(L, name, isMethod, e));
  } catch (const std::exception& e) {
    PushError(L, name + ": " + e.what());
  } catch (...) {
    if (abi::__cxa_current_exception_type() == nullptr) throw;  // a Lua error: keep unwinding
    PushError(L, name + ": unknown host exception");
  }
  return -1;
}

int CallThunk(lua_State* L) {
  const auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  int r = Guarded(L, set->qualifiedName, set->isMethod, [&] { return set->Dispatch(L); });
  // Every C++ object of the call is gone here; raising now skips no destructor.
  if (r < 0) return lua_error(L);
  return r;
}

// Class table __call: drops the class table and constructs.
int CallSkipFirstThunk(lua_State* L) {
  lua_remove(L, 1);
  return CallThunk(L);
}

// Looks `key` (index 2) up in the table `own` (a pseudo-index) and in the same table of the bases
// (found through `refOf`); a hit in a base is cached in `own`. Pushes the value or nil.
void LookupWithBases(lua_State* L, ClassInfo* cls, int own, int ClassInfo::*refOf) {
  lua_pushvalue(L, 2);
  lua_rawget(L, own);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  for (ClassInfo* b = cls->Base(); b; b = b->Base()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, b->*refOf);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
      lua_remove(L, -2);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, -2);
      lua_rawset(L, own);
      return;
    }
    lua_pop(L, 2);
  }
  lua_pushnil(L);
}

// A property getter (upvalue: the Member); called by the instance __index with the object.
int GetterThunk(lua_State* L) {
  const auto* member = static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
  int r = Guarded(L, member->qualifiedName, true, [&] {
    member->Get(L);
    return 1;
  });
  if (r < 0) return lua_error(L);
  return r;
}

// The C half of an instance's __index (the Lua half finds the class's own methods and getters):
// the bases' methods and getters, cached in the class's own tables once found.
// Upvalues: the ClassInfo.
int IndexThunk(lua_State* L) {
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_settop(L, 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
  LookupWithBases(L, cls, 3, &ClassInfo::membersRef);
  if (!lua_isnil(L, -1)) return 1;  // an inherited method
  lua_settop(L, 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->gettersRef);
  LookupWithBases(L, cls, 3, &ClassInfo::gettersRef);
  if (lua_isnil(L, -1)) return 1;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);  // the getter is a bound C function with its own boundary
  return 1;
}

// Assigns the value at index 3 through a field or property setter; a value of the wrong type is
// reported as a bad value rather than as a bad argument.
int AssignValue(lua_State* L, const Member& member) {
  try {
    member.Set(L, 3);
  } catch (const BadArgument& e) {
    if (e.index() == 3) {
      std::string detail = e.detail();
      if (detail.ends_with(" expected")) detail += ", got " + TypeNameAt(L, 3);
      throw ScriptError("bad value (" + detail + ")");
    }
    throw;
  }
  return 0;
}

int NewIndexBody(lua_State* L) {
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  LookupWithBases(L, cls, lua_upvalueindex(2), &ClassInfo::settersRef);
  if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) {
    lua_pop(L, 1);
    const char* key = lua_tostring(L, 2);
    return Guarded(L, cls->name, true, [&]() -> int {
      throw ScriptError("cannot set '" + std::string(key ? key : "?") +
                        "' (no writable field or property)");
    });
  }
  auto* member = static_cast<const Member*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return Guarded(L, member->qualifiedName, true, [&] { return AssignValue(L, *member); });
}

int NewIndexThunk(lua_State* L) {
  int r = NewIndexBody(L);
  if (r < 0) return lua_error(L);
  return r;
}

int StaticIndexThunk(lua_State* L) {
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->staticGetRef);
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
    auto* member = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    int r = Guarded(L, member->qualifiedName, false, [&] {
      member->Get(L);
      return 1;
    });
    if (r < 0) return lua_error(L);
    return r;
  }
  lua_pop(L, 2);
  if (ClassInfo* base = cls->Base()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, base->classRef);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);  // the base's own statics and its bases
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int StaticNewIndexThunk(lua_State* L) {
  auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  for (ClassInfo* c = cls; c; c = c->Base()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->staticSetRef);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
      auto* member = static_cast<const Member*>(lua_touserdata(L, -1));
      lua_pop(L, 2);
      int r = Guarded(L, member->qualifiedName, false, [&] { return AssignValue(L, *member); });
      if (r < 0) return lua_error(L);
      return 0;
    }
    lua_pop(L, 2);
  }
  // A read-only static field or property keeps its value: refuse instead of hiding it.
  for (ClassInfo* c = cls; c; c = c->Base()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->staticGetRef);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    const bool readOnly = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
    lua_pop(L, 2);
    if (readOnly) {
      const char* key = lua_tostring(L, 2);
      int r = Guarded(L, cls->name, false, [&]() -> int {
        throw ScriptError("cannot set '" + std::string(key ? key : "?") + "' (read-only)");
      });
      return r < 0 ? lua_error(L) : r;
    }
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);  // scripts may add their own entries to a class table
  return 0;
}

int GcThunk(lua_State* L) {
  if (ObjectBox* box = ToBox(L, 1)) {
    box->~ObjectBox();
    box->magic = 0;
  }
  return 0;
}

int EqThunk(lua_State* L) {
  ObjectBox* a = ToBox(L, 1);
  ObjectBox* b = ToBox(L, 2);
  bool eq = false;
  if (a && b) {
    if (a->cls == b->cls && a->cls->equals && a->ptr && b->ptr)
      eq = a->cls->equals(a->ptr, b->ptr);
    else
      eq = a->identity == b->identity;
  }
  lua_pushboolean(L, eq ? 1 : 0);
  return 1;
}

int ToStringThunk(lua_State* L) {
  ObjectBox* box = ToBox(L, 1);
  if (!box) {
    lua_pushstring(L, "host object");
    return 1;
  }
  if (!box->IsAlive()) {
    lua_pushfstring(L, "%s (destroyed)", box->cls->name.c_str());
    return 1;
  }
  if (box->cls->toString) {
    int r = Guarded(L, box->cls->name + ".ToString", false,
                    [&] { return box->cls->toString(L, box->ptr); });
    if (r < 0) return lua_error(L);
    return r;
  }
  lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->identity);
  return 1;
}

// The shared metamethod stored under `key` (created once per state); pushed.
void PushShared(lua_State* L, char* key, lua_CFunction fn) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  lua_pushcfunction(L, fn);
  lua_pushlightuserdata(L, key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

char g_indexFactoryKey;

// Pushes the function that makes an instance __index from (methods table, fallback).
void PushIndexFactory(lua_State* L) {
  lua_pushlightuserdata(L, &g_indexFactoryKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  static const char kFactory[] =
      "local methods, getters, fallback = ...\n"
      "return function(o, k)\n"
      "  local m = methods[k]\n"
      "  if m ~= nil then return m end\n"
      "  local g = getters[k]\n"
      "  if g ~= nil then return g(o) end\n"
      "  return fallback(o, k)\n"
      "end\n";
  if (luaL_loadbuffer(L, kFactory, sizeof kFactory - 1, "=bridge.index") != 0)
    throw std::logic_error(lua_tostring(L, -1));
  lua_pushlightuserdata(L, &g_indexFactoryKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

int NewRefTable(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

std::string TypeList(lua_State* L, int first) {
  std::string out;
  for (int i = first; i <= lua_gettop(L); ++i) {
    if (!out.empty()) out += ", ";
    out += TypeNameAt(L, i);
  }
  return out;
}

// Thrown to end a deferred registration's probe (never seen outside the binder).
struct ProbeStop {};

// A registration that waits for its class's first need; until then a stand-in table holds the
// class's place in its module.
struct DeferredClass : BoundCallable {
  LuaState* state = nullptr;
  std::function<void(Binder&)> fn;
  std::string module;         // dotted, from the global module
  int moduleRef = LUA_NOREF;  // the module's table
  std::string name;
  int typeId = Binder::kNoTypeId;
  std::type_index type = typeid(void);
  int stubRef = LUA_NOREF;
  ClassInfo* info = nullptr;  // once registered
  std::string failure;        // why its registration failed, when it did
};

char g_stubsKey, g_stubMetaKey;

// Pushes the registry's table under `key`, made empty the first time (then true: the caller fills
// it).
bool PushRegistryTable(lua_State* L, void* key) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return false;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return true;
}

// Pushes the registry's table of stand-ins: stand-in table -> its DeferredClass. Its keys are
// weak: a stand-in whose registration failed stays only while scripts hold it.
void PushStubs(lua_State* L) {
  if (!PushRegistryTable(L, &g_stubsKey)) return;
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

// Registers the deferred class whose stand-in is at index 1 (nothing when it is registered
// already); false, with the message pushed, when its registration failed.
bool ResolveStub(lua_State* L) {
  PushStubs(L);
  lua_pushvalue(L, 1);
  lua_rawget(L, -2);
  auto* d = static_cast<DeferredClass*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  if (!d) return true;
  return Guarded(L, d->name, false, [&] {
           ResolveDeferred(L, d);
           return 0;
         }) == 0;
}

// The stand-in's metamethods: register the class (its table becomes the class table, with the
// class's own metatable), then do what was asked of it.
int StubIndexThunk(lua_State* L) {
  if (!ResolveStub(L)) return lua_error(L);
  lua_settop(L, 2);
  lua_gettable(L, 1);
  return 1;
}

int StubNewIndexThunk(lua_State* L) {
  if (!ResolveStub(L)) return lua_error(L);
  lua_settop(L, 3);
  lua_settable(L, 1);
  return 0;
}

int StubCallThunk(lua_State* L) {
  if (!ResolveStub(L)) return lua_error(L);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void PushStubMeta(lua_State* L) {
  if (!PushRegistryTable(L, &g_stubMetaKey)) return;
  lua_pushcfunction(L, StubIndexThunk);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, StubNewIndexThunk);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, StubCallThunk);
  lua_setfield(L, -2, "__call");
}

bool Registered(const StateCore& core, int typeId) {
  return typeId != Binder::kNoTypeId && ((static_cast<size_t>(typeId) < core.classByTypeId.size() &&
                                          core.classByTypeId[static_cast<size_t>(typeId)]) ||
                                         core.deferredById.count(typeId) != 0);
}

}  // namespace

// What a probe of a deferred registration found: the one class it registers.
struct Binder::Probe {
  ClassInfo info;  // what the registration's builder writes to; dropped
  int classes = 0;
  bool stopped = false;
  std::string name;
  int typeId = kNoTypeId;
  std::type_index type = typeid(void);
};

ClassInfo* ResolveDeferred(lua_State* L, BoundCallable* entry) {
  auto* d = static_cast<DeferredClass*>(entry);
  if (d->info) return d->info;
  if (!d->fn) {
    // A registration that failed fails each use alike; one under way has no class yet.
    if (!d->failure.empty()) throw std::logic_error(d->failure);
    return nullptr;
  }
  StateCore& core = *d->state->core();
  if (d->typeId != Binder::kNoTypeId) core.deferredById.erase(d->typeId);
  if (d->type != std::type_index(typeid(void))) core.deferredByType.erase(d->type);
  std::function<void(Binder&)> fn = std::move(d->fn);
  d->fn = nullptr;
  // Its stand-in leaves the stand-ins once the class has its table; the references go either way.
  auto settle = [&] {
    if (d->info) {
      PushStubs(L);
      lua_rawgeti(L, LUA_REGISTRYINDEX, d->stubRef);
      lua_pushnil(L);
      lua_rawset(L, -3);
      lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, d->stubRef);
    luaL_unref(L, LUA_REGISTRYINDEX, d->moduleRef);
    d->stubRef = d->moduleRef = LUA_NOREF;
  };
  try {
    {
      // In the module the class was deferred in, whatever globals the thread `L` sees.
      Binder b(*d->state, L);
      b.m_Adopt = d;
      lua_rawgeti(L, LUA_REGISTRYINDEX, d->moduleRef);
      b.m_ModuleNames.push_back(d->module);
      fn(b);
    }
    if (!d->info)
      throw std::logic_error("class " + d->name + " was not registered by its function");
  } catch (const std::exception& e) {
    if (!d->info) d->failure = e.what();
    settle();
    throw;
  } catch (...) {  // a Lua error raised by the registration
    if (!d->info) d->failure = "class " + d->name + " failed to register";
    settle();
    throw;
  }
  settle();
  return d->info;
}

namespace detail {

OverloadPtr FunctionFirst(OverloadPtr inner) {
  struct Strict : Overload {
    OverloadPtr inner;
  };
  auto* strict = new Strict;
  strict->inner = std::move(inner);
  strict->arity = 2;
  strict->minArity = 1;
  strict->score = [](const Overload& o, lua_State* L, int first, int nargs) {
    const auto& self = static_cast<const Strict&>(o);
    return lua_type(L, first) == LUA_TFUNCTION ? self.inner->Score(L, first, nargs) : 0;
  };
  strict->call = [](const Overload& o, lua_State* L, int first, int nargs) {
    const auto& self = static_cast<const Strict&>(o);
    if (lua_type(L, first) != LUA_TFUNCTION)
      throw BadArgument(first, "function expected, got " + TypeNameAt(L, first));
    if (nargs > 1 && lua_type(L, first + 1) != LUA_TTABLE && !lua_isnil(L, first + 1))
      throw BadArgument(first + 1, "table expected, got " + TypeNameAt(L, first + 1));
    return self.inner->Call(L, first, nargs);
  };
  strict->destroy = [](Overload* o) { delete static_cast<Strict*>(o); };
  return OverloadPtr(strict);
}

}  // namespace detail

int OverloadSet::Dispatch(lua_State* L) const {
  int first = isMethod ? 2 : 1;
  int nargs = lua_gettop(L) - first + 1;
  if (nargs < 0) nargs = 0;
  if (overloads.size() == 1) {
    const Overload& o = *overloads.front();
    if (nargs > o.arity || nargs < o.minArity) {
      if (isMethod && lua_gettop(L) == 0)
        throw BadArgument(1, "called without its object (use ':')");
      const bool variadic = o.arity == std::numeric_limits<int>::max();
      const int expected = variadic ? o.minArity : o.arity;
      throw ScriptError("expects " + std::string(variadic ? "at least " : "") +
                        std::to_string(expected) + " argument" + (expected == 1 ? "" : "s") +
                        ", got " + std::to_string(nargs));
    }
    return o.Call(L, first, nargs);
  }
  const Overload* best = nullptr;
  const Overload* only = nullptr;
  int bestScore = 0, candidates = 0;
  for (const auto& o : overloads) {
    if (nargs > o->arity || nargs < o->minArity) continue;
    ++candidates;
    only = o.get();
    int s = o->Score(L, first, nargs);
    if (s > bestScore) {
      bestScore = s;
      best = o.get();
    }
  }
  if (!best) {
    if (candidates == 1) return only->Call(L, first, nargs);  // reports the precise argument
    throw ScriptError("no overload takes (" + TypeList(L, first) + ")");
  }
  return best->Call(L, first, nargs);
}

Binder::Binder(LuaState& state) : Binder(state, nullptr) {}

Binder::Binder(LuaState& state, lua_State* thread) : m_State(state), m_Thread(thread) {
  lua_State* L = Thread();
  m_BaseTop = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
}

Binder::~Binder() {
  if (lua_State* L = m_State.L()) lua_settop(m_Thread ? m_Thread : L, m_BaseTop);
}

lua_State* Binder::Thread() const {
  lua_State* L = m_State.L();
  if (!L) throw std::logic_error("the Lua state is closed");
  return m_Thread ? m_Thread : L;
}

lua_State* Binder::L() const {
  // A registration that works on the state itself cannot be deferred.
  if (m_Probe) StopProbe();
  return Thread();
}

void Binder::StopProbe() const {
  m_Probe->stopped = true;
  throw ProbeStop{};
}

Binder& Binder::DeferClass(const std::function<void(Binder&)>& fn) {
  if (m_Probe) StopProbe();
  StateCore& core = *m_State.core();
  // Run once with every member dropped, to learn the class; anything beyond one class's
  // description ends the probe and the registration runs at once.
  Probe probe;
  m_Probe = &probe;
  bool deferred = false, done = false;
  try {
    fn(*this);
    deferred = !probe.stopped && probe.classes == 1;
    done = !probe.stopped && probe.classes == 0;  // it asked nothing of the binder: it ran
  } catch (const ProbeStop&) {
  } catch (const std::exception&) {  // the registration's own fault: the real run reports it
  }
  m_Probe = nullptr;
  if (done) return *this;
  // A class registered already may have this one as its base, found by type id when needed.
  if (deferred && probe.typeId != kNoTypeId)
    for (const auto& c : core.classes)
      if (c->baseTypeId == probe.typeId) deferred = false;
  if (!deferred) {
    fn(*this);
    return *this;
  }

  lua_State* L = Thread();
  auto owned = std::make_unique<DeferredClass>();
  DeferredClass* d = owned.get();
  d->state = &m_State;
  d->fn = fn;
  for (const auto& m : m_ModuleNames) {
    if (m.empty()) continue;
    if (!d->module.empty()) d->module += '.';
    d->module += m;
  }
  d->name = probe.name;
  d->typeId = probe.typeId;
  d->type = probe.type;
  lua_pushvalue(L, -1);
  d->moduleRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  PushStubMeta(L);
  lua_setmetatable(L, -2);
  PushStubs(L);
  lua_pushvalue(L, -2);
  lua_pushlightuserdata(L, d);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_pushvalue(L, -1);
  d->stubRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushlstring(L, d->name.data(), d->name.size());
  lua_insert(L, -2);
  lua_rawset(L, -3);
  core.resolveDeferred = &ResolveDeferred;
  if (d->typeId != kNoTypeId) core.deferredById[d->typeId] = d;
  if (d->type != std::type_index(typeid(void))) core.deferredByType[d->type] = d;
  core.callables.push_back(std::move(owned));
  return *this;
}

std::string Binder::QualifiedName(std::string_view member) const {
  std::string out;
  for (const auto& m : m_ModuleNames) {
    if (m.empty()) continue;
    out += m;
    out += '.';
  }
  out += member;
  return out;
}

Binder& Binder::BeginModule(std::string_view name) {
  if (m_Probe) StopProbe();
  lua_State* L = Thread();
  if (name.empty()) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    m_ModuleNames.emplace_back();
    return *this;
  }
  lua_pushvalue(L, -1);
  size_t start = 0;
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    std::string_view part = name.substr(start, dot - start);
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    start = dot + 1;
  }
  m_ModuleNames.emplace_back(name);
  return *this;
}

Binder& Binder::EndModule() {
  if (m_Probe) StopProbe();
  if (m_ModuleNames.empty()) throw std::logic_error("EndModule without BeginModule");
  lua_pop(Thread(), 1);
  m_ModuleNames.pop_back();
  return *this;
}

ClassBuilder<void> Binder::BeginStaticLib(std::string name) {
  // A static library has no instances, so it takes no type id: the ids belong to host types
  // (TypeId<T>()), and a library must never sit in the slot of one of them.
  ClassInfo* info = CreateClass(std::move(name), kNoTypeId, typeid(void), -1, nullptr);
  return ClassBuilder<void>(*this, info);
}

ClassInfo* Binder::CreateClass(std::string name, int typeId, std::type_index type, int baseTypeId,
                               void* (*toBase)(void*), bool inModule) {
  StateCore& core = *m_State.core();
  if (typeId < kNoTypeId) throw std::logic_error("class " + name + " has a bad type id");
  if (m_Probe) {
    if (m_Probe->classes > 0 || !inModule || Registered(core, typeId)) StopProbe();
    m_Probe->classes = 1;
    m_Probe->info = ClassInfo{};
    m_Probe->info.fullName = QualifiedName(name);
    m_Probe->info.name = name;
    m_Probe->info.typeId = typeId;
    m_Probe->info.type = type;
    m_Probe->name = std::move(name);
    m_Probe->typeId = typeId;
    m_Probe->type = type;
    return &m_Probe->info;
  }
  lua_State* L = Thread();
  if (Registered(core, typeId)) throw std::logic_error("class " + name + " is registered twice");
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* info = owned.get();
  info->fullName = QualifiedName(name);
  info->name = std::move(name);
  info->typeId = typeId;
  info->type = type;
  info->baseTypeId = baseTypeId;
  info->toBase = toBase;
  info->core = &core;
  info->membersRef = NewRefTable(L);
  info->settersRef = NewRefTable(L);
  info->staticGetRef = NewRefTable(L);
  info->staticSetRef = NewRefTable(L);

  info->gettersRef = NewRefTable(L);

  // Instance metatable. __index is a Lua function (the JIT inlines the method look-up) that
  // falls back to IndexThunk for properties and inherited members.
  lua_newtable(L);
  PushIndexFactory(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->membersRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->gettersRef);
  lua_pushlightuserdata(L, info);
  lua_pushcclosure(L, IndexThunk, 1);
  lua_call(L, 3, 1);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, info);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->settersRef);
  lua_pushcclosure(L, NewIndexThunk, 2);
  lua_setfield(L, -2, "__newindex");
  PushShared(L, &g_gcKey, GcThunk);
  lua_setfield(L, -2, "__gc");
  PushShared(L, &g_eqKey, EqThunk);
  lua_setfield(L, -2, "__eq");
  PushShared(L, &g_toStringKey, ToStringThunk);
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, info->fullName.c_str());
  lua_setfield(L, -2, "__name");
  info->metaRef = luaL_ref(L, LUA_REGISTRYINDEX);

  // Class table with its metatable (statics, base statics, constructor call). A deferred class
  // keeps the table that stood in for it, which scripts may hold already.
  auto* adopt = static_cast<DeferredClass*>(m_Adopt);
  if (adopt && !adopt->info && inModule && adopt->name == info->name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, adopt->stubRef);
    adopt->info = info;
  } else {
    lua_newtable(L);
  }
  lua_newtable(L);
  lua_pushlightuserdata(L, info);
  lua_pushcclosure(L, StaticIndexThunk, 1);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, info);
  lua_pushcclosure(L, StaticNewIndexThunk, 1);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  info->classRef = luaL_ref(L, LUA_REGISTRYINDEX);
  if (inModule) {
    lua_pushstring(L, info->name.c_str());
    lua_insert(L, -2);
    lua_rawset(L, -3);
  } else {
    lua_pop(L, 1);
  }

  if (typeId != kNoTypeId) {
    if (core.classByTypeId.size() <= static_cast<size_t>(typeId))
      core.classByTypeId.resize(static_cast<size_t>(typeId) + 1, nullptr);
    core.classByTypeId[static_cast<size_t>(typeId)] = info;
  }
  if (type != std::type_index(typeid(void))) core.classByType[type] = info;
  core.classes.push_back(std::move(owned));
  // The base is found by type id when first needed: a deferred one is registered now.
  if (baseTypeId >= 0) {
    auto base = core.deferredById.find(baseTypeId);
    if (base != core.deferredById.end()) ResolveDeferred(L, base->second);
  }
  return info;
}

OverloadSet* Binder::NewSet(std::string qualifiedName, bool isMethod) {
  if (m_Probe) StopProbe();
  auto set = std::make_unique<OverloadSet>();
  set->qualifiedName = std::move(qualifiedName);
  set->isMethod = isMethod;
  OverloadSet* raw = set.get();
  m_State.core()->callables.push_back(std::move(set));
  return raw;
}

namespace {

// Finds the set already bound under `name` in a table (the closure's upvalue), or null.
OverloadSet* ExistingSet(lua_State* L, int tableRef, std::string_view name, lua_CFunction thunk) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, -2);
  OverloadSet* set = nullptr;
  if (lua_tocfunction(L, -1) == thunk && lua_getupvalue(L, -1, 1)) {
    set = static_cast<OverloadSet*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  return set;
}

void SetField(lua_State* L, int tableRef, std::string_view name) {  // value on top; pops it
  lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

}  // namespace

void Binder::AddFunction(ClassInfo* cls, std::string_view name, OverloadPtr o, bool method) {
  if (m_Probe) return;
  lua_State* L = Thread();
  int tableRef = method ? cls->membersRef : cls->classRef;
  OverloadSet* set = ExistingSet(L, tableRef, name, CallThunk);
  if (set && set->isMethod == method) {
    set->overloads.push_back(std::move(o));
    return;
  }
  set = NewSet(cls->name + "." + std::string(name), method);
  set->overloads.push_back(std::move(o));
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, CallThunk, 1);
  if (method) {
    lua_pushvalue(L, -1);
    SetField(L, cls->membersRef, name);
  }
  SetField(L, cls->classRef, name);
}

void Binder::AddConstructor(ClassInfo* cls, OverloadPtr o) {
  if (m_Probe) return;
  lua_State* L = Thread();
  OverloadSet* set = ExistingSet(L, cls->classRef, "New", CallThunk);
  if (set) {
    set->overloads.push_back(std::move(o));
    return;
  }
  set = NewSet(cls->name + ".New", false);
  set->overloads.push_back(std::move(o));
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, CallThunk, 1);
  SetField(L, cls->classRef, "New");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classRef);
  lua_getmetatable(L, -1);
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, CallSkipFirstThunk, 1);
  lua_setfield(L, -2, "__call");
  lua_pop(L, 2);
}

void Binder::AddMember(ClassInfo* cls, std::string_view name, std::unique_ptr<Member> m) {
  if (m_Probe) return;
  lua_State* L = Thread();
  m->qualifiedName = cls->name + "." + std::string(name);
  Member* raw = m.get();
  m_State.core()->callables.push_back(std::move(m));
  if (raw->isStatic) {
    lua_pushlightuserdata(L, raw);
    SetField(L, cls->staticGetRef, name);
  } else {
    lua_pushlightuserdata(L, raw);
    lua_pushcclosure(L, GetterThunk, 1);
    SetField(L, cls->gettersRef, name);
  }
  if (raw->writable) {
    lua_pushlightuserdata(L, raw);
    SetField(L, raw->isStatic ? cls->staticSetRef : cls->settersRef, name);
  }
}

void Binder::AddValue(ClassInfo* cls, std::string_view name) {
  if (m_Probe) StopProbe();
  SetField(Thread(), cls->classRef, name);
}

void Binder::SetModuleFunction(std::string_view name, OverloadSet* set) {
  if (m_Probe) StopProbe();
  lua_State* L = Thread();
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, CallThunk, 1);
  lua_rawset(L, -3);
}

}  // namespace bridge
