// Internal to the "pb" module: the Lua cache of a state (plans by type name, field names,
// defaults tables, the per-type functions compiled from generated source) that the encoder, the
// decoder and the module's queries share, and the module's pb.encode / pb.decode functions.
// The helpers are inline: they sit on the hot paths of every encode and decode.
//
// Main thread only (the Lua state's thread).
#pragma once

#include <lua.hpp>

#include <string>
#include <string_view>

#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace gp = google::protobuf;

// The Lua cache of a state (registry table at PbState::cacheRef):
//   [slot]      the names of a plan's fields, in declaration order (interned key strings)
//   types[name] light userdata of the plan for a type name as scripts spell it
//   defaults[slot] the table pb.defaults gives for a plan
//   anchors[string] true for each enum value name in PbState::keys
//   [-2 * slot + 1] a plan's encode reader (see below)
//   [-2^27 - 4 * slot - variant] a plan's decode constructors (see ConstructorKey)
// It is rebuilt whenever the schema changes, and PbState::keys emptied with it.
inline void PushCache(lua_State* L, PbState* s) {
  if (s->cacheRef != LUA_NOREF && s->cacheGeneration == s->schema.Generation()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, s->cacheRef);
    return;
  }
  if (s->cacheRef != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, s->cacheRef);
  s->keys.Clear();
  s->markingReaders = 0;
  lua_newtable(L);
  lua_newtable(L);
  lua_setfield(L, -2, "types");
  lua_newtable(L);
  lua_setfield(L, -2, "defaults");
  lua_newtable(L);
  lua_setfield(L, -2, "anchors");
  lua_pushvalue(L, -1);
  s->cacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
  s->cacheGeneration = s->schema.Generation();
}

// Pushes the name table of a plan (cache at `cache`), creating it on first use.
inline void PushNames(lua_State* L, int cache, const MessagePlan* p) {
  lua_rawgeti(L, cache, p->luaSlot);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  lua_createtable(L, static_cast<int>(p->fields.size()), 0);
  for (const FieldPlan& f : p->fields) {
    const std::string& n = f.field->name();
    lua_pushlstring(L, n.data(), n.size());
    lua_rawseti(L, -2, f.nameIndex);
  }
  lua_pushvalue(L, -1);
  lua_rawseti(L, cache, p->luaSlot);
}

// The plan for the type name at `idx` (a string; cache at `cache`), or nullptr.
inline const MessagePlan* LookupPlan(lua_State* L, PbState* s, int cache, int idx) {
  StringKeyCache& keys = s->keys;
  const void* key = lua_tostring(L, idx);
  if (key == keys.lastName) return keys.lastPlan;
  auto known = keys.plans.find(key);
  if (known != keys.plans.end()) {
    keys.lastName = key;
    keys.lastPlan = known->second;
    return known->second;
  }
  lua_getfield(L, cache, "types");
  lua_pushvalue(L, idx);
  lua_rawget(L, -2);
  auto* plan = static_cast<const MessagePlan*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (!plan) {
    size_t len;
    const char* name = lua_tolstring(L, idx, &len);
    plan = name ? s->schema.FindMessage(std::string_view(name, len)) : nullptr;
    if (plan) {
      lua_pushvalue(L, idx);
      lua_pushlightuserdata(L, const_cast<MessagePlan*>(plan));
      lua_rawset(L, -3);
    }
  }
  lua_pop(L, 1);
  // The types table now holds the name as a key: it anchors the address.
  if (plan && keys.plans.size() < StringKeyCache::kMaxEntries) {
    keys.plans.emplace(key, plan);
    keys.lastName = key;
    keys.lastPlan = plan;
  }
  return plan;
}

// --- defaults -----------------------------------------------------------------------------------

// Pushes the default of a singular scalar or enum field, in the representation of the switches.
inline void PushFieldDefault(lua_State* L, const Options& o, const gp::FieldDescriptor* f) {
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32:
      lua_pushnumber(L, f->default_value_int32());
      break;
    case gp::FieldDescriptor::CPPTYPE_UINT32:
      lua_pushnumber(L, f->default_value_uint32());
      break;
    case gp::FieldDescriptor::CPPTYPE_INT64:
      PushInt64(L, o, f->default_value_int64());
      break;
    case gp::FieldDescriptor::CPPTYPE_UINT64:
      PushUInt64(L, o, f->default_value_uint64());
      break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT:
      lua_pushnumber(L, f->default_value_float());
      break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE:
      lua_pushnumber(L, f->default_value_double());
      break;
    case gp::FieldDescriptor::CPPTYPE_BOOL:
      lua_pushboolean(L, f->default_value_bool());
      break;
    case gp::FieldDescriptor::CPPTYPE_STRING: {
      const std::string& v = f->default_value_string();
      lua_pushlstring(L, v.data(), v.size());
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* v = f->default_value_enum();
      if (o.enumAsName) {
        lua_pushstring(L, v->name().c_str());
      } else {
        lua_pushnumber(L, v->number());
      }
      break;
    }
    default:
      lua_pushnil(L);
      break;
  }
}

// Pushes the defaults table of a plan (cache at `cache`), building it on first use.
inline void PushDefaults(lua_State* L, PbState* s, int cache, const MessagePlan* p) {
  lua_getfield(L, cache, "defaults");
  lua_rawgeti(L, -1, p->luaSlot);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  lua_newtable(L);
  for (const FieldPlan& f : p->fields) {
    if (f.repeated || f.type == gp::FieldDescriptor::TYPE_MESSAGE ||
        f.type == gp::FieldDescriptor::TYPE_GROUP)
      continue;
    if (p->proto3 && !f.implicit) continue;  // proto3 optional and oneof members stay absent
    lua_pushstring(L, f.field->name().c_str());
    PushFieldDefault(L, s->options, f.field);
    lua_rawset(L, -3);
  }
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, p->luaSlot);
  lua_remove(L, -2);
}

// Per-type Lua functions compiled from generated source, kept in the cache at negative keys.
// The decode constructors of a plan, one per variant: kConstructorFlat over the layout with
// sub-messages taken in (MessagePlan::flatSlots), kConstructorEnumNames taking enum fields as
// numbers and naming them itself.
enum ConstructorVariant : int { kConstructorFlat = 1, kConstructorEnumNames = 2 };
inline int ConstructorKey(const MessagePlan* p, int variant) {
  return -(1 << 27) - 4 * p->luaSlot - variant;
}
// The encode reader of plan slot n at -2n + 1.
inline int ReaderKey(const MessagePlan* p) { return -2 * p->luaSlot + 1; }

// Pushes cache[key], compiling the function that the source from make() returns on first use.
template <typename Make>
inline void PushCompiled(lua_State* L, int cache, int key, Make make) {
  lua_rawgeti(L, cache, key);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  std::string src = make();
  if (luaL_loadbuffer(L, src.data(), src.size(), "=pb") != 0) lua_error(L);
  lua_call(L, 0, 1);
  lua_pushvalue(L, -1);
  lua_rawseti(L, cache, key);
}

// Checks that argument `idx` is a type name (a string).
inline int CheckTypeName(lua_State* L, int idx) {
  luaL_checktype(L, idx, LUA_TSTRING);
  return idx;
}

// pb.pack and pb.unpack: a message's fields written from the table at t into out, and read from
// data into a new table left on top of the stack, both without the type's own hooks (the hooks
// of nested messages run as usual). On failure: false, the encoder's error text on top of the
// stack (the stack above its entry unspecified) or the decoder's in *error. keysEpoch: that of
// the state's keys when the cache at `cache` was pushed. The caller holds a StateInUse.
bool EncodeFields(lua_State* L, PbState* s, int cache, uint64_t keysEpoch, const MessagePlan* p,
                  int t, WireBuffer* out);
bool DecodeFields(lua_State* L, PbState* s, int cache, const MessagePlan* p, std::string_view data,
                  const char** error);

// pb.encode(type, table[, buffer]) -> string | buffer (bridge/pb/pb_encode.cpp); upvalue 1: the
// state.
int Encode(lua_State* L);
// pb.decode(type, data[, table]) -> table | nil, error (bridge/pb/pb_decode.cpp); upvalue 1: the
// state.
int Decode(lua_State* L);

}  // namespace bridge::pb
