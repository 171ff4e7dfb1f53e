// The "pb" module: descriptor loading, pb.encode / pb.decode and the type queries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_fast.h"
#include "bridge/pb/pb_objects.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

namespace {

// The Lua cache of a state (registry table at PbState::cacheRef):
//   [slot]      the names of a plan's fields, in declaration order (interned key strings)
//   types[name] light userdata of the plan for a type name as scripts spell it
//   defaults[slot] the table pb.defaults gives for a plan
//   anchors[string] true for each enum value name in PbState::keys
//   [-2 * slot], [-2 * slot + 1] a plan's decode constructor and encode reader (see below)
// It is rebuilt whenever the schema changes, and PbState::keys emptied with it.
void PushCache(lua_State* L, PbState* s) {
  if (s->cacheRef != LUA_NOREF && s->cacheGeneration == s->schema.Generation()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, s->cacheRef);
    return;
  }
  if (s->cacheRef != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, s->cacheRef);
  s->keys.Clear();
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
void PushNames(lua_State* L, int cache, const MessagePlan* p) {
  lua_rawgeti(L, cache, p->luaSlot);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  const gp::Descriptor* d = p->descriptor;
  lua_createtable(L, d->field_count(), 0);
  for (int i = 0; i < d->field_count(); ++i) {
    const std::string& n = d->field(i)->name();
    lua_pushlstring(L, n.data(), n.size());
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushvalue(L, -1);
  lua_rawseti(L, cache, p->luaSlot);
}

// The plan for the type name at `idx` (a string; cache at `cache`), or nullptr.
const MessagePlan* LookupPlan(lua_State* L, PbState* s, int cache, int idx) {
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
void PushFieldDefault(lua_State* L, const Options& o, const gp::FieldDescriptor* f) {
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
      lua_pushnumber(L, f->default_value_int32());
      break;
    case FD::CPPTYPE_UINT32:
      lua_pushnumber(L, f->default_value_uint32());
      break;
    case FD::CPPTYPE_INT64:
      PushInt64(L, o, f->default_value_int64());
      break;
    case FD::CPPTYPE_UINT64:
      PushUInt64(L, o, f->default_value_uint64());
      break;
    case FD::CPPTYPE_FLOAT:
      lua_pushnumber(L, f->default_value_float());
      break;
    case FD::CPPTYPE_DOUBLE:
      lua_pushnumber(L, f->default_value_double());
      break;
    case FD::CPPTYPE_BOOL:
      lua_pushboolean(L, f->default_value_bool());
      break;
    case FD::CPPTYPE_STRING: {
      const std::string& v = f->default_value_string();
      lua_pushlstring(L, v.data(), v.size());
      break;
    }
    case FD::CPPTYPE_ENUM: {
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
void PushDefaults(lua_State* L, PbState* s, int cache, const MessagePlan* p) {
  lua_getfield(L, cache, "defaults");
  lua_rawgeti(L, -1, p->luaSlot);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  lua_newtable(L);
  for (const FieldPlan& f : p->fields) {
    if (f.repeated || f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP) continue;
    if (p->proto3 && !f.implicit) continue;  // proto3 optional and oneof members stay absent
    lua_pushstring(L, f.field->name().c_str());
    PushFieldDefault(L, s->options, f.field);
    lua_rawset(L, -3);
  }
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, p->luaSlot);
  lua_remove(L, -2);
}

// --- encode -------------------------------------------------------------------------------------

// Per-type Lua functions compiled from generated source, kept in the cache at negative keys:
// the decode constructor of plan slot n at -2n, the encode reader at -2n + 1.
int ConstructorKey(const MessagePlan* p) { return -2 * p->luaSlot; }
int ReaderKey(const MessagePlan* p) { return -2 * p->luaSlot + 1; }

// Pushes cache[key], compiling the function that the source from make() returns on first use.
template <typename Make>
void PushCompiled(lua_State* L, int cache, int key, Make make) {
  lua_rawgeti(L, cache, key);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  std::string src = make();
  if (luaL_loadbuffer(L, src.data(), src.size(), "=pb") != 0) lua_error(L);
  lua_call(L, 0, 1);
  lua_pushvalue(L, -1);
  lua_rawseti(L, cache, key);
}

class Encoder {
 public:
  Encoder(lua_State* L, PbState* s, WireBuffer* out, int cache)
      : m_L(L), m_State(s), m_Out(out), m_Cache(cache) {}

  // Messages with this many fields are read through the type's reader function when the table
  // has no metatable (fewer: the call costs more than it saves; more: too many results).
  static constexpr size_t kMinReaderFields = 4;
  static constexpr size_t kMaxReaderFields = 100;

  // On failure the error text is on top of the stack (the stack above it is unspecified).
  bool Message(const MessagePlan* p, int t, int depth) {
    lua_State* L = m_L;
    if (depth > kMaxDepth) return Fail("message nesting too deep (a table cycle?) in '%s'", p);
    // Every field's value stays on the stack until the end of the message: one slot each.
    if (!lua_checkstack(L, static_cast<int>(p->fields.size()) + 8))
      return Fail("message nesting too deep in '%s'", p);
    size_t count = p->fields.size();
    if (count >= kMinReaderFields && count <= kMaxReaderFields) {
      if (!lua_getmetatable(L, t)) {
        // A plain table: the type's reader function fetches every field in one call.
        PushReader(p);
        lua_pushvalue(L, t);
        int first = lua_gettop(L) - 1;
        lua_call(L, 1, static_cast<int>(count));
        const FieldPlan* fields = p->fields.data();
        const bool keepZero = m_State->options.encodeDefaultValues;
        for (size_t i = 0; i < count; ++i) {
          int v = first + static_cast<int>(i);
          int vt = lua_type(L, v);
          if (vt == LUA_TNIL) continue;
          const FieldPlan& f = fields[i];
          if (f.plainScalar && PlainScalar(f, v, vt, keepZero)) continue;
          if (!Field(p, f, v, vt, depth)) return false;
        }
        lua_settop(L, first - 1);
        return true;
      }
      lua_pop(L, 1);
    }
    PushNames(L, m_Cache, p);
    int names = lua_gettop(L);
    int slot = names;
    const bool keepZero = m_State->options.encodeDefaultValues;
    for (const FieldPlan& f : p->fields) {
      lua_rawgeti(L, names, f.nameIndex);
      lua_rawget(L, t);
      ++slot;
      int vt = lua_type(L, slot);
      if (vt == LUA_TNIL) continue;
      if (f.plainScalar && PlainScalar(f, slot, vt, keepZero)) continue;
      if (!Field(p, f, slot, vt, depth)) return false;
    }
    lua_settop(L, names - 1);
    return true;
  }

 private:
  bool Fail(const char* fmt, const MessagePlan* p) {
    lua_pushfstring(m_L, fmt, p->fullName.c_str());
    return false;
  }
  bool FieldError(const MessagePlan* p, const FieldPlan& f, int v, const char* what) {
    lua_pushfstring(m_L, "bad field '%s' in '%s' (%s expected, got %s)", f.field->name().c_str(),
                    p->fullName.c_str(), what, luaL_typename(m_L, v));
    return false;
  }

  // Pushes the reader of a plan's tables: a function of a table returning its fields in plan
  // order (t["name1"], ...). Only for tables without a metatable, where these reads are raw.
  void PushReader(const MessagePlan* p) {
    PushCompiled(m_L, m_Cache, ReaderKey(p), [p] {
      std::string src = "return function(t) return ";
      for (size_t i = 0; i < p->fields.size(); ++i) {
        src += i ? ",t[" : "t[";
        AppendQuoted(&src, p->fields[i].field->name());
        src += ']';
      }
      return src + " end";
    });
  }

  static bool IsNumberType(FD::Type t) {
    return t != FD::TYPE_STRING && t != FD::TYPE_BYTES && t != FD::TYPE_MESSAGE &&
           t != FD::TYPE_GROUP;
  }

  // Converts the number-like value at v to the bits written for type t; false on a type error
  // (with the expected kind in *what).
  bool NumberBits(const FieldPlan& f, int v, int vt, uint64_t* bits, const char** what) {
    lua_State* L = m_L;
    if (vt == LUA_TNUMBER && f.type != FD::TYPE_DOUBLE && f.type != FD::TYPE_FLOAT &&
        f.type != FD::TYPE_BOOL) {
      // The common case: a plain Lua number for an integer or enum field.
      double d = lua_tonumber(L, v);
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        *bits = IntegerBits(f.type, static_cast<uint64_t>(static_cast<int64_t>(d)));
        return true;
      }
    }
    switch (f.type) {
      case FD::TYPE_DOUBLE:
      case FD::TYPE_FLOAT: {
        *what = "number";
        if (vt != LUA_TNUMBER && !(vt == LUA_TSTRING && lua_isnumber(L, v))) return false;
        double d = lua_tonumber(L, v);
        *bits = f.type == FD::TYPE_DOUBLE ? DoubleBits(d) : FloatBits(static_cast<float>(d));
        return true;
      }
      case FD::TYPE_BOOL:
        *what = "boolean";
        if (vt == LUA_TBOOLEAN) {
          *bits = lua_toboolean(L, v) ? 1 : 0;
          return true;
        }
        if (vt == LUA_TNUMBER) {
          *bits = lua_tonumber(L, v) != 0 ? 1 : 0;
          return true;
        }
        return false;
      case FD::TYPE_ENUM: {
        *what = "enum name or number";
        if (vt == LUA_TSTRING) {
          size_t len;
          const char* name = lua_tolstring(L, v, &len);
          int32_t number;
          if (EnumNumber(f.enumType, v, name, len, &number)) {
            *bits = static_cast<uint64_t>(static_cast<int64_t>(number));
            return true;
          }
          uint64_t n;
          if (!ParseInteger(std::string_view(name, len), &n)) {
            *what = "a name of the enum";
            return false;
          }
          *bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(n)));
          return true;
        }
        uint64_t n;
        if (!ToInt64Bits(L, v, &n)) return false;
        *bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(n)));
        return true;
      }
      default: {
        *what = "integer";
        uint64_t n;
        if (!ToInt64Bits(L, v, &n)) return false;
        *bits = IntegerBits(f.type, n);
        return true;
      }
    }
  }

  // The bits written for an integer or enum field holding the 64-bit value n.
  static uint64_t IntegerBits(FD::Type type, uint64_t n) {
    switch (type) {
      case FD::TYPE_INT32:
      case FD::TYPE_ENUM:
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(n)));
      case FD::TYPE_SINT32:
        return ZigZag32(static_cast<int32_t>(n));
      case FD::TYPE_SINT64:
        return ZigZag64(static_cast<int64_t>(n));
      case FD::TYPE_UINT32:
      case FD::TYPE_FIXED32:
      case FD::TYPE_SFIXED32:
        return static_cast<uint32_t>(n);
      default:
        return n;
    }
  }

  // The number of the enum value named by the string at v (`name`), remembered by the string's
  // address once found.
  bool EnumNumber(const gp::EnumDescriptor* e, int v, const char* name, size_t len,
                  int32_t* number) {
    StringKeyCache& keys = m_State->keys;
    auto known = keys.enumNumbers.find({e, name});
    if (known != keys.enumNumbers.end()) {
      *number = known->second;
      return true;
    }
    const gp::EnumValueDescriptor* ev = e->FindValueByName(std::string(name, len));
    if (!ev) return false;
    *number = ev->number();
    if (keys.enumNumbers.size() < StringKeyCache::kMaxEntries) {
      lua_State* L = m_L;
      lua_getfield(L, m_Cache, "anchors");
      lua_pushvalue(L, v);
      lua_pushboolean(L, 1);
      lua_rawset(L, -3);
      lua_pop(L, 1);
      keys.enumNumbers.emplace(std::make_pair(e, name), ev->number());
    }
    return true;
  }

  static uint8_t* PutNumber(uint8_t* w, uint32_t wireType, uint64_t bits) {
    if (wireType == kWireVarint) return PutVarint(w, bits);
    if (wireType == kWireFixed32) return PutFixed32(w, static_cast<uint32_t>(bits));
    return PutFixed64(w, bits);
  }
  void WriteNumber(uint32_t wireType, uint64_t bits) {
    m_Out->Commit(PutNumber(m_Out->Ensure(10), wireType, bits));
  }
  // Writes the tag of f and returns where the value goes (room for `extra` bytes after the tag).
  uint8_t* PutTag(const FieldPlan& f, size_t extra) {
    uint8_t* w = m_Out->Ensure(sizeof f.tag + extra);
    std::memcpy(w, f.tag, sizeof f.tag);
    return w + f.tagSize;
  }

  // Writes a singular number or string field from the value at v (type vt) in the common cases:
  // a number for an integer, enum or floating-point field, a string for a string or bytes field.
  // Returns false, having written nothing, for every other case (Element handles those).
  [[gnu::always_inline]] bool PlainScalar(const FieldPlan& f, int v, int vt, bool keepZero) {
    lua_State* L = m_L;
    if (vt == LUA_TNUMBER) {
      if (f.wireType == kWireVarint && f.type != FD::TYPE_BOOL) {
        double d = lua_tonumber(L, v);
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
        uint64_t bits = IntegerBits(f.type, static_cast<uint64_t>(static_cast<int64_t>(d)));
        if (bits == 0 && f.implicit && !keepZero) return true;
        m_Out->Commit(PutVarint(PutTag(f, 10), bits));
        return true;
      }
      if (f.type == FD::TYPE_DOUBLE || f.type == FD::TYPE_FLOAT) {
        double d = lua_tonumber(L, v);
        uint8_t* w = PutTag(f, 8);
        if (f.type == FD::TYPE_DOUBLE) {
          uint64_t bits = DoubleBits(d);
          if (bits == 0 && f.implicit && !keepZero) return true;
          m_Out->Commit(PutFixed64(w, bits));
        } else {
          uint32_t bits = FloatBits(static_cast<float>(d));
          if (bits == 0 && f.implicit && !keepZero) return true;
          m_Out->Commit(PutFixed32(w, bits));
        }
        return true;
      }
      return false;
    }
    if (vt == LUA_TSTRING && (f.type == FD::TYPE_STRING || f.type == FD::TYPE_BYTES)) {
      size_t len;
      const char* data = lua_tolstring(L, v, &len);
      if (len == 0 && f.implicit && !keepZero) return true;
      uint8_t* w = PutVarint(PutTag(f, 10 + len), len);
      if (len) std::memcpy(w, data, len);
      m_Out->Commit(w + len);
      return true;
    }
    return false;
  }

  // Writes one element (tag included) of field f from the value at v. `always` writes zero
  // values of fields without presence too (map entries, repeated elements).
  bool Element(const MessagePlan* p, const FieldPlan& f, int v, int vt, int depth, bool always) {
    lua_State* L = m_L;
    if (vt == LUA_TNUMBER && f.wireType == kWireVarint && f.type != FD::TYPE_BOOL) {
      // The common case: a plain Lua number for an integer or enum field.
      double d = lua_tonumber(L, v);
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        uint64_t bits = IntegerBits(f.type, static_cast<uint64_t>(static_cast<int64_t>(d)));
        if (!always && f.implicit && bits == 0 && !m_State->options.encodeDefaultValues)
          return true;
        m_Out->Commit(PutVarint(PutTag(f, 10), bits));
        return true;
      }
    }
    if (IsNumberType(f.type)) {
      uint64_t bits;
      const char* what;
      if (!NumberBits(f, v, vt, &bits, &what)) return FieldError(p, f, v, what);
      if (!always && f.implicit && bits == 0 && !m_State->options.encodeDefaultValues) return true;
      m_Out->Commit(PutNumber(PutTag(f, 10), f.wireType, bits));
      return true;
    }
    if (f.type == FD::TYPE_STRING || f.type == FD::TYPE_BYTES) {
      if (vt != LUA_TSTRING && vt != LUA_TNUMBER) return FieldError(p, f, v, "string");
      size_t len;
      const char* data = lua_tolstring(L, v, &len);
      if (!always && f.implicit && len == 0 && !m_State->options.encodeDefaultValues) return true;
      uint8_t* w = PutVarint(PutTag(f, 10 + len), len);
      if (len) std::memcpy(w, data, len);
      m_Out->Commit(w + len);
      return true;
    }
    if (vt != LUA_TTABLE) return FieldError(p, f, v, "table");
    const MessagePlan* sub = m_State->schema.Resolve(f);
    if (f.type == FD::TYPE_GROUP) {
      m_Out->AddTag(f.number, kWireStartGroup);
      if (!Message(sub, v, depth + 1)) return false;
      m_Out->AddTag(f.number, kWireEndGroup);
      return true;
    }
    uint8_t* w = PutTag(f, 1);
    *w++ = 0;
    m_Out->Commit(w);
    size_t start = m_Out->Size();
    if (!Message(sub, v, depth + 1)) return false;
    m_Out->FinishLength(start);
    return true;
  }

  bool Field(const MessagePlan* p, const FieldPlan& f, int v, int vt, int depth) {
    lua_State* L = m_L;
    if (!f.repeated) return Element(p, f, v, vt, depth, false);
    if (vt != LUA_TTABLE) return FieldError(p, f, v, "table");
    if (f.isMap) return Map(p, f, v, depth);
    int n = static_cast<int>(lua_objlen(L, v));
    if (n == 0) return true;
    if (f.packed) {
      uint8_t* w = m_Out->Ensure(sizeof f.packedTag + 1);
      std::memcpy(w, f.packedTag, sizeof f.packedTag);
      w += f.packedTagSize;
      *w++ = 0;
      m_Out->Commit(w);
      size_t start = m_Out->Size();
      int e = lua_gettop(L) + 1;
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, v, i);
        uint64_t bits;
        const char* what;
        if (!NumberBits(f, e, lua_type(L, e), &bits, &what)) return FieldError(p, f, e, what);
        WriteNumber(f.wireType, bits);
        lua_pop(L, 1);
      }
      m_Out->FinishLength(start);
      return true;
    }
    int e = lua_gettop(L) + 1;
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, v, i);
      int et = lua_type(L, e);
      if (!PlainScalar(f, e, et, true) && !Element(p, f, e, et, depth, true)) return false;
      lua_pop(L, 1);
    }
    return true;
  }

  bool Map(const MessagePlan* p, const FieldPlan& f, int v, int depth) {
    lua_State* L = m_L;
    const MessagePlan* entry = m_State->schema.Resolve(f);
    if (entry->fields.size() != 2) return Fail("malformed map entry type '%s'", entry);
    const FieldPlan& kf = entry->fields[0];
    const FieldPlan& vf = entry->fields[1];
    lua_pushnil(L);
    while (lua_next(L, v)) {
      int val = lua_gettop(L), key = val - 1;
      m_Out->AddTag(f.number, kWireBytes);
      m_Out->AddByte(0);
      size_t start = m_Out->Size();
      // The key is copied first: converting a number key in place would break lua_next.
      lua_pushvalue(L, key);
      if (!Element(entry, kf, val + 1, lua_type(L, key), depth + 1, true)) return false;
      lua_pop(L, 1);
      if (!Element(entry, vf, val, lua_type(L, val), depth + 1, true)) return false;
      m_Out->FinishLength(start);
      lua_pop(L, 1);
    }
    return true;
  }

  lua_State* m_L;
  PbState* m_State;
  WireBuffer* m_Out;
  int m_Cache;
};

// --- decode -------------------------------------------------------------------------------------

class Decoder {
 public:
  Decoder(lua_State* L, PbState* s, int cache) : m_L(L), m_State(s), m_Cache(cache) {}

  // Decodes the bytes of r into the existing table at t. On failure the error text is in m_Error.
  bool Message(const MessagePlan* p, WireReader& r, int t, int depth, uint32_t group) {
    return Fields(p, r, Target{t, 0, 0, 0}, depth, group);
  }

  // Decodes the bytes of r into a new message table left on top of the stack, with the defaults
  // and absent-field tables the switches ask for. Without defaults to copy, every field's value
  // is collected in a stack slot and the table is made at the end by the type's constructor (a
  // Lua function returning a table constructor whose keys are all the field names: the table
  // comes out with every key's slot in place, so no key is inserted one by one).
  bool NewMessage(const MessagePlan* p, WireReader& r, int depth, uint32_t group) {
    lua_State* L = m_L;
    if (!UsesSlots(p)) {
      lua_createtable(L, 0, static_cast<int>(std::min<size_t>(p->fields.size(), 64)));
      int t = lua_gettop(L);
      Prefill(p, t);
      if (!Message(p, r, t, depth, group)) return false;
      FillAbsent(p, t);
      return true;
    }
    if (depth > kMaxDepth) return Fail("message nesting too deep");
    int n = static_cast<int>(p->fields.size());
    if (!lua_checkstack(L, n + 8)) return Fail("out of stack space");
    PushConstructor(p);
    int base = lua_gettop(L);
    // Slot base + planIndex holds that field's value. Fields usually come in number order, so a
    // value is pushed straight into its slot, the skipped slots filled with nil on the way.
    if (!Fields(p, r, Target{0, base, 0, 0}, depth, group)) return false;
    lua_settop(L, base + n);
    lua_call(L, n, 1);
    FillAbsent(p, lua_gettop(L));
    return true;
  }

  // Sets the defaults a fresh message table gets under the switches.
  void Prefill(const MessagePlan* p, int t) {
    lua_State* L = m_L;
    DefaultsMode mode = DefaultsOf(p);
    if (mode == DefaultsMode::kCopy) {
      PushDefaults(L, m_State, m_Cache, p);
      lua_pushnil(L);
      while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_tostring(L, -2)[0] == '_' &&
            std::string_view(lua_tostring(L, -2)) == "__index") {
          lua_pop(L, 1);
          continue;
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, t);
      }
      lua_pop(L, 1);
    } else if (mode == DefaultsMode::kMetatable) {
      PushDefaults(L, m_State, m_Cache, p);
      lua_getfield(L, -1, "__index");
      bool has = !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (!has) {
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
      }
      lua_setmetatable(L, t);
    }
  }

  // Gives absent repeated and message fields empty tables, under the switches.
  void FillAbsent(const MessagePlan* p, int t) {
    const Options& o = m_State->options;
    if (!o.decodeDefaultArray && !o.decodeDefaultMessage) return;
    lua_State* L = m_L;
    for (const FieldPlan& f : p->fields) {
      bool array = f.repeated && o.decodeDefaultArray;
      bool message = !f.repeated && f.messageType && o.decodeDefaultMessage;
      if (!array && !message) continue;
      lua_pushstring(L, f.field->name().c_str());
      lua_rawget(L, t);
      bool absent = lua_isnil(L, -1);
      lua_pop(L, 1);
      if (!absent) continue;
      lua_pushstring(L, f.field->name().c_str());
      lua_newtable(L);
      if (message) Prefill(m_State->schema.Resolve(f), lua_gettop(L));
      lua_rawset(L, t);
    }
  }

  const char* Error() const { return m_Error; }

 private:
  // Where the fields of the message being decoded go: the table at index t, or (t == 0) the
  // stack slots after base, of which the first `filled` are on the stack (the stack top is
  // base + filled between fields). names is the index of the plan's name table in the first case.
  struct Target {
    int t;
    int base;
    int names;
    int filled;
  };

  // Messages with more fields than this are decoded straight into their table.
  static constexpr size_t kMaxSlots = 100;

  bool Fail(const char* text) {
    m_Error = text;
    return false;
  }

  DefaultsMode DefaultsOf(const MessagePlan* p) const {
    DefaultsMode mode = m_State->options.defaults;
    if (mode == DefaultsMode::kAuto) mode = p->proto3 ? DefaultsMode::kCopy : DefaultsMode::kNone;
    return mode;
  }
  bool UsesSlots(const MessagePlan* p) const {
    return DefaultsOf(p) == DefaultsMode::kNone && !p->fields.empty() &&
           p->fields.size() <= kMaxSlots;
  }

  // Pushes the constructor of a plan's tables: a function of one parameter per field, in plan
  // (number) order, returning {["name1"] = v1, ...}.
  void PushConstructor(const MessagePlan* p) {
    PushCompiled(m_L, m_Cache, ConstructorKey(p), [p] {
      size_t n = p->fields.size();
      std::string src = "return function(";
      for (size_t i = 0; i < n; ++i) src += (i ? ",v" : "v") + std::to_string(i + 1);
      src += ") return {";
      for (size_t i = 0; i < n; ++i) {
        src += '[';
        AppendQuoted(&src, p->fields[i].field->name());
        src += "]=v" + std::to_string(i + 1) + ",";
      }
      return src + "} end";
    });
  }

  bool Fields(const MessagePlan* p, WireReader& r, Target to, int depth, uint32_t group) {
    lua_State* L = m_L;
    if (depth > kMaxDepth) return Fail("message nesting too deep");
    if (!lua_checkstack(L, 8)) return Fail("out of stack space");
    if (!to.base) {
      PushNames(L, m_Cache, p);
      to.names = lua_gettop(L);
    }
    while (!r.AtEnd()) {
      if (to.base) {
        SlotRun(p, r, to);
        if (r.AtEnd()) break;
      }
      uint64_t tag;
      if (!r.ReadVarint(&tag) || tag > UINT32_MAX) return Fail("invalid field tag");
      uint32_t number = static_cast<uint32_t>(tag >> 3), wt = static_cast<uint32_t>(tag & 7);
      if (number == 0) return Fail("invalid field number 0");
      if (wt == kWireEndGroup) {
        if (group != number) return Fail("unexpected end of group");
        if (!to.base) lua_pop(L, 1);
        return true;
      }
      const FieldPlan* f = p->FindNumber(number);
      bool ok;
      if (!f) {
        ok = r.SkipValue(number, wt, depth);
      } else if (wt == f->wireType && f->plainScalar && to.base) {
        // The common case, inline: a singular number or string into its slot.
        BeginStore(*f, to);
        ok = Scalar(*f, r);
        if (ok) EndStore(*f, to);
      } else if (wt == f->wireType) {
        ok = Field(p, *f, r, to, depth);
      } else if (f->packable && wt == kWireBytes) {
        ok = Packed(*f, r, to);
      } else {
        ok = r.SkipValue(number, wt, depth);  // a mismatching wire type is an unknown field
      }
      if (!ok) return m_Error ? false : Fail("truncated or malformed field");
    }
    if (group) return Fail("missing end of group");
    if (!to.base) lua_pop(L, 1);
    return true;
  }

  // Takes the run of fields at r that go straight into their empty stack slots (singular numbers
  // and strings with their own wire type, each later in the plan than the last one stored) with
  // the cursor in registers. Stops at the first field it does not take, or whose value is
  // truncated, leaving r at that field's tag for the general loop to handle or report.
  void SlotRun(const MessagePlan* p, WireReader& r, Target& to) {
    lua_State* L = m_L;
    const size_t small = p->byNumber.size();
    const int16_t* byNumber = p->byNumber.data();
    const FieldPlan* fields = p->fields.data();
    const int base = to.base;
    int filled = to.filled;
    WireReader in = r;
    const char* taken = in.Pos();  // the end of the last field taken
    while (!in.AtEnd()) {
      uint64_t tag;
      if (!in.ReadVarint(&tag) || (tag >> 3) >= small) break;
      int16_t i = byNumber[tag >> 3];
      if (i < 0) break;
      const FieldPlan& f = fields[i];
      if (tag != f.slotTag || f.planIndex <= filled) break;
      if (f.planIndex > filled + 1) {
        lua_settop(L, base + f.planIndex - 1);  // nil for the fields skipped
        filled = f.planIndex - 1;
      }
      if (!Scalar(f, in)) break;
      filled = f.planIndex;
      taken = in.Pos();
    }
    r.SetPos(taken);
    to.filled = filled;
  }

  // Storing a field's value: BeginStore, push the value, EndStore.
  void BeginStore(const FieldPlan& f, Target& to) {
    if (!to.base) {
      lua_rawgeti(m_L, to.names, f.nameIndex);
    } else if (f.planIndex > to.filled + 1) {
      lua_settop(m_L, to.base + f.planIndex - 1);  // nil for the fields skipped
      to.filled = f.planIndex - 1;
    }
  }
  void EndStore(const FieldPlan& f, Target& to) {
    if (!to.base) {
      lua_rawset(m_L, to.t);
    } else if (f.planIndex > to.filled) {
      to.filled = f.planIndex;  // pushed straight into its slot
    } else {
      lua_replace(m_L, to.base + f.planIndex);
    }
  }
  // Pushes the field's current value.
  void PushValue(const FieldPlan& f, const Target& to) {
    if (!to.base) {
      lua_rawgeti(m_L, to.names, f.nameIndex);
      lua_rawget(m_L, to.t);
    } else if (f.planIndex <= to.filled) {
      lua_pushvalue(m_L, to.base + f.planIndex);
    } else {
      lua_pushnil(m_L);
    }
  }

  // Pushes one scalar of field f read from r; false when the bytes are truncated.
  [[gnu::always_inline]] bool Scalar(const FieldPlan& f, WireReader& r) {
    lua_State* L = m_L;
    const Options& o = m_State->options;
    uint64_t v;
    uint32_t v32;
    // One dispatch on the type; the varint cases read their own value.
    switch (f.type) {
      case FD::TYPE_INT32:
        if (!r.ReadVarint(&v)) return false;
        lua_pushnumber(L, static_cast<int32_t>(v));
        return true;
      case FD::TYPE_INT64:
        if (!r.ReadVarint(&v)) return false;
        if (o.int64 == Int64Mode::kNumber && v + (UINT64_C(1) << 53) <= (UINT64_C(1) << 54)) {
          lua_pushnumber(L, static_cast<double>(static_cast<int64_t>(v)));  // exact as a number
        } else {
          PushInt64(L, o, static_cast<int64_t>(v));
        }
        return true;
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES: {
        std::string_view s;
        if (!r.ReadBytes(&s)) return false;
        lua_pushlstring(L, s.data(), s.size());
        return true;
      }
      case FD::TYPE_UINT32:
        if (!r.ReadVarint(&v)) return false;
        lua_pushnumber(L, static_cast<uint32_t>(v));
        return true;
      case FD::TYPE_SINT32:
        if (!r.ReadVarint(&v)) return false;
        lua_pushnumber(L, UnZigZag32(static_cast<uint32_t>(v)));
        return true;
      case FD::TYPE_UINT64:
        if (!r.ReadVarint(&v)) return false;
        PushUInt64(L, o, v);
        return true;
      case FD::TYPE_SINT64:
        if (!r.ReadVarint(&v)) return false;
        PushInt64(L, o, UnZigZag64(v));
        return true;
      case FD::TYPE_BOOL:
        if (!r.ReadVarint(&v)) return false;
        lua_pushboolean(L, v != 0);
        return true;
      case FD::TYPE_ENUM: {
        if (!r.ReadVarint(&v)) return false;
        int32_t n = static_cast<int32_t>(v);
        const std::string* name = o.enumAsName ? f.EnumName(n) : nullptr;
        if (name) {
          lua_pushlstring(L, name->data(), name->size());
        } else {
          lua_pushnumber(L, n);  // unknown values keep their number
        }
        return true;
      }
      case FD::TYPE_DOUBLE:
        if (!r.ReadFixed64(&v)) return false;
        lua_pushnumber(L, BitsDouble(v));
        return true;
      case FD::TYPE_FLOAT:
        if (!r.ReadFixed32(&v32)) return false;
        lua_pushnumber(L, BitsFloat(v32));
        return true;
      case FD::TYPE_FIXED32:
        if (!r.ReadFixed32(&v32)) return false;
        lua_pushnumber(L, v32);
        return true;
      case FD::TYPE_SFIXED32:
        if (!r.ReadFixed32(&v32)) return false;
        lua_pushnumber(L, static_cast<int32_t>(v32));
        return true;
      case FD::TYPE_FIXED64:
        if (!r.ReadFixed64(&v)) return false;
        PushUInt64(L, o, v);
        return true;
      case FD::TYPE_SFIXED64:
        if (!r.ReadFixed64(&v)) return false;
        PushInt64(L, o, static_cast<int64_t>(v));
        return true;
      default:
        if (!r.ReadVarint(&v)) return false;
        lua_pushnil(L);
        return true;
    }
  }

  // Pushes the array (or map) table of field f, creating it (with room for `hint` array
  // elements) when absent.
  void PushContainer(const FieldPlan& f, Target& to, int hint) {
    lua_State* L = m_L;
    if (to.base && f.planIndex > to.filled) {
      BeginStore(f, to);
      lua_createtable(L, hint, 0);
      EndStore(f, to);
      lua_pushvalue(L, -1);
      return;
    }
    PushValue(f, to);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, hint, 0);
    if (to.base) {
      lua_pushvalue(L, -1);
      lua_replace(L, to.base + f.planIndex);
      return;
    }
    lua_rawgeti(L, to.names, f.nameIndex);
    lua_pushvalue(L, -2);
    lua_rawset(L, to.t);
  }

  void ClearOneof(const MessagePlan* p, const FieldPlan& f, const Target& to) {
    for (const FieldPlan& other : p->fields) {
      if (other.oneof != f.oneof || other.number == f.number) continue;
      if (to.base) {
        if (other.planIndex > to.filled) continue;  // not reached: nil already
        lua_pushnil(m_L);
        lua_replace(m_L, to.base + other.planIndex);
        continue;
      }
      lua_rawgeti(m_L, to.names, other.nameIndex);
      lua_pushnil(m_L);
      lua_rawset(m_L, to.t);
    }
  }

  // Pushes a new table decoded from a message value (length-delimited, or a group up to its end
  // tag).
  bool NewSubMessage(const FieldPlan& f, WireReader& r, int depth) {
    const MessagePlan* sub = m_State->schema.Resolve(f);
    if (f.type == FD::TYPE_GROUP) return NewMessage(sub, r, depth + 1, f.number);
    std::string_view bytes;
    if (!r.ReadBytes(&bytes)) return false;
    WireReader inner(bytes.data(), bytes.data() + bytes.size());
    return NewMessage(sub, inner, depth + 1, 0);
  }

  // Decodes a message value into the table on top, merging with what it holds.
  bool SubMessage(const FieldPlan& f, WireReader& r, int depth) {
    const MessagePlan* sub = m_State->schema.Resolve(f);
    int t = lua_gettop(m_L);
    if (f.type == FD::TYPE_GROUP) return Message(sub, r, t, depth + 1, f.number);
    std::string_view bytes;
    if (!r.ReadBytes(&bytes)) return false;
    WireReader inner(bytes.data(), bytes.data() + bytes.size());
    return Message(sub, inner, t, depth + 1, 0);
  }

  bool Field(const MessagePlan* p, const FieldPlan& f, WireReader& r, Target& to, int depth) {
    lua_State* L = m_L;
    if (f.isMap) return MapEntry(f, r, to, depth);
    bool isMessage = f.type == FD::TYPE_MESSAGE || f.type == FD::TYPE_GROUP;
    if (f.repeated) {
      if (!isMessage) return RepeatedScalars(f, r, to);
      PushContainer(f, to, 0);
      int array = lua_gettop(L);
      int n = static_cast<int>(lua_objlen(L, array));
      if (!NewSubMessage(f, r, depth)) return false;
      lua_rawseti(L, array, n + 1);
      lua_pop(L, 1);
      return true;
    }
    if (f.oneof >= 0) ClearOneof(p, f, to);
    if (isMessage) {
      // A message field met twice merges into the first, as libprotobuf does.
      PushValue(f, to);
      if (lua_istable(L, -1)) {
        if (!SubMessage(f, r, depth)) return false;
        lua_pop(L, 1);
        return true;
      }
      lua_pop(L, 1);
      BeginStore(f, to);
      if (!NewSubMessage(f, r, depth)) return false;
      EndStore(f, to);
      return true;
    }
    BeginStore(f, to);
    if (!Scalar(f, r)) return false;
    EndStore(f, to);
    return true;
  }

  // Appends an unpacked element of a repeated scalar field, with the elements of the same field
  // that directly follow it (the usual layout), to the field's array.
  bool RepeatedScalars(const FieldPlan& f, WireReader& r, Target& to) {
    lua_State* L = m_L;
    // The run: this element and those right after it that start with the same tag bytes.
    int run = 1;
    WireReader peek = r;
    if (peek.SkipScalar(f.wireType)) {
      while (peek.StartsWith(f.tag, f.tagSize)) {
        peek.Skip(f.tagSize);
        if (!peek.SkipScalar(f.wireType)) break;
        ++run;
      }
    }
    bool fresh = to.base && f.planIndex > to.filled;  // no array yet
    PushContainer(f, to, std::min(run, 1 << 16));
    int array = lua_gettop(L);
    int n = fresh ? 0 : static_cast<int>(lua_objlen(L, array));
    for (int i = 0;;) {
      if (!Scalar(f, r)) return false;
      lua_rawseti(L, array, ++n);
      if (++i == run) break;
      r.Skip(f.tagSize);  // the same tag, as seen above
    }
    lua_pop(L, 1);
    return true;
  }

  bool Packed(const FieldPlan& f, WireReader& r, Target& to) {
    lua_State* L = m_L;
    std::string_view bytes;
    if (!r.ReadBytes(&bytes)) return false;
    // The element count sizes a new array: varints end at bytes below 0x80.
    size_t count = bytes.size();
    if (f.wireType == kWireVarint) {
      count = 0;
      for (char c : bytes) count += static_cast<uint8_t>(c) < 0x80;
    } else {
      count /= f.wireType == kWireFixed32 ? 4 : 8;
    }
    PushContainer(f, to, static_cast<int>(std::min<size_t>(count, 1u << 16)));
    int array = lua_gettop(L);
    int n = static_cast<int>(lua_objlen(L, array));
    WireReader inner(bytes.data(), bytes.data() + bytes.size());
    while (!inner.AtEnd()) {
      if (!Scalar(f, inner)) return Fail("truncated packed field");
      lua_rawseti(L, array, ++n);
    }
    lua_pop(L, 1);
    return true;
  }

  bool MapEntry(const FieldPlan& f, WireReader& r, Target& to, int depth) {
    lua_State* L = m_L;
    std::string_view bytes;
    if (!r.ReadBytes(&bytes)) return false;
    const MessagePlan* entry = m_State->schema.Resolve(f);
    if (entry->fields.size() != 2) return Fail("malformed map entry type");
    const FieldPlan& kf = entry->fields[0];
    const FieldPlan& vf = entry->fields[1];
    // Find the last key and value in the entry (later ones win), then push them.
    WireReader inner(bytes.data(), bytes.data() + bytes.size());
    const char* keyAt = nullptr;
    std::vector<const char*> valueAt;  // message values merge
    while (!inner.AtEnd()) {
      uint64_t tag;
      if (!inner.ReadVarint(&tag) || tag > UINT32_MAX || (tag >> 3) == 0)
        return Fail("invalid field tag");
      uint32_t number = static_cast<uint32_t>(tag >> 3), wt = static_cast<uint32_t>(tag & 7);
      const char* at = inner.Pos();
      if (number == kf.number && wt == kf.wireType) {
        keyAt = at;
      } else if (number == vf.number && wt == vf.wireType) {
        if (vf.type != FD::TYPE_MESSAGE) valueAt.clear();
        valueAt.push_back(at);
      }
      if (!inner.SkipValue(number, wt, depth)) return Fail("truncated map entry");
    }
    const char* end = bytes.data() + bytes.size();
    PushContainer(f, to, 0);
    int map = lua_gettop(L);
    if (keyAt) {
      WireReader kr(keyAt, end);
      Scalar(kf, kr);
    } else {
      PushFieldDefault(L, m_State->options, kf.field);
    }
    if (vf.type == FD::TYPE_MESSAGE) {
      lua_newtable(L);
      const MessagePlan* sub = m_State->schema.Resolve(vf);
      Prefill(sub, lua_gettop(L));
      for (const char* at : valueAt) {
        WireReader vr(at, end);
        if (!SubMessage(vf, vr, depth + 1)) return false;
      }
      FillAbsent(sub, lua_gettop(L));
    } else if (!valueAt.empty()) {
      WireReader vr(valueAt.back(), end);
      Scalar(vf, vr);
    } else {
      PushFieldDefault(L, m_State->options, vf.field);
    }
    lua_rawset(L, map);
    lua_pop(L, 1);
    return true;
  }

  lua_State* m_L;
  PbState* m_State;
  int m_Cache;
  const char* m_Error = nullptr;
};

// --- Lua functions ------------------------------------------------------------------------------

// Every function here gets the state as upvalue 1.

int CheckTypeName(lua_State* L, int idx) {
  luaL_checktype(L, idx, LUA_TSTRING);
  return idx;
}

// pb.encode(type, table[, buffer]) -> string | buffer
bool DoEncode(lua_State* L, PbState* s) {
  int cache = lua_gettop(L);
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) {
    lua_pushfstring(L, "type '%s' does not exist", lua_tostring(L, 1));
    return false;
  }
  LuaBuffer* target = lua_gettop(L) >= 3 ? TestBuffer(L, 3) : nullptr;
  if (!target && PushFastCodec(L, s, cache, p, true)) {
    lua_pushvalue(L, 2);
    lua_call(L, 1, 1);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
  }
  WireBuffer* out;
  bool scratch = !target && !s->scratchBusy;
  if (target) {
    out = &target->bytes;
  } else if (scratch) {
    out = &s->scratch;
    out->Clear();
    s->scratchBusy = true;
  } else {
    out = &NewBuffer(L)->bytes;  // a nested encode: the stack keeps the buffer alive
  }
  Encoder e(L, s, out, cache);
  int top = lua_gettop(L);
  bool ok = e.Message(p, 2, 0);
  if (!ok) {
    if (scratch) s->scratchBusy = false;
    return false;
  }
  lua_settop(L, top);
  if (target) {
    lua_pushvalue(L, 3);
  } else {
    // The scratch buffer stays taken until its bytes are copied: making the string may run a
    // collection step, and a finalizer that encodes must not write into it meanwhile.
    lua_pushlstring(L, out->Data(), out->Size());
    if (scratch && out->Size() > (1u << 20)) out->Release();
  }
  if (scratch) s->scratchBusy = false;
  return true;
}

int Encode(lua_State* L) {
  CheckTypeName(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 3);
  PbState* s = UpState(L);
  PushCache(L, s);
  if (!DoEncode(L, s)) return lua_error(L);
  return 1;
}

// pb.decode(type, data[, table]) -> table | nil, error
int Decode(lua_State* L) {
  CheckTypeName(L, 1);
  std::string_view data = lua_isnoneornil(L, 2) ? std::string_view() : CheckData(L, 2);
  if (!lua_isnoneornil(L, 3)) luaL_checktype(L, 3, LUA_TTABLE);
  lua_settop(L, 3);
  PbState* s = UpState(L);
  PushCache(L, s);
  int cache = lua_gettop(L);
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) return luaL_error(L, "type '%s' does not exist", lua_tostring(L, 1));
  if (lua_isnil(L, 3) && lua_type(L, 2) == LUA_TSTRING && PushFastCodec(L, s, cache, p, false)) {
    lua_pushvalue(L, 2);
    lua_pushnumber(L, static_cast<lua_Number>(data.size()));
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  int top = lua_gettop(L);
  Decoder d(L, s, cache);
  WireReader r(data.data(), data.data() + data.size());
  bool ok;
  if (lua_isnil(L, 3)) {
    ok = d.NewMessage(p, r, 0, 0);
  } else {
    lua_pushvalue(L, 3);
    ok = d.Message(p, r, top + 1, 0, 0);
    if (ok) d.FillAbsent(p, top + 1);
  }
  if (!ok) {
    lua_settop(L, top);
    lua_pushnil(L);
    lua_pushfstring(L, "decode '%s' failed: %s", p->fullName.c_str(), d.Error());
    return 2;
  }
  lua_settop(L, top + 1);
  return 1;
}

bool LoadBytes(lua_State* L, PbState* s, std::string_view bytes) {
  std::string error;
  if (s->schema.Load(bytes, &error)) {
    ResetFastPaths(s);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(bytes.size()));
    return true;
  }
  lua_pushboolean(L, 0);
  lua_pushlstring(L, error.data(), error.size());
  return true;
}

// pb.load(data) -> true, size | false, message
int Load(lua_State* L) {
  std::string_view bytes = CheckData(L, 1);
  LoadBytes(L, UpState(L), bytes);
  return 2;
}

// pb.loadfile(name) -> as pb.load
int LoadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  FILE* f = std::fopen(name, "rb");
  if (!f) {
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "cannot open file '%s'", name);
    return 2;
  }
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  size_t n;
  do {
    char* p = luaL_prepbuffer(&b);
    n = std::fread(p, 1, LUAL_BUFFERSIZE, f);
    luaL_addsize(&b, n);
  } while (n == LUAL_BUFFERSIZE);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  luaL_pushresult(&b);
  if (failed) {
    lua_pushboolean(L, 0);
    lua_pushfstring(L, "cannot read file '%s'", name);
    return 2;
  }
  size_t len;
  const char* data = lua_tolstring(L, -1, &len);
  LoadBytes(L, UpState(L), std::string_view(data, len));
  return 2;
}

// pb.clear([type])
int Clear(lua_State* L) {
  PbState* s = UpState(L);
  if (lua_isnoneornil(L, 1)) {
    s->schema.Clear();
  } else {
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    s->schema.Remove(std::string_view(name, len));
  }
  ResetFastPaths(s);
  return 0;
}

void PushTypeInfo(lua_State* L, const gp::Descriptor* d, const gp::EnumDescriptor* e) {
  const std::string& full = d ? d->full_name() : e->full_name();
  const std::string& base = d ? d->name() : e->name();
  lua_pushfstring(L, ".%s", full.c_str());
  lua_pushstring(L, base.c_str());
  lua_pushstring(L, e ? "enum" : d->options().map_entry() ? "map" : "message");
}

// pb.type(name) -> name, basename, "message"|"enum"|"map"
int Type(lua_State* L) {
  size_t len;
  const char* name = luaL_checklstring(L, 1, &len);
  PbState* s = UpState(L);
  const gp::Descriptor* d = s->schema.FindDescriptor(std::string_view(name, len));
  const gp::EnumDescriptor* e = d ? nullptr : s->schema.FindEnum(std::string_view(name, len));
  if (!d && !e) return 0;
  PushTypeInfo(L, d, e);
  return 3;
}

// Iterator of pb.types(): upvalue 1 the state, upvalue 2 a table of type names, 3 the index.
int TypesNext(lua_State* L) {
  lua_Integer i = lua_tointeger(L, lua_upvalueindex(3)) + 1;
  lua_pushinteger(L, i);
  lua_replace(L, lua_upvalueindex(3));
  lua_rawgeti(L, lua_upvalueindex(2), static_cast<int>(i));
  if (lua_isnil(L, -1)) return 0;
  lua_insert(L, 1);
  lua_settop(L, 1);
  return Type(L);
}

int Types(lua_State* L) {
  PbState* s = UpState(L);
  std::vector<Schema::TypeEntry> types = s->schema.Types();
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_createtable(L, static_cast<int>(types.size()), 0);
  int i = 0;
  for (const auto& t : types) {
    lua_pushstring(L, (t.message ? t.message->full_name() : t.enumType->full_name()).c_str());
    lua_rawseti(L, -2, ++i);
  }
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, TypesNext, 3);
  return 1;
}

int PushFieldInfo(lua_State* L, const gp::FieldDescriptor* f) {
  lua_pushstring(L, f->name().c_str());
  lua_pushnumber(L, f->number());
  lua_pushstring(L, FieldTypeName(f).c_str());
  if (f->has_default_value()) {
    if (f->enum_type()) {
      lua_pushstring(L, f->default_value_enum()->name().c_str());
    } else if (f->cpp_type() == FD::CPPTYPE_STRING) {
      const std::string& v = f->default_value_string();
      lua_pushlstring(L, v.data(), v.size());
    } else {
      gp::FieldDescriptorProto proto;
      f->CopyTo(&proto);
      lua_pushstring(L, proto.default_value().c_str());
    }
  } else {
    lua_pushnil(L);
  }
  const char* label = f->is_packed()     ? "packed"
                      : f->is_repeated() ? "repeated"
                      : f->is_required() ? "required"
                                         : "optional";
  lua_pushstring(L, label);
  const gp::OneofDescriptor* oneof = f->real_containing_oneof();
  if (!oneof) return 5;
  lua_pushstring(L, oneof->name().c_str());
  lua_pushnumber(L, oneof->index() + 1);
  return 7;
}

const gp::FieldDescriptor* FindField(const gp::Descriptor* d, lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TNUMBER) {
    return d->FindFieldByNumber(static_cast<int>(lua_tointeger(L, idx)));
  }
  size_t len;
  const char* name = luaL_checklstring(L, idx, &len);
  return d->FindFieldByName(std::string(name, len));
}

// pb.field(type, name|number) -> name, number, type, default, label[, oneof name, oneof index]
int Field(lua_State* L) {
  size_t len;
  const char* name = luaL_checklstring(L, 1, &len);
  const gp::Descriptor* d = UpState(L)->schema.FindDescriptor(std::string_view(name, len));
  if (!d) return 0;
  const gp::FieldDescriptor* f = FindField(d, L, 2);
  return f ? PushFieldInfo(L, f) : 0;
}

// Iterator of pb.fields(): upvalue 1 the state, 2 the type name, 3 the index.
int FieldsNext(lua_State* L) {
  size_t len;
  const char* name = lua_tolstring(L, lua_upvalueindex(2), &len);
  const gp::Descriptor* d = UpState(L)->schema.FindDescriptor(std::string_view(name, len));
  int i = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
  if (!d || i >= d->field_count()) return 0;
  lua_pushinteger(L, i + 1);
  lua_replace(L, lua_upvalueindex(3));
  return PushFieldInfo(L, d->field(i));
}

int Fields(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, FieldsNext, 3);
  return 1;
}

// pb.enum(type, name) -> number; pb.enum(type, number) -> name
int Enum(lua_State* L) {
  size_t len;
  const char* name = luaL_checklstring(L, 1, &len);
  const gp::EnumDescriptor* e = UpState(L)->schema.FindEnum(std::string_view(name, len));
  if (!e) return 0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const gp::EnumValueDescriptor* v = e->FindValueByNumber(static_cast<int>(lua_tointeger(L, 2)));
    if (!v) return 0;
    lua_pushstring(L, v->name().c_str());
    return 1;
  }
  const char* value = luaL_checkstring(L, 2);
  const gp::EnumValueDescriptor* v = e->FindValueByName(value);
  if (!v) return 0;
  lua_pushnumber(L, v->number());
  return 1;
}

// pb.defaults(type[, table|nil]) -> table
int Defaults(lua_State* L) {
  CheckTypeName(L, 1);
  int args = lua_gettop(L);
  PbState* s = UpState(L);
  PushCache(L, s);
  int cache = lua_gettop(L);
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) return luaL_error(L, "type '%s' does not exist", lua_tostring(L, 1));
  if (args >= 2) {
    if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
    PushDefaults(L, s, cache, p);  // the previous table is returned
    lua_getfield(L, cache, "defaults");
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, p->luaSlot);
    lua_pop(L, 1);
    return 1;
  }
  PushDefaults(L, s, cache, p);
  return 1;
}

// pb.option(name)
int Option(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  PbState* s = UpState(L);
  Options& o = s->options;
  std::string_view n(name);
  bool representation = true;  // changes what pb.defaults tables hold
  if (n == "enum_as_name") {
    o.enumAsName = true;
  } else if (n == "enum_as_value") {
    o.enumAsName = false;
  } else if (n == "int64_as_number") {
    o.int64 = Int64Mode::kNumber;
  } else if (n == "int64_as_string") {
    o.int64 = Int64Mode::kString;
  } else if (n == "int64_as_hexstring") {
    o.int64 = Int64Mode::kHexString;
  } else {
    representation = false;
    if (n == "auto_default_values") {
      o.defaults = DefaultsMode::kAuto;
    } else if (n == "no_default_values") {
      o.defaults = DefaultsMode::kNone;
    } else if (n == "use_default_values") {
      o.defaults = DefaultsMode::kCopy;
    } else if (n == "use_default_metatable") {
      o.defaults = DefaultsMode::kMetatable;
    } else if (n == "encode_default_values") {
      o.encodeDefaultValues = true;
    } else if (n == "no_encode_default_values") {
      o.encodeDefaultValues = false;
    } else if (n == "decode_default_array") {
      o.decodeDefaultArray = true;
    } else if (n == "no_decode_default_array") {
      o.decodeDefaultArray = false;
    } else if (n == "decode_default_message") {
      o.decodeDefaultMessage = true;
    } else if (n == "no_decode_default_message") {
      o.decodeDefaultMessage = false;
    } else {
      return luaL_argerror(L, 1, lua_pushfstring(L, "invalid option '%s'", name));
    }
  }
  ResetFastPaths(s);
  if (representation && s->cacheRef != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, s->cacheRef);
    lua_newtable(L);
    lua_setfield(L, -2, "defaults");
    lua_pop(L, 1);
  }
  lua_pushvalue(L, 1);
  return 1;
}

}  // namespace
}  // namespace bridge::pb

extern "C" int luaopen_pb(lua_State* L) {
  using namespace bridge::pb;
  static const luaL_Reg kFunctions[] = {
      {"load", Load},     {"loadfile", LoadFile}, {"encode", Encode},     {"decode", Decode},
      {"clear", Clear},   {"types", Types},       {"type", Type},         {"fields", Fields},
      {"field", Field},   {"enum", Enum},         {"defaults", Defaults}, {"option", Option},
      {nullptr, nullptr},
  };
  EnsureBufferMeta(L);
  EnsureSliceMeta(L);
  lua_newtable(L);
  RegisterWithState(L, kFunctions);
  SetLoaded(L, "pb");
  return 1;
}
