// The "pb.slice" module: pb.Slice objects that read wire values (s:unpack) through a stack of
// nested views.
#include <new>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_objects.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace {

LuaSlice* CheckSlice(lua_State* L, int idx) {
  return static_cast<LuaSlice*>(luaL_checkudata(L, idx, kSliceMeta));
}

// Maps a 1-based inclusive [i, j] relative to [base, base + n) (string.sub rules) to absolute
// [from, to).
void ViewRange(lua_State* L, int idx, size_t base, size_t n, lua_Integer defI, size_t* from,
               size_t* to) {
  // Worked example with n = 5: i = -2 and j = -1 become 4 and 5, so the range is [base + 3, base +
  // 5). i = 9 gives an empty range at base + 5, and i = 3 with j = 2 an empty one at base + 2.
  // Raising i to 1 and lowering j to n keeps the result inside [base, base + n].
  lua_Integer i = luaL_optinteger(L, idx, defI);
  lua_Integer j = luaL_optinteger(L, idx + 1, -1);
  auto len = static_cast<lua_Integer>(n);
  if (i < 0) i += len + 1;
  if (i < 1) i = 1;
  if (j < 0) j += len + 1;
  if (j > len) j = len;
  if (i > j) {
    *from = *to = base + static_cast<size_t>(i > len ? len : i - 1);
    return;
  }
  *from = base + static_cast<size_t>(i - 1);
  *to = base + static_cast<size_t>(j);
}

// Points the slice at the data argument at `idx` (with optional range at idx + 1, idx + 2); the
// slice at `self` keeps the string alive through its environment.
void SetData(lua_State* L, int self, LuaSlice* s, int idx) {
  std::string_view data;
  if (lua_isnoneornil(L, idx)) {
    lua_pushliteral(L, "");
  } else if (lua_type(L, idx) == LUA_TSTRING) {
    lua_pushvalue(L, idx);
  } else {
    // Bytes that are not already a Lua string are copied into one, so the slice does not depend on
    // their source; a string argument is shared as it is.
    data = CheckData(L, idx);
    lua_pushlstring(L, data.data(), data.size());
  }
  size_t len;
  const char* p = lua_tolstring(L, -1, &len);
  // The string goes into slot 1 of a new table that replaces the userdata's previous environment.
  // These four calls also bring the stack back to its height on entry, so idx + 1 and idx + 2
  // below still mean the caller's arguments even when idx was past the top.
  lua_createtable(L, 1, 0);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, self);
  s->data = p;
  s->size = len;
  s->level = 0;
  size_t from, to;
  // View offsets are absolute positions in s->data: slice.new('\8\1\16\2', 3) gives a cursor and
  // start of 2 and an end of 4.
  ViewRange(L, idx + 1, 0, len, 1, &from, &to);
  s->views[0] = {from, from, to};
}

int SliceNew(lua_State* L) {
  int first = lua_istable(L, 1) ? 2 : 1;  // slice:new(...) through the module table
  void* mem = lua_newuserdata(L, sizeof(LuaSlice));
  auto* s = new (mem) LuaSlice();
  EnsureSliceMeta(L);
  luaL_getmetatable(L, kSliceMeta);
  lua_setmetatable(L, -2);
  lua_insert(L, 1);  // the arguments move up by one
  SetData(L, 1, s, first + 1);
  lua_settop(L, 1);
  return 1;
}

int SliceReset(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  SetData(L, 1, s, 2);
  lua_settop(L, 1);
  return 1;
}

// Passes an index past the top, which SetData takes as no data, so the slice ends up on an empty
// string and drops its reference to the old one without waiting for collection.
int SliceDelete(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  SetData(L, 1, s, lua_gettop(L) + 1);
  return 0;
}

int SliceToString(lua_State* L) {
  lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
  return 1;
}

// The # operator counts what is left after the cursor, not the whole view.
int SliceLen(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  const LuaSlice::View& v = s->Current();
  lua_pushnumber(L, static_cast<lua_Number>(v.end - v.pos));
  return 1;
}

int SliceResult(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  const LuaSlice::View& v = s->Current();
  size_t from, to;
  // Ranges count from the view's start, but the default start is the cursor: with 2 of 5 bytes
  // read, i defaults to 3 and the last three bytes come back. A cursor at the end gives an empty
  // string.
  ViewRange(L, 2, v.start, v.end - v.start, static_cast<lua_Integer>(v.pos - v.start + 1), &from,
            &to);
  lua_pushlstring(L, s->data + from, to - from);
  return 1;
}

int SliceLevel(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  if (lua_isnoneornil(L, 2)) {
    lua_pushnumber(L, s->level + 1);
    return 1;
  }
  lua_Integer n = luaL_checkinteger(L, 2);
  // -1 names the current view: at s->level = 2, n becomes -1 + 4 = 3, which is views[2]. The
  // numbers returned are 1-based positions in the whole data, not relative to the view.
  if (n < 0) n += s->level + 2;
  if (n < 1 || n > s->level + 1) return 0;
  const LuaSlice::View& v = s->views[n - 1];
  lua_pushnumber(L, static_cast<lua_Number>(v.pos + 1));
  lua_pushnumber(L, static_cast<lua_Number>(v.start + 1));
  lua_pushnumber(L, static_cast<lua_Number>(v.end));
  return 3;
}

int SliceEnter(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  if (s->level + 1 >= kMaxDepth) return luaL_error(L, "slice views nest too deep");
  LuaSlice::View& v = s->Current();
  LuaSlice::View next;
  if (lua_isnoneornil(L, 2)) {
    WireReader r(s->data + v.pos, s->data + v.end);
    std::string_view bytes;
    if (!r.ReadBytes(&bytes)) {
      return luaL_error(L, "bytes wireformat expected at offset %d",
                        static_cast<int>(v.pos - v.start + 1));
    }
    size_t from = static_cast<size_t>(bytes.data() - s->data);
    next = {from, from, from + bytes.size()};
    // The parent moves past the field now, so it stands at the next one after leave. With data
    // '\3abcX' and the cursor at 0, the new view is [1, 4) and the parent's cursor becomes 4. The
    // range form below leaves the parent's cursor alone.
    v.pos = next.end;
  } else {
    size_t from, to;
    ViewRange(L, 2, v.start, v.end - v.start, 1, &from, &to);
    next = {from, from, to};
  }
  s->views[++s->level] = next;
  lua_settop(L, 1);
  return 1;
}

int SliceLeave(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  lua_Integer n = luaL_optinteger(L, 2, 1);
  if (n < 0) n = 0;
  if (n > s->level + 1) {
    return luaL_error(L, "level (%d) exceed max level %d", static_cast<int>(n), s->level + 1);
  }
  // The outermost view cannot be left: at s->level = 2, n = 2 and n = 3 both land on level 0,
  // while n = 4 has raised the error above.
  s->level = n > s->level ? 0 : s->level - static_cast<int>(n);
  lua_settop(L, 1);
  lua_pushnumber(L, s->level + 1);
  return 2;
}

int SliceToHex(lua_State* L) {
  LuaSlice* s = CheckSlice(L, 1);
  const LuaSlice::View& v = s->Current();
  size_t from, to;
  ViewRange(L, 2, v.start, v.end - v.start, static_cast<lua_Integer>(v.pos - v.start + 1), &from,
            &to);
  PushHex(L, std::string_view(s->data + from, to - from));
  return 1;
}

// s:unpack(fmt, ...) -> values; slice.unpack(data, fmt, ...) reads a string, buffer or slice
// view from its start (a slice argument keeps its cursor).
int SliceUnpack(lua_State* L) {
  // A slice is read through its own current view, so its cursor moves and the next call goes on
  // from there; other data gets a temporary view that ends with the call.
  if (LuaSlice* s = TestSlice(L, 1)) return UnpackValues(L, s, UpState(L)->options, 2);
  std::string_view data = CheckData(L, 1);  // the argument keeps the bytes alive
  LuaSlice view;
  ResetSlice(&view, data.data(), data.size());
  return UnpackValues(L, &view, UpState(L)->options, 2);
}

// What a failed read of a format letter was reading, as error texts name it.
const char* ValueKind(char c) {
  switch (c) {
    case 'd':
    case 'x':
    case 'y':
    case 'f':
      return "fixed32";
    case 'q':
    case 'X':
    case 'Y':
    case 'F':
      return "fixed64";
    case 's':
    case 't':
      return "bytes";
    default:
      return "varint";
  }
}

}  // namespace

// A fresh reader starts at v.pos for each letter, and a read advances v.pos only once it has
// succeeded, so an error reports the offset where the bad value starts. '*', '+' and 'c' take
// their numbers from the arguments after the format, in order. With data '\8\1', the format 'vvv'
// returns 8, 1, nil: a read that starts at the end of the view yields one nil and stops, while a
// value cut short raises an error.
int UnpackValues(lua_State* L, LuaSlice* s, Options o, int fmtIdx) {
  size_t flen;
  const char* fmt = luaL_checklstring(L, fmtIdx, &flen);
  LuaSlice::View& v = s->Current();
  int arg = fmtIdx + 1;
  int pushed = 0;
  int base = lua_gettop(L);
  for (size_t k = 0; k < flen; ++k) {
    char c = fmt[k];
    if (c == ' ') continue;
    if (!lua_checkstack(L, 2)) return luaL_error(L, "too many results to unpack");
    WireReader r(s->data + v.pos, s->data + v.end);
    uint64_t u = 0;
    uint32_t w = 0;
    bool ok = true;
    switch (c) {
      case '@':
        lua_pushnumber(L, static_cast<lua_Number>(v.pos - v.start + 1));
        ++pushed;
        continue;
      case '*':
      case '+': {
        lua_Integer n = luaL_checkinteger(L, arg++);
        // '*' is an absolute 1-based position, '+' a signed step from the cursor. Both are
        // clamped: in a 4-byte view, '*' with 0 goes to the start and '+' with 9 to the end.
        lua_Integer at = c == '*' ? n - 1 : static_cast<lua_Integer>(v.pos - v.start) + n;
        auto len = static_cast<lua_Integer>(v.end - v.start);
        if (at < 0) at = 0;
        if (at > len) at = len;
        v.pos = v.start + static_cast<size_t>(at);
        continue;
      }
      case 'v':
      case 'I':
        if ((ok = r.ReadVarint(&u))) PushInt64(L, o, static_cast<int64_t>(u));
        break;
      case 'U':
        if ((ok = r.ReadVarint(&u))) PushUInt64(L, o, u);
        break;
      case 'i':
        // A negative int32 travels sign-extended to 64 bits, so keeping the low 32 bits gives it
        // back: 2^64 - 1 becomes -1.
        if ((ok = r.ReadVarint(&u))) lua_pushnumber(L, static_cast<int32_t>(u));
        break;
      case 'u':
        if ((ok = r.ReadVarint(&u))) lua_pushnumber(L, static_cast<uint32_t>(u));
        break;
      case 'j':
        if ((ok = r.ReadVarint(&u))) lua_pushnumber(L, UnZigZag32(static_cast<uint32_t>(u)));
        break;
      case 'J':
        if ((ok = r.ReadVarint(&u))) PushInt64(L, o, UnZigZag64(u));
        break;
      case 'b':
        if ((ok = r.ReadVarint(&u))) lua_pushboolean(L, u != 0);
        break;
      case 'd':
      case 'x':
        if ((ok = r.ReadFixed32(&w))) lua_pushnumber(L, w);
        break;
      case 'y':
        if ((ok = r.ReadFixed32(&w))) lua_pushnumber(L, static_cast<int32_t>(w));
        break;
      case 'f':
        if ((ok = r.ReadFixed32(&w))) lua_pushnumber(L, BitsFloat(w));
        break;
      case 'q':
      case 'Y':
        if ((ok = r.ReadFixed64(&u))) PushInt64(L, o, static_cast<int64_t>(u));
        break;
      case 'X':
        if ((ok = r.ReadFixed64(&u))) PushUInt64(L, o, u);
        break;
      case 'F':
        if ((ok = r.ReadFixed64(&u))) lua_pushnumber(L, BitsDouble(u));
        break;
      case 's':
      case 't': {
        std::string_view bytes;
        if ((ok = r.ReadBytes(&bytes))) lua_pushlstring(L, bytes.data(), bytes.size());
        break;
      }
      case 'c': {
        lua_Integer n = luaL_checkinteger(L, arg++);
        // The sign test must come first, since the cast would turn a negative n into a huge count.
        ok = n >= 0 && static_cast<uint64_t>(n) <= r.Remaining();
        if (ok) {
          lua_pushlstring(L, r.Pos(), static_cast<size_t>(n));
          r.Skip(static_cast<size_t>(n));
        }
        break;
      }
      default:
        lua_settop(L, base);
        return luaL_error(L, "invalid formater: '%c'", c);
    }
    if (!ok) {
      if (v.pos == v.end && c != 'c') {  // nothing left to read: the value is absent
        lua_pushnil(L);
        return pushed + 1;
      }
      lua_settop(L, base);
      int at = static_cast<int>(v.pos - v.start + 1);
      if (c == 'c') return luaL_error(L, "invalid sub string at offset %d", at);
      return luaL_error(L, "invalid %s value at offset %d", ValueKind(c), at);
    }
    v.pos = static_cast<size_t>(r.Pos() - s->data);
    ++pushed;
  }
  return pushed;
}

namespace {

const luaL_Reg kSliceFunctions[] = {
    {"new", SliceNew},     {"delete", SliceDelete}, {"reset", SliceReset}, {"result", SliceResult},
    {"level", SliceLevel}, {"enter", SliceEnter},   {"leave", SliceLeave}, {"unpack", SliceUnpack},
    {"tohex", SliceToHex}, {nullptr, nullptr},
};

}  // namespace

// Builds the metatable on the first call in a state and changes nothing later; luaL_newmetatable
// pushes the table in both cases, hence the pop outside the branch. Its __index table is also what
// luaopen_pb_slice hands out as the module, so slice.new and s:unpack come from one list.
void EnsureSliceMeta(lua_State* L) {
  if (luaL_newmetatable(L, kSliceMeta)) {
    lua_pushcfunction(L, SliceToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, SliceLen);
    lua_setfield(L, -2, "__len");
    lua_newtable(L);
    RegisterWithState(L, kSliceFunctions);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
}

// Answers null where CheckSlice would raise an error. The early return leaves the stack as it was,
// because lua_getmetatable pushes nothing when it fails.
LuaSlice* TestSlice(lua_State* L, int idx) {
  auto* p = static_cast<LuaSlice*>(lua_touserdata(L, idx));
  if (!p || !lua_getmetatable(L, idx)) return nullptr;
  luaL_getmetatable(L, kSliceMeta);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same ? p : nullptr;
}

}  // namespace bridge::pb

extern "C" int luaopen_pb_slice(lua_State* L) {
  using namespace bridge::pb;
  EnsureSliceMeta(L);
  luaL_getmetatable(L, kSliceMeta);
  lua_getfield(L, -1, "__index");
  lua_remove(L, -2);
  SetModuleCall(L, SliceNew);
  SetLoaded(L, "pb.slice");
  return 1;
}
