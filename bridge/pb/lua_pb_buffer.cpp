// The "pb.buffer" module: pb.Buffer objects that write wire values (b:pack) and the shared
// buffer/slice plumbing of the pb modules.
#include <cstdio>
#include <new>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_objects.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace {

// 1-based inclusive range [i, j] of a string of length n (string.sub rules), as [from, to).
void Range(lua_State* L, int i_idx, size_t n, size_t* from, size_t* to) {
  lua_Integer i = luaL_optinteger(L, i_idx, 1);
  lua_Integer j = luaL_optinteger(L, i_idx + 1, -1);
  auto len = static_cast<lua_Integer>(n);
  if (i < 0) i = i + len + 1 < 1 ? 1 : i + len + 1;
  if (i < 1) i = 1;
  if (j < 0) j += len + 1;
  if (j > len) j = len;
  if (i > j) {
    *from = *to = 0;
    return;
  }
  *from = static_cast<size_t>(i - 1);
  *to = static_cast<size_t>(j);
}

LuaBuffer* CheckBuffer(lua_State* L, int idx) {
  return static_cast<LuaBuffer*>(luaL_checkudata(L, idx, kBufferMeta));
}

void AppendArgs(lua_State* L, LuaBuffer* b, int first, int last) {
  for (int i = first; i <= last; ++i) {
    size_t len;
    const char* s = luaL_checklstring(L, i, &len);
    b->bytes.AddBytes(s, len);
  }
}

int BufferGc(lua_State* L) {
  auto* b = static_cast<LuaBuffer*>(luaL_checkudata(L, 1, kBufferMeta));
  b->~LuaBuffer();
  return 0;
}

int BufferNew(lua_State* L) {
  int top = lua_gettop(L);
  // buffer.new may be called as buffer:new(...) through the module table.
  int first = top >= 1 && lua_istable(L, 1) ? 2 : 1;
  LuaBuffer* b = NewBuffer(L);
  AppendArgs(L, b, first, top);
  return 1;
}

int BufferDelete(lua_State* L) {
  CheckBuffer(L, 1)->bytes.Release();
  return 0;
}

int BufferToString(lua_State* L) {
  lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
  return 1;
}

int BufferLen(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(CheckBuffer(L, 1)->bytes.Size()));
  return 1;
}

int BufferReset(lua_State* L) {
  LuaBuffer* b = CheckBuffer(L, 1);
  b->bytes.Clear();
  AppendArgs(L, b, 2, lua_gettop(L));
  lua_settop(L, 1);
  return 1;
}

int BufferResult(lua_State* L) {
  LuaBuffer* b = CheckBuffer(L, 1);
  size_t from, to;
  Range(L, 2, b->bytes.Size(), &from, &to);
  lua_pushlstring(L, b->bytes.Data() + from, to - from);
  return 1;
}

// b:tohex([i[, j]]), and buffer.tohex(data[, i[, j]]) over any data argument.
int BufferToHex(lua_State* L) {
  std::string_view data = CheckData(L, 1);
  size_t from, to;
  Range(L, 2, data.size(), &from, &to);
  PushHex(L, data.substr(from, to - from));
  return 1;
}

// The type a format letter packs, as error texts name it.
const char* LetterType(char c) {
  switch (c) {
    case 'i':
      return "int32";
    case 'u':
      return "uint32";
    case 'j':
      return "sint32";
    case 'x':
      return "fixed32";
    case 'y':
      return "sfixed32";
    case 'd':
      return "32bit";
    case 'I':
      return "int64";
    case 'U':
      return "uint64";
    case 'J':
      return "sint64";
    case 'X':
      return "fixed64";
    case 'Y':
      return "sfixed64";
    case 'q':
      return "64bit";
    case 'f':
      return "float";
    case 'F':
      return "double";
    default:
      return "varint";
  }
}

// The integer argument of a format letter: a number with an integer value, or a text holding
// one ('#'-prefixed 64-bit forms for every letter; any integer text for the 64-bit letters).
uint64_t CheckBits(lua_State* L, int idx, char letter) {
  bool wide = letter == 'v' || letter == 'I' || letter == 'U' || letter == 'J' || letter == 'X' ||
              letter == 'Y' || letter == 'q';
  int t = lua_type(L, idx);
  uint64_t v;
  if (t == LUA_TNUMBER || (t == LUA_TSTRING && lua_isnumber(L, idx))) {
    if (!ToInt64Bits(L, idx, &v)) luaL_error(L, "number has no integer representation");
    return v;
  }
  if (t == LUA_TSTRING) {
    const char* text = lua_tostring(L, idx);
    if (wide || text[0] == '#') {
      if (!ToInt64Bits(L, idx, &v)) luaL_error(L, "integer format error: '%s'", text);
      return v;
    }
  }
  luaL_error(L, "number/'#number' expected for type '%s', got %s", LetterType(letter),
             luaL_typename(L, idx));
  return 0;
}

double CheckFloat(lua_State* L, int idx, char letter) {
  if (!lua_isnumber(L, idx)) {
    luaL_error(L, "number expected for type '%s', got %s", LetterType(letter),
               luaL_typename(L, idx));
  }
  return lua_tonumber(L, idx);
}

}  // namespace

void SetModuleCall(lua_State* L, lua_CFunction fn) {
  if (lua_getmetatable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_newtable(L);
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
}

void PackValues(lua_State* L, WireBuffer& out, int fmtIdx) {
  size_t flen;
  const char* fmt = luaL_checklstring(L, fmtIdx, &flen);
  size_t open[kMaxDepth];
  int depth = 0;
  int arg = fmtIdx + 1;
  for (size_t k = 0; k < flen; ++k) {
    char c = fmt[k];
    switch (c) {
      case ' ':
        continue;
      case '(':
        if (depth == kMaxDepth) luaL_error(L, "format nests too deep");
        out.AddByte(0);
        open[depth++] = out.Size();
        continue;
      case ')':
        if (depth == 0) luaL_error(L, "unexpected ')' in format");
        out.FinishLength(open[--depth]);
        continue;
      case '#': {
        lua_Integer at = luaL_checkinteger(L, arg++);
        if (at < 1 || static_cast<size_t>(at) > out.Size() + 1) luaL_error(L, "encode bytes fail");
        out.InsertLength(static_cast<size_t>(at - 1));
        continue;
      }
      default:
        break;
    }
    int i = arg++;
    switch (c) {
      case 'v':
      case 'I':
      case 'U':
        out.AddVarint(CheckBits(L, i, c));
        break;
      case 'i':
        out.AddVarint(
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(CheckBits(L, i, c)))));
        break;
      case 'u':
        out.AddVarint(static_cast<uint32_t>(CheckBits(L, i, c)));
        break;
      case 'j':
        out.AddVarint(ZigZag32(static_cast<int32_t>(CheckBits(L, i, c))));
        break;
      case 'J':
        out.AddVarint(ZigZag64(static_cast<int64_t>(CheckBits(L, i, c))));
        break;
      case 'd':
      case 'x':
      case 'y':
        out.AddFixed32(static_cast<uint32_t>(CheckBits(L, i, c)));
        break;
      case 'q':
      case 'X':
      case 'Y':
        out.AddFixed64(CheckBits(L, i, c));
        break;
      case 'b':
        out.AddVarint(lua_toboolean(L, i) ? 1 : 0);
        break;
      case 'f':
        out.AddFixed32(FloatBits(static_cast<float>(CheckFloat(L, i, c))));
        break;
      case 'F':
        out.AddFixed64(DoubleBits(CheckFloat(L, i, c)));
        break;
      case 's':
      case 't':
      case 'c': {
        size_t len;
        const char* s = luaL_checklstring(L, i, &len);
        if (c != 'c') out.AddVarint(len);
        out.AddBytes(s, len);
        break;
      }
      default:
        luaL_error(L, "invalid formater: '%c'", c);
    }
  }
  if (depth != 0) luaL_error(L, "unmatch '(' in format");
}

void PushHex(lua_State* L, std::string_view bytes) {
  luaL_Buffer out;
  luaL_buffinit(L, &out);
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (i > 0) luaL_addchar(&out, ' ');
    luaL_addchar(&out, kDigits[c >> 4]);
    luaL_addchar(&out, kDigits[c & 15]);
  }
  luaL_pushresult(&out);
}

namespace {

// b:pack(fmt, ...) -> b; buffer.pack(fmt, ...) -> the packed bytes as a string.
int BufferPack(lua_State* L) {
  if (LuaBuffer* b = TestBuffer(L, 1)) {
    PackValues(L, b->bytes, 2);
    lua_settop(L, 1);
    return 1;
  }
  luaL_checkstring(L, 1);
  LuaBuffer* b = NewBuffer(L);  // on the stack, so an error frees it
  lua_insert(L, 1);
  PackValues(L, b->bytes, 2);
  lua_pushlstring(L, b->bytes.Data(), b->bytes.Size());
  return 1;
}

const luaL_Reg kBufferFunctions[] = {
    {"new", BufferNew},       {"delete", BufferDelete}, {"reset", BufferReset},
    {"result", BufferResult}, {"tohex", BufferToHex},   {"pack", BufferPack},
    {nullptr, nullptr},
};

}  // namespace

void EnsureBufferMeta(lua_State* L) {
  if (luaL_newmetatable(L, kBufferMeta)) {
    lua_pushcfunction(L, BufferGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BufferToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, BufferLen);
    lua_setfield(L, -2, "__len");
    lua_newtable(L);
    RegisterWithState(L, kBufferFunctions);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
}

LuaBuffer* NewBuffer(lua_State* L) {
  void* mem = lua_newuserdata(L, sizeof(LuaBuffer));
  auto* b = new (mem) LuaBuffer();
  EnsureBufferMeta(L);
  luaL_getmetatable(L, kBufferMeta);
  lua_setmetatable(L, -2);
  return b;
}

LuaBuffer* TestBuffer(lua_State* L, int idx) {
  auto* p = static_cast<LuaBuffer*>(lua_touserdata(L, idx));
  if (!p || !lua_getmetatable(L, idx)) return nullptr;
  luaL_getmetatable(L, kBufferMeta);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same ? p : nullptr;
}

std::string_view CheckData(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TSTRING) {
    size_t len;
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
  }
  if (LuaBuffer* b = TestBuffer(L, idx)) return b->bytes.View();
  if (LuaSlice* s = TestSlice(L, idx)) {
    const LuaSlice::View& v = s->Current();
    return {s->data + v.pos, v.end - v.pos};
  }
  luaL_typerror(L, idx, "string/buffer/slice");
  return {};
}

}  // namespace bridge::pb

extern "C" int luaopen_pb_buffer(lua_State* L) {
  using namespace bridge::pb;
  EnsureBufferMeta(L);
  luaL_getmetatable(L, kBufferMeta);
  lua_getfield(L, -1, "__index");
  lua_remove(L, -2);
  SetModuleCall(L, BufferNew);
  SetLoaded(L, "pb.buffer");
  return 1;
}
