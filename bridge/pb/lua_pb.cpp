// The "pb" module: descriptor loading, the type queries and the registration of the module
// (pb.encode and pb.decode live in bridge/pb/pb_encode.cpp and bridge/pb/pb_decode.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_codec.h"
#include "bridge/pb/pb_fast.h"
#include "bridge/pb/pb_objects.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

namespace {

// --- Lua functions ------------------------------------------------------------------------------

// Every function here gets the state as upvalue 1.

// Loads a descriptor set and pushes pb.load's results; returns how many.
int LoadBytes(lua_State* L, PbState* s, std::string_view bytes) {
  size_t offset = 0;
  engine::Status loaded = s->schema.Load(bytes, &offset);
  if (loaded.ok()) {
    ResetFastPaths(s);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(bytes.size()));
    return 2;
  }
  lua_pushboolean(L, 0);
  lua_pushnumber(L, static_cast<lua_Number>(offset));
  lua_pushlstring(L, loaded.message().data(), loaded.message().size());
  return 3;
}

// pb.load(data) -> true, size | false, offset read so far, message
int Load(lua_State* L) {
  std::string_view bytes = CheckData(L, 1);
  return LoadBytes(L, UpState(L), bytes);
}

// pb.loadfile(name) -> as pb.load; a file that cannot be opened or read: false, 0, message
int LoadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  FILE* f = std::fopen(name, "rb");
  if (!f) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, 0);
    lua_pushfstring(L, "cannot open file '%s'", name);
    return 3;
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
    lua_pushinteger(L, 0);
    lua_pushfstring(L, "cannot read file '%s'", name);
    return 3;
  }
  size_t len;
  const char* data = lua_tolstring(L, -1, &len);
  return LoadBytes(L, UpState(L), std::string_view(data, len));
}

// Pushes the hook table of a state (0: decode, 1: encode), creating it on first use.
void PushHooks(lua_State* L, PbState* s, int which) {
  if (s->hooksRef[which] == LUA_NOREF) {
    lua_newtable(L);
    s->hooksRef[which] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, s->hooksRef[which]);
}

// pb.clear([type[, field]])
int Clear(lua_State* L) {
  PbState* s = UpState(L);
  if (!lua_isnoneornil(L, 1) && !lua_isnoneornil(L, 2)) {
    size_t tlen, flen;
    const char* type = luaL_checklstring(L, 1, &tlen);
    const char* field = luaL_checklstring(L, 2, &flen);
    s->schema.RemoveField(std::string_view(type, tlen), std::string_view(field, flen));
    ResetFastPaths(s);
    return 0;
  }
  if (lua_isnoneornil(L, 1)) {
    s->schema.Clear();
    for (int& ref : s->hooksRef) {
      luaL_unref(L, LUA_REGISTRYINDEX, ref);
      ref = LUA_NOREF;
    }
  } else {
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    std::string_view n(name, len);
    const gp::Descriptor* d = s->schema.FindDescriptor(n);
    const gp::EnumDescriptor* e = d ? nullptr : s->schema.FindEnum(n);
    if (d || e) {
      std::string key = "." + (d ? d->full_name() : e->full_name());
      for (int which = 0; which < 2; ++which) {
        PushHooks(L, s, which);
        lua_pushnil(L);
        lua_setfield(L, -2, key.c_str());
        lua_pop(L, 1);
      }
    }
    s->schema.Remove(n);
  }
  ResetFastPaths(s);
  return 0;
}

// pb.hook(type[, function|nil]) / pb.encode_hook(...) -> the hook before the call; the type is a
// message or an enumeration (whose hooks see each of its values).
int HookOf(lua_State* L, int which) {
  size_t len;
  const char* name = luaL_checklstring(L, 1, &len);
  PbState* s = UpState(L);
  const gp::Descriptor* d = s->schema.FindDescriptor(std::string_view(name, len));
  const gp::EnumDescriptor* e = d ? nullptr : s->schema.FindEnum(std::string_view(name, len));
  if (!d && !e) return luaL_error(L, "type not found: '%s'", name);
  bool set = lua_gettop(L) >= 2;
  if (set && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  std::string key = "." + (d ? d->full_name() : e->full_name());
  PushHooks(L, s, which);
  lua_getfield(L, -1, key.c_str());
  if (set) {
    lua_pushvalue(L, 2);
    lua_setfield(L, -3, key.c_str());
  }
  return 1;
}
int Hook(lua_State* L) { return HookOf(L, 0); }
int EncodeHook(lua_State* L) { return HookOf(L, 1); }

// pb.tohex(data[, i[, j]]) -> "0A 01 ..."
int ToHex(lua_State* L) {
  std::string_view data = CheckData(L, 1);
  lua_Integer len = static_cast<lua_Integer>(data.size());
  lua_Integer i = luaL_optinteger(L, 2, 1);
  lua_Integer j = luaL_optinteger(L, 3, -1);
  if (i < 0) i += len + 1;
  if (i < 1) i = 1;
  if (j < 0) j += len + 1;
  if (j > len) j = len;
  if (i > j) {
    lua_pushliteral(L, "");
    return 1;
  }
  PushHex(L, data.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1)));
  return 1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// pb.fromhex(text) -> bytes; characters other than hexadecimal digits are skipped.
int FromHex(lua_State* L) {
  size_t len;
  const char* text = luaL_checklstring(L, 1, &len);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int high = -1;
  for (size_t i = 0; i < len; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      luaL_addchar(&b, static_cast<char>(high << 4 | d));
      high = -1;
    }
  }
  luaL_pushresult(&b);
  return 1;
}

// pb.pack(type, [buffer,] v1, v2, ...) -> string | buffer: a message of that type whose fields,
// in field number order, take the values given (nil: absent), written as pb.encode writes them;
// appended to the buffer when one is given. pb.pack(fmt, ...) -> string: for a first argument
// that names no message type, the values packed by format as b:pack packs them.
int Pack(lua_State* L) {
  luaL_checkstring(L, 1);
  PbState* s = UpState(L);
  int top = lua_gettop(L);
  // A hook or a finalizer may switch states, or load or clear types: this state stays alive,
  // and the types the call began with, until it ends.
  PushCurrentState(L);
  StateInUse inUse(s);
  PushCache(L, s);
  int cache = lua_gettop(L);
  const uint64_t keysEpoch = s->keys.epoch;
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) {
    lua_settop(L, top);
    LuaBuffer* b = NewBuffer(L);  // on the stack, so an error frees it
    lua_insert(L, 1);
    PackValues(L, b->bytes, 2);
    lua_pushlstring(L, b->bytes.Data(), b->bytes.Size());
    return 1;
  }
  LuaBuffer* target = top >= 2 ? TestBuffer(L, 2) : nullptr;
  int first = target ? 3 : 2;
  WireBuffer* out = target ? &target->bytes : &NewBuffer(L)->bytes;
  int result = target ? 2 : lua_gettop(L);
  for (size_t i = 0; i < p->fields.size() && first + static_cast<int>(i) <= top; ++i) {
    int arg = first + static_cast<int>(i);
    if (lua_isnil(L, arg)) continue;
    int base = lua_gettop(L);
    const std::string& name = p->fields[i].field->name();
    lua_createtable(L, 0, 1);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, arg);
    lua_rawset(L, -3);
    if (!EncodeFields(L, s, cache, keysEpoch, p, lua_gettop(L), out))
      return luaL_argerror(L, arg, lua_tostring(L, -1));
    lua_settop(L, base);
  }
  if (target) {
    lua_pushvalue(L, result);
  } else {
    lua_pushlstring(L, out->Data(), out->Size());
  }
  return 1;
}

// pb.unpack(type, data) -> the values of the message's fields in field number order, as
// pb.decode would put them in its table. pb.unpack(data, fmt, ...) -> values: for a first
// argument that names no message type, the data read by format as s:unpack reads it.
int Unpack(lua_State* L) {
  PbState* s = UpState(L);
  int top = lua_gettop(L);
  if (lua_type(L, 1) == LUA_TSTRING) {
    PushCurrentState(L);  // as in Pack
    StateInUse inUse(s);
    PushCache(L, s);
    int cache = lua_gettop(L);
    const MessagePlan* p = LookupPlan(L, s, cache, 1);
    if (p) {
      std::string_view data = lua_isnoneornil(L, 2) ? std::string_view() : CheckData(L, 2);
      const char* error = nullptr;
      if (!DecodeFields(L, s, cache, p, data, &error))
        return luaL_error(L, "%s", error ? error : "decode failed");
      int t = lua_gettop(L);
      int n = static_cast<int>(p->fields.size());
      if (!lua_checkstack(L, n + 2)) return luaL_error(L, "too many results to unpack");
      for (const FieldPlan& f : p->fields) {
        const std::string& name = f.field->name();
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, t);  // through a defaults metatable too
      }
      return n;
    }
    lua_settop(L, top);
  }
  std::string_view data = CheckData(L, 1);  // the argument keeps the bytes alive
  LuaSlice slice;
  ResetSlice(&slice, data.data(), data.size());
  return UnpackValues(L, &slice, s->options, 2);
}

// pb.typefmt(letter) -> the name of the field type that letter reads and writes ("v" is "enum",
// "t" "string", "s" "bytes", "S" "message", "g" "group"); pb.typefmt(type name) -> its letter,
// and for the wire types "varint", "64bit", "bytes", "32bit" theirs ("gstart"/"gend": "!"). The
// name of a loaded message type gives "message" and of a loaded enumeration "v"; anything else
// gives "!".
int TypeFmt(lua_State* L) {
  static const struct {
    const char* name;
    char fmt;
  } kTypes[] = {
      {"double", 'F'},   {"float", 'f'},   {"int64", 'I'},  {"uint64", 'U'}, {"int32", 'i'},
      {"fixed64", 'X'},  {"fixed32", 'x'}, {"bool", 'b'},   {"string", 't'}, {"group", 'g'},
      {"message", 'S'},  {"bytes", 's'},   {"uint32", 'u'}, {"enum", 'v'},   {"sfixed32", 'y'},
      {"sfixed64", 'Y'}, {"sint32", 'j'},  {"sint64", 'J'}, {"varint", 'v'}, {"64bit", 'q'},
      {"gstart", '!'},   {"gend", '!'},    {"32bit", 'd'},
  };
  size_t len;
  const char* name = luaL_checklstring(L, 1, &len);
  if (len == 1) {
    for (const auto& t : kTypes) {
      if (t.fmt == name[0]) {
        lua_pushstring(L, t.name);
        return 1;
      }
    }
  } else {
    for (const auto& t : kTypes) {
      if (std::strcmp(name, t.name) == 0) {
        lua_pushlstring(L, &t.fmt, 1);
        return 1;
      }
    }
    PbState* s = UpState(L);
    if (s->schema.FindDescriptor(std::string_view(name, len))) {
      lua_pushliteral(L, "message");
      return 1;
    }
    if (s->schema.FindEnum(std::string_view(name, len))) {
      lua_pushliteral(L, "v");
      return 1;
    }
  }
  lua_pushliteral(L, "!");
  return 1;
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
  // Pushing the names allocates: a finalizer run meanwhile may load or clear types.
  StateInUse inUse(s);
  const gp::Descriptor* d = s->schema.FindDescriptor(std::string_view(name, len));
  const gp::EnumDescriptor* e = d ? nullptr : s->schema.FindEnum(std::string_view(name, len));
  if (!d && !e) return 0;
  PushTypeInfo(L, d, e);
  return 3;
}

// Iterator of pb.types(): upvalue 1 the state, upvalue 2 a table of the type names in order, 3
// a table from each name with its dot to its index. Called with the name before (the control
// value of a for loop), it gives the type after it: the first for nil, none after an unknown name.
int TypesNext(lua_State* L) {
  lua_Integer i = 1;
  if (!lua_isnoneornil(L, 2)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(3));
    if (lua_isnil(L, -1)) return 0;
    i = lua_tointeger(L, -1) + 1;
    lua_pop(L, 1);
  }
  lua_rawgeti(L, lua_upvalueindex(2), static_cast<int>(i));
  if (lua_isnil(L, -1)) return 0;
  lua_insert(L, 1);
  lua_settop(L, 1);
  return Type(L);
}

int Types(lua_State* L) {
  PbState* s = UpState(L);
  StateInUse inUse(s);  // as in Type
  std::vector<Schema::TypeEntry> types = s->schema.Types();
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_createtable(L, static_cast<int>(types.size()), 0);
  lua_createtable(L, 0, static_cast<int>(types.size()));
  int i = 0;
  for (const auto& t : types) {
    const std::string& name = t.message ? t.message->full_name() : t.enumType->full_name();
    lua_pushstring(L, name.c_str());
    lua_rawseti(L, -3, ++i);
    lua_pushfstring(L, ".%s", name.c_str());
    lua_pushinteger(L, i);
    lua_rawset(L, -3);
  }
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

const gp::FieldDescriptor* FindField(const Schema& schema, const gp::Descriptor* d, lua_State* L,
                                     int idx) {
  bool byNumber = lua_type(L, idx) == LUA_TNUMBER;
  int number = byNumber ? static_cast<int>(lua_tointeger(L, idx)) : 0;
  size_t len = 0;
  const char* name = byNumber ? nullptr : luaL_checklstring(L, idx, &len);
  for (const gp::FieldDescriptor* f : schema.FieldsOf(d)) {
    if (byNumber ? f->number() == number : f->name() == std::string_view(name, len)) return f;
  }
  return nullptr;
}

int PushEnumValue(lua_State* L, const gp::EnumValueDescriptor* v) {
  if (!v) return 0;
  lua_pushstring(L, v->name().c_str());
  lua_pushnumber(L, v->number());
  return 2;
}

// pb.field(type, name|number) -> name, number, type, default, label[, oneof name, oneof index];
// for an enum type: the value's name and number
int Field(lua_State* L) {
  size_t len;
  const char* name = luaL_checklstring(L, 1, &len);
  PbState* s = UpState(L);
  StateInUse inUse(s);  // as in Type
  const gp::Descriptor* d = s->schema.FindDescriptor(std::string_view(name, len));
  if (!d) {
    const gp::EnumDescriptor* e = s->schema.FindEnum(std::string_view(name, len));
    if (!e) return 0;
    if (lua_type(L, 2) == LUA_TNUMBER)
      return PushEnumValue(L, e->FindValueByNumber(static_cast<int>(lua_tointeger(L, 2))));
    return PushEnumValue(L, e->FindValueByName(luaL_checkstring(L, 2)));
  }
  const gp::FieldDescriptor* f = FindField(s->schema, d, L, 2);
  return f ? PushFieldInfo(L, f) : 0;
}

// Iterator of pb.fields(): upvalue 1 the state, 2 the type name, 3 the index. Over an enum type
// it gives each value's name and number.
int FieldsNext(lua_State* L) {
  size_t len;
  const char* name = lua_tolstring(L, lua_upvalueindex(2), &len);
  PbState* s = UpState(L);
  StateInUse inUse(s);  // as in Type
  const gp::Descriptor* d = s->schema.FindDescriptor(std::string_view(name, len));
  int i = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
  if (!d) {
    const gp::EnumDescriptor* e = s->schema.FindEnum(std::string_view(name, len));
    if (!e || i >= e->value_count()) return 0;
    lua_pushinteger(L, i + 1);
    lua_replace(L, lua_upvalueindex(3));
    return PushEnumValue(L, e->value(i));
  }
  std::vector<const gp::FieldDescriptor*> fields = s->schema.FieldsOf(d);
  if (i >= static_cast<int>(fields.size())) return 0;
  lua_pushinteger(L, i + 1);
  lua_replace(L, lua_upvalueindex(3));
  return PushFieldInfo(L, fields[static_cast<size_t>(i)]);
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
  PbState* s = UpState(L);
  StateInUse inUse(s);  // as in Type
  const gp::EnumDescriptor* e = s->schema.FindEnum(std::string_view(name, len));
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

// pb.defaults(type[, table|nil|"clear"]) -> table; nil or "clear" drops the table, so the next
// call builds it again under the current switches.
int Defaults(lua_State* L) {
  CheckTypeName(L, 1);
  int args = lua_gettop(L);
  PbState* s = UpState(L);
  StateInUse inUse(s);  // a finalizer run by an allocation may clear types
  PushCache(L, s);
  int cache = lua_gettop(L);
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) return luaL_error(L, "type not found: '%s'", lua_tostring(L, 1));
  if (args >= 2) {
    bool clear = lua_isnil(L, 2) ||
                 (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "clear") == 0);
    if (!clear) luaL_checktype(L, 2, LUA_TTABLE);
    PushDefaults(L, s, cache, p);  // the previous table is returned
    lua_getfield(L, cache, "defaults");
    if (clear) {
      lua_pushnil(L);
    } else {
      lua_pushvalue(L, 2);
    }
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
    } else if (n == "enable_hooks") {
      o.decodeHooks = true;
    } else if (n == "disable_hooks") {
      o.decodeHooks = false;
    } else if (n == "enable_enchooks") {
      o.encodeHooks = true;
    } else if (n == "disable_enchooks") {
      o.encodeHooks = false;
    } else if (n == "encode_order") {
      o.encodeOrder = true;
    } else if (n == "no_encode_order") {
      o.encodeOrder = false;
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

// state:setdefault(): makes this state the current one, the one the module's functions use, and
// returns the one current so far (pb.state(state)).
int SetDefault(lua_State* L) {
  luaL_checkudata(L, 1, kStateMeta);
  lua_settop(L, 1);
  return SwitchState(L);
}

}  // namespace
}  // namespace bridge::pb

extern "C" int luaopen_pb(lua_State* L) {
  using namespace bridge::pb;
  static const luaL_Reg kFunctions[] = {
      {"load", Load},         {"loadfile", LoadFile},
      {"encode", Encode},     {"decode", Decode},
      {"clear", Clear},       {"types", Types},
      {"type", Type},         {"fields", Fields},
      {"field", Field},       {"enum", Enum},
      {"defaults", Defaults}, {"option", Option},
      {"hook", Hook},         {"encode_hook", EncodeHook},
      {"state", SwitchState}, {"tohex", ToHex},
      {"fromhex", FromHex},   {"pack", Pack},
      {"unpack", Unpack},     {"typefmt", TypeFmt},
      {nullptr, nullptr},
  };
  EnsureBufferMeta(L);
  EnsureSliceMeta(L);
  lua_newtable(L);
  RegisterWithState(L, kFunctions);
  // A "pb.State" object answers its own methods and the module's functions by name
  // (state:setdefault(), state.load, state.encode, ...).
  luaL_getmetatable(L, kStateMeta);
  if (lua_istable(L, -1)) {
    static const luaL_Reg kMethods[] = {{"setdefault", SetDefault}, {nullptr, nullptr}};
    lua_newtable(L);  // the methods, then the module table through their metatable
    RegisterWithState(L, kMethods);
    lua_newtable(L);
    lua_pushvalue(L, -4);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
  SetLoaded(L, "pb");
  return 1;
}
