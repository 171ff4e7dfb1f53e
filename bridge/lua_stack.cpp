// The stack internals shared by every state: type ids, the core's registry slot, class look-ups,
// object boxes and the errors of conversions. Main thread only (NextTypeId: any thread).
#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "bridge/lua_stack.h"
#include "bridge/lua_state_internal.h"

namespace bridge {
namespace {

char g_coreKey;

}  // namespace

int NextTypeId() {
  static std::atomic<int> next{0};
  return next++;
}

namespace internal {

void AttachCore(lua_State* L, StateCore* core) {
  lua_pushlightuserdata(L, &g_coreKey);
  lua_pushlightuserdata(L, core);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace internal

StateCore* CoreOf(lua_State* L) {
  lua_pushlightuserdata(L, &g_coreKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* core = static_cast<StateCore*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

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
  if (!core || typeId < 0) return nullptr;
  if (static_cast<size_t>(typeId) < core->classByTypeId.size())
    if (ClassInfo* c = core->classByTypeId[static_cast<size_t>(typeId)]) return c;
  auto d = core->deferredById.find(typeId);
  return d == core->deferredById.end() ? nullptr : core->resolveDeferred(L, d->second);
}

ClassInfo* FindClassByType(lua_State* L, std::type_index type) {
  StateCore* core = CoreOf(L);
  if (!core) return nullptr;
  auto it = core->classByType.find(type);
  if (it != core->classByType.end()) return it->second;
  auto d = core->deferredByType.find(type);
  return d == core->deferredByType.end() ? nullptr : core->resolveDeferred(L, d->second);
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

}  // namespace bridge
