// pb.encode: a Lua table of a message type to its wire bytes (the general encoder; the fast
// paths of bridge/pb/pb_fast.h come first when a type has one).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bridge/pb/pb_codec.h"
#include "bridge/pb/pb_fast.h"
#include "bridge/pb/pb_objects.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

namespace {

class Encoder {
 public:
  // keysEpoch: the epoch of the state's keys when the cache at `cache` was pushed.
  Encoder(lua_State* L, PbState* s, WireBuffer* out, int cache, uint64_t keysEpoch)
      : m_L(L), m_State(s), m_Out(out), m_Cache(cache), m_KeysEpoch(keysEpoch) {}

  // Messages with this many fields are read through the type's reader function when the table
  // has no metatable (fewer: the call costs more than it saves; more: too many results).
  static constexpr size_t kMinReaderFields = 4;
  static constexpr size_t kMaxReaderFields = 100;
  // Elements of a repeated scalar field fetched onto the stack at once.
  static constexpr int kElementBatch = 32;

  // On failure the error text is on top of the stack (the stack above it is unspecified).
  bool Message(const MessagePlan* p, int t, int depth) {
    if (!m_State->options.encodeHooks) return Table(p, t, depth);
    return HookedMessage(p, t, depth);
  }
  // The fields of the table at t, without the type's own encode hook (pb.pack).
  bool Fields(const MessagePlan* p, int t) { return Table(p, t, 0); }

 private:
  [[gnu::noinline]] bool HookedMessage(const MessagePlan* p, int t, int depth) {
    if (m_State->hooksRef[1] == LUA_NOREF) return Table(p, t, depth);
    // The encode hook of the type, when set, gives the table to write (nil: the table itself).
    lua_State* L = m_L;
    int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_State->hooksRef[1]);
    lua_getfield(L, -1, p->fullName.c_str());
    if (!lua_isnil(L, -1)) {
      lua_pushvalue(L, t);
      lua_call(L, 1, 1);
      if (!lua_isnil(L, -1)) {
        if (!lua_istable(L, -1)) return Fail("the encode hook of '%s' returned no table", p);
        t = lua_gettop(L);
      }
    }
    bool ok = Table(p, t, depth);
    if (ok) lua_settop(L, base);
    return ok;
  }

  bool Table(const MessagePlan* p, int t, int depth) {
    lua_State* L = m_L;
    if (depth > kMaxDepth) return Fail("message nesting too deep (a table cycle?) in '%s'", p);
    // Every field's value stays on the stack until the end of the message: one slot each.
    if (!lua_checkstack(L, static_cast<int>(p->fields.size()) + 8))
      return Fail("message nesting too deep in '%s'", p);
    size_t count = p->fields.size();
    if (count >= kMinReaderFields && count <= kMaxReaderFields) {
      if (!lua_getmetatable(L, t)) return ReadTable(p, t, depth);
      lua_pop(L, 1);
    }
    return PlainTable(p, t, depth);
  }

  // A plain table of a message type with a reader: the reader fetches every field in one call.
  // A reader over the FFI (first result -1) leaves the values it could read in the state's
  // ReaderSlots, which are written from there; the others mark the number fields that hold
  // numbers in a word (see PushReader). The values marked are converted without asking for
  // their type.
  bool ReadTable(const MessagePlan* p, int t, int depth) {
    lua_State* L = m_L;
    const size_t count = p->fields.size();
    const size_t base = m_State->readerTop;
    if (base + count + kSlotWords > ReaderSlots::kSize) return PlainTable(p, t, depth);
    PushReader(p);
    lua_pushvalue(L, t);
    lua_pushnumber(L, static_cast<double>(base));
    int first = lua_gettop(L) - 2;
    lua_call(L, 2, static_cast<int>(count) + 1);
    const double word = lua_tonumber(L, first);
    if (word < 0) return WriteSlots(p, first, base, depth);
    const FieldPlan* fields = p->fields.data();
    const bool keepZero = m_State->options.encodeDefaultValues;
    const auto numbers = static_cast<uint64_t>(word);
    for (size_t i = 0; i < count; ++i) {
      int v = first + 1 + static_cast<int>(i);
      const FieldPlan& f = fields[i];
      int vt;
      if (i < kWordFields && ((numbers >> i) & 1)) {
        vt = LUA_TNUMBER;
      } else if (f.plainScalar && (f.type == FD::TYPE_STRING || f.type == FD::TYPE_BYTES)) {
        // A string (or a number, converted as Element does); nil and other values give none.
        size_t len;
        const char* data = lua_tolstring(L, v, &len);
        if (data) {
          if (len == 0 && f.implicit && !keepZero) continue;
          PutString(f, data, len);
          continue;
        }
        vt = lua_type(L, v);
      } else {
        vt = lua_type(L, v);
      }
      if (vt == LUA_TNIL) continue;
      if (f.plainScalar && PlainScalar(f, v, vt, keepZero)) continue;
      if (!Field(p, f, v, vt, depth)) return false;
    }
    lua_settop(L, first - 1);
    return true;
  }

  // The fields of the table at t read one by one (raw reads).
  bool PlainTable(const MessagePlan* p, int t, int depth) {
    lua_State* L = m_L;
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

  // Slots a reader over the FFI takes past one per field: the word of number fields, the word
  // of string and array fields, the end of its array elements.
  static constexpr size_t kSlotWords = 3;
  // Elements of an array a reader over the FFI takes (longer ones come from the table).
  static constexpr size_t kSlotElements = 8;

  // Writes the fields a reader over the FFI left in the slots from base on, its results (every
  // field's value, which keeps the strings alive) above `first`. A field the slots do not hold,
  // or whose value needs the general conversion, is written from its value on the stack.
  bool WriteSlots(const MessagePlan* p, int first, size_t base, int depth) {
    lua_State* L = m_L;
    const size_t count = p->fields.size();
    ReaderSlots* slots = m_State->readerSlots.get();
    const double* d = slots->numbers + base;
    const char* const* strings = slots->strings + base;
    const auto numbers = static_cast<uint64_t>(d[count]);
    const auto others = static_cast<uint64_t>(d[count + 1]);
    size_t at = base + count + kSlotWords;
    const auto end = static_cast<size_t>(d[count + 2]);
    if (end < at || end > ReaderSlots::kSize) return Fail("bad reader slots in '%s'", p);
    ReaderSlotsTaken taken(m_State, base, end);
    const FieldPlan* fields = p->fields.data();
    const bool keepZero = m_State->options.encodeDefaultValues;
    // The numbers and strings from the slots are written at w, kept out of the buffer until
    // another writer needs it.
    uint8_t* w = m_Out->Ensure(0);
    for (size_t i = 0; i < count; ++i) {
      int v = first + 1 + static_cast<int>(i);
      const FieldPlan& f = fields[i];
      int vt = -1;
      if (i < kWordFields) {
        const uint64_t bit = UINT64_C(1) << i;
        if (numbers & bit) {
          uint64_t bits;
          if (NumberValueBits(f, d[i], &bits)) {
            if (!(bits == 0 && f.implicit && !keepZero))
              w = PutNumber(TagAt(m_Out->Room(w, 15), f), f.wireType, bits);
            continue;
          }
        } else if (others & bit) {
          if (!(f.type == FD::TYPE_MESSAGE || f.repeated)) {
            const auto n = static_cast<size_t>(d[i]);
            if (!(n == 0 && f.implicit && !keepZero)) {
              w = PutStringAt(w, f, strings[i], n);
            }
            continue;
          }
          // The slot of a message field holds nothing: only arrays and strings leave a count.
          m_Out->Commit(w);
          bool written;
          if (f.type == FD::TYPE_MESSAGE && !f.repeated) {
            const MessagePlan* sub = m_State->schema.Resolve(f);
            const size_t from = at;
            at += sub->fields.size() + 2;
            written = at <= end && depth < kMaxDepth && !m_State->options.encodeHooks &&
                      WriteFlat(f, sub, from);
          } else {
            const auto n = static_cast<size_t>(d[i]);
            const size_t from = at;
            at += n;
            written = at <= end && n <= kSlotElements && NumberArray(f, slots->numbers + from, n);
          }
          w = m_Out->Ensure(0);  // the buffer may have moved, whether or not it was written
          if (written) continue;
          vt = LUA_TTABLE;
        }
      }
      if (vt < 0) vt = lua_type(L, v);
      if (vt == LUA_TNIL) continue;
      m_Out->Commit(w);
      if (!(f.plainScalar && PlainScalar(f, v, vt, keepZero)) && !Field(p, f, v, vt, depth))
        return false;
      w = m_Out->Ensure(0);
    }
    m_Out->Commit(w);
    lua_settop(L, first - 1);
    return true;
  }

  // Writes the message field f of type sub from the slots a reader over the FFI left from
  // `from` on (see SlotReaderSource); false, having written nothing, when one of its numbers
  // needs the general conversion.
  bool WriteFlat(const FieldPlan& f, const MessagePlan* sub, size_t from) {
    const size_t ns = sub->fields.size();
    const double* d = m_State->readerSlots->numbers + from;
    const char* const* strings = m_State->readerSlots->strings + from;
    const auto numbers = static_cast<uint64_t>(d[ns]);
    const auto others = static_cast<uint64_t>(d[ns + 1]);
    const bool keepZero = m_State->options.encodeDefaultValues;
    const size_t tagAt = m_Out->Size();
    uint8_t* w = PutTag(f, 1);
    *w++ = 0;
    m_Out->Commit(w);
    const size_t start = m_Out->Size();
    for (size_t j = 0; j < ns; ++j) {
      const FieldPlan& sf = sub->fields[j];
      if ((numbers >> j) & 1) {
        uint64_t bits;
        if (!NumberValueBits(sf, d[j], &bits)) {
          m_Out->Truncate(tagAt);
          return false;
        }
        if (!(bits == 0 && sf.implicit && !keepZero))
          w = PutNumber(TagAt(m_Out->Room(w, 15), sf), sf.wireType, bits);
      } else if ((others >> j) & 1) {
        const auto len = static_cast<size_t>(d[j]);
        if (!(len == 0 && sf.implicit && !keepZero)) w = PutStringAt(w, sf, strings[j], len);
      }
    }
    m_Out->Commit(w);
    m_Out->FinishLength(start);
    return true;
  }

  // Writes the n elements of a repeated number field from their values; false, having written
  // nothing, when one needs the general conversion.
  bool NumberArray(const FieldPlan& f, const double* e, size_t n) {
    const size_t start = m_Out->Size();
    size_t packedStart = 0;
    uint8_t* w = m_Out->Ensure(sizeof f.packedTag + 1);
    if (f.packed) {
      std::memcpy(w, f.packedTag, sizeof f.packedTag);
      w += f.packedTagSize;
      *w++ = 0;
      m_Out->Commit(w);
      packedStart = m_Out->Size();
    }
    for (size_t i = 0; i < n; ++i) {
      uint64_t bits;
      if (!NumberValueBits(f, e[i], &bits)) {
        m_Out->Truncate(start);
        return false;
      }
      w = f.packed ? PutNumber(m_Out->Room(w, 10), f.wireType, bits)
                   : PutNumber(TagAt(m_Out->Room(w, 15), f), f.wireType, bits);
    }
    m_Out->Commit(w);
    if (f.packed) m_Out->FinishLength(packedStart);
    return true;
  }

  // The fields the reader's word covers (the first ones of a message: every bit of the word is
  // exact in a Lua number).
  static constexpr size_t kWordFields = 52;
  // Types per state whose readers mark number fields (as many as get compiled fast paths).
  static constexpr uint32_t kMaxMarkingReaders = kMaxFastTypes;

  // Whether the reader marks field f when it holds a number: the singular fields of the types
  // written from numbers (not bool or enum, which take other values as often).
  static bool MarksNumber(const FieldPlan& f) {
    if (f.repeated) return false;
    switch (f.type) {
      case FD::TYPE_MESSAGE:
      case FD::TYPE_GROUP:
      case FD::TYPE_STRING:
      case FD::TYPE_BYTES:
      case FD::TYPE_BOOL:
      case FD::TYPE_ENUM:
        return false;
      default:
        return true;
    }
  }

  bool Fail(const char* fmt, const MessagePlan* p) {
    lua_pushfstring(m_L, fmt, p->fullName.c_str());
    return false;
  }
  // The texts scripts match on: "<kind> expected for field 'name', got <type>" for values,
  // "... at field ..." for tables and enumerations.
  bool FieldError(const MessagePlan* /*p*/, const FieldPlan& f, int v, const char* what) {
    const char* name = f.field->name().c_str();
    const char* got = luaL_typename(m_L, v);
    if (std::strcmp(what, "a name of the enum") == 0) {
      lua_pushfstring(m_L, "can not encode unknown enum '%s' at field '%s'", lua_tostring(m_L, v),
                      name);
    } else if (std::strcmp(what, "table") == 0 || std::strcmp(what, "number/string") == 0) {
      lua_pushfstring(m_L, "%s expected at field '%s', got %s", what, name, got);
    } else {
      lua_pushfstring(m_L, "%s expected for field '%s', got %s", what, name, got);
    }
    return false;
  }

  // Pushes the reader of a plan's tables: a function of a table and a first slot (see
  // ReaderSlots) returning a word, then its fields in plan order (t["name1"], ...). Only for
  // tables without a metatable, where these reads are raw. Only the first kMaxMarkingReaders
  // types read get readers that look at the values: they pay off in compiled code, and their
  // checks cost more than they save in readers that the JIT keeps dropping when many types share
  // its trace space. With the JIT on, those readers are written over the FFI (SlotReaderSource:
  // the word is -1); else bit i of the word is set when field i (of the first kWordFields) is
  // marked by MarksNumber and holds a number. The other readers give 0.
  void PushReader(const MessagePlan* p) {
    lua_State* L = m_L;
    lua_rawgeti(L, m_Cache, ReaderKey(p));
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    BuildReader(p);
  }

  [[gnu::noinline]] void BuildReader(const MessagePlan* p) {
    lua_State* L = m_L;
    PbState* s = m_State;
    const bool marks = s->markingReaders < kMaxMarkingReaders;
    if (marks) ++s->markingReaders;
    const bool slots = marks && PushJitFfi(L);
    std::string src = slots ? SlotReaderSource(s->schema, p) : ReaderSource(p, marks);
    if (luaL_loadbuffer(L, src.data(), src.size(), "=pb") != 0) lua_error(L);
    if (slots) {
      if (!s->readerSlots) s->readerSlots = std::make_unique<ReaderSlots>();
      lua_insert(L, -2);  // the chunk below the ffi module
      lua_pushlightuserdata(L, s->readerSlots->numbers);
      lua_pushlightuserdata(L, static_cast<void*>(s->readerSlots->strings));
      lua_call(L, 3, 1);
    } else {
      lua_call(L, 0, 1);
    }
    lua_pushvalue(L, -1);
    lua_rawseti(L, m_Cache, ReaderKey(p));
  }

  // The start of a reader's source: its locals v1..vn take the fields' values.
  static std::string ReaderHead(const MessagePlan* p, const char* prelude) {
    size_t n = p->fields.size();
    std::string src = prelude;
    src += "return function(t, b)\nlocal ";
    for (size_t i = 0; i < n; ++i) src += (i ? ",v" : "v") + std::to_string(i + 1);
    src += " = ";
    for (size_t i = 0; i < n; ++i) {
      src += i ? ",t[" : "t[";
      AppendQuoted(&src, p->fields[i].field->name());
      src += ']';
    }
    return src + '\n';
  }
  static std::string ReaderTail(const MessagePlan* p, const char* word) {
    std::string src = std::string("return ") + word;
    for (size_t i = 0; i < p->fields.size(); ++i) src += ",v" + std::to_string(i + 1);
    return src + "\nend";
  }
  static std::string BitText(size_t i) {
    char bit[32];
    std::snprintf(bit, sizeof bit, "%.17g", std::ldexp(1.0, static_cast<int>(i)));
    return bit;
  }

  static std::string ReaderSource(const MessagePlan* p, bool marks) {
    std::string src = ReaderHead(p, "local type = type\n") + "local w = 0\n";
    for (size_t i = 0; marks && i < p->fields.size() && i < kWordFields; ++i) {
      if (!MarksNumber(p->fields[i])) continue;
      std::string v = "v" + std::to_string(i + 1);
      src += "if type(" + v + ") == \"number\" then w = w + " + BitText(i) + " end\n";
    }
    return src + ReaderTail(p, "w");
  }

  // A reader over the FFI, called with (ffi, numbers, strings of ReaderSlots). From slot b on
  // it leaves one slot per field, then the word of number fields (bit i: slot b + i holds
  // field i's number, a boolean as 0 or 1), the word of the others (a string field: slot b + i
  // holds its length, strings[b + i] its data; a repeated number field: slot b + i holds its
  // element count, its elements follow those of the fields before it, after the three words;
  // a message field of a FlatMessage type: its fields' slots and two words as above follow
  // there too), the slot after the last of those. An enum field given the name of one of its
  // values gets the value's number. What it does not take is left to the C side.
  static std::string SlotReaderSource(Schema& schema, const MessagePlan* p) {
    const size_t n = p->fields.size();
    bool arrays = false;
    for (size_t i = 0; i < n && i < kWordFields; ++i) arrays = arrays || SlotArray(p->fields[i]);
    std::string src = R"(local ffi, D, S = ...
local type, rawget = type, rawget
D = ffi.cast("double *", D)
S = ffi.cast("const char **", S)
)";
    if (arrays) {
      // The k numbers of v from D[a] on (k from 1 to kSlotElements); nil when one is none.
      src += "local function arr(v, k, a)\nlocal e\n";
      for (size_t j = 0; j < kSlotElements; ++j) {
        std::string at = std::to_string(j);
        if (j) src += "if k == " + at + " then return a + " + at + " end\n";
        src += "e = rawget(v, " + std::to_string(j + 1) +
               ") if type(e) ~= \"number\" then return nil end D[a + " + at + "] = e\n";
      }
      src += "return a + " + std::to_string(kSlotElements) + "\nend\n";
    }
    const std::string words = std::to_string(n);
    int enums = 0;
    src = ReaderHead(p, src.c_str()) + "local w, m, a = 0, 0, b + " +
          std::to_string(n + kSlotWords) + "\n";
    for (size_t i = 0; i < n && i < kWordFields; ++i) {
      const FieldPlan& f = p->fields[i];
      const std::string v = "v" + std::to_string(i + 1);
      const std::string slot = "D[b + " + std::to_string(i) + "]";
      const std::string bit = BitText(i);
      if (f.plainScalar && f.type == FD::TYPE_BOOL) {
        src += "if " + v + " == true then " + slot + " = 1 w = w + " + bit + " elseif " + v +
               " == false then " + slot + " = 0 w = w + " + bit + " end\n";
      } else if (f.plainScalar && IsNumberType(f.type)) {
        src += "if type(" + v + ") == \"number\" then " + slot + " = " + v + " w = w + " + bit;
        if (f.enumType && f.enumType->value_count() <= kMaxEnumNames && ++enums <= kMaxEnumFields) {
          std::string names = "E" + std::to_string(i + 1);
          src = "local " + names + " = {" + EnumNames(f.enumType) + "}\n" + src;
          src += " elseif type(" + v + ") == \"string\" then local x = " + names + "[" + v +
                 "] if x then " + slot + " = x w = w + " + bit + " end";
        }
        src += " end\n";
      } else if (const MessagePlan* sub = FlatMessage(schema, p, f)) {
        // The fields of the nested table from slot a on, raw reads as in Table.
        const size_t ns = sub->fields.size();
        src += "if type(" + v + ") == \"table\" and a + " + std::to_string(ns + kSlotWords - 1) +
               " <= " + std::to_string(ReaderSlots::kSize) +
               " then local ok, sw, sm = true, 0, 0\n";
        for (size_t j = 0; j < ns; ++j) {
          const FieldPlan& sf = sub->fields[j];
          const std::string at = "D[a + " + std::to_string(j) + "]";
          const std::string sbit = BitText(j);
          src += "local x = rawget(" + v + ", ";
          AppendQuoted(&src, sf.field->name());
          src += ") ";
          if (sf.type == FD::TYPE_BOOL) {
            src += "if x == true then " + at + " = 1 sw = sw + " + sbit +
                   " elseif x == false then " + at + " = 0 sw = sw + " + sbit;
          } else if (IsNumberType(sf.type)) {
            src += "if type(x) == \"number\" then " + at + " = x sw = sw + " + sbit;
          } else {
            src += "if type(x) == \"string\" then S[a + " + std::to_string(j) + "] = x " + at +
                   " = #x sm = sm + " + sbit;
          }
          src += " elseif x ~= nil then ok = false end\n";
        }
        src += "if ok then D[a + " + std::to_string(ns) + "] = sw D[a + " + std::to_string(ns + 1) +
               "] = sm m = m + " + bit + " a = a + " + std::to_string(ns + 2) + " end end\n";
      } else if (f.plainScalar) {  // string and bytes
        src += "if type(" + v + ") == \"string\" then S[b + " + std::to_string(i) + "] = " + v +
               " " + slot + " = #" + v + " m = m + " + bit + " end\n";
      } else if (SlotArray(f)) {
        src += "if type(" + v + ") == \"table\" then local k = #" + v +
               " if k > 0 and k <= " + std::to_string(kSlotElements) +
               " and a + k <= " + std::to_string(ReaderSlots::kSize) + " then local z = arr(" + v +
               ", k, a) if z then " + slot + " = k a = z m = m + " + bit + " end end end\n";
      }
    }
    src += "D[b + " + words + "] = w D[b + " + words + " + 1] = m D[b + " + words + " + 2] = a\n";
    return src + ReaderTail(p, "-1");
  }

  // Enums whose value names a reader over the FFI turns into numbers.
  static constexpr int kMaxEnumNames = 64;
  // Enum fields of a reader given those names (each an upvalue of it).
  static constexpr int kMaxEnumFields = 16;
  // Nested messages a reader over the FFI takes whole: up to this many fields, each a singular
  // number or string.
  static constexpr size_t kMaxFlatFields = 8;

  // The Lua table constructor of an enum's value names to their numbers.
  static std::string EnumNames(const gp::EnumDescriptor* e) {
    std::string src;
    for (int k = 0; k < e->value_count(); ++k) {
      src += '[';
      AppendQuoted(&src, e->value(k)->name());
      src += "]=" + std::to_string(e->value(k)->number()) + ",";
    }
    return src;
  }

  // The type of a singular message field of p that a reader over the FFI takes whole, or null.
  static const MessagePlan* FlatMessage(Schema& schema, const MessagePlan* p, const FieldPlan& f) {
    if (f.repeated || f.type != FD::TYPE_MESSAGE || f.oneof >= 0) return nullptr;
    const MessagePlan* sub = schema.Resolve(f);
    if (!sub || sub == p || sub->fields.empty() || sub->fields.size() > kMaxFlatFields)
      return nullptr;
    for (const FieldPlan& sf : sub->fields) {
      if (!sf.plainScalar) return nullptr;
    }
    return sub;
  }

  // Whether a reader over the FFI takes the elements of field f (repeated numbers, bool left out
  // as its elements are rarely numbers).
  static bool SlotArray(const FieldPlan& f) {
    return f.repeated && !f.isMap && IsNumberType(f.type) && f.type != FD::TYPE_BOOL;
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
      // A number past a 64-bit type's top (the double a decode of a value near the top gives)
      // is written as the top: the nearest value the type holds, so such values round-trip.
      if (d >= 9223372036854775808.0 && d <= 1.8446744073709552e19) {
        switch (f.type) {
          case FD::TYPE_INT64:
          case FD::TYPE_SINT64:
          case FD::TYPE_SFIXED64:
            *bits = IntegerBits(f.type, static_cast<uint64_t>(INT64_MAX));
            return true;
          case FD::TYPE_UINT64:
          case FD::TYPE_FIXED64:
            *bits = d < 18446744073709551616.0 ? static_cast<uint64_t>(d) : UINT64_MAX;
            return true;
          default:
            break;
        }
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
        *what = "number/string";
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
        *what = "number";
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
  // address once found (while the keys are those of the cache at m_Cache: a hook may have
  // rebuilt the cache over other types).
  bool EnumNumber(const gp::EnumDescriptor* e, int v, const char* name, size_t len,
                  int32_t* number) {
    StringKeyCache& keys = m_State->keys;
    if (keys.epoch != m_KeysEpoch) {
      const gp::EnumValueDescriptor* ev = e->FindValueByName(std::string(name, len));
      if (ev) *number = ev->number();
      return ev != nullptr;
    }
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
  [[gnu::always_inline]] uint8_t* PutTag(const FieldPlan& f, size_t extra) {
    return TagAt(m_Out->Ensure(sizeof f.tag + extra), f);
  }
  // Writes the tag of f at w (room for sizeof f.tag) and returns its end.
  [[gnu::always_inline]] static uint8_t* TagAt(uint8_t* w, const FieldPlan& f) {
    std::memcpy(w, f.tag, sizeof f.tag);
    return w + f.tagSize;
  }

  // Writes a singular number or string field from the value at v (type vt) in the common cases:
  // a number for a number or enum field, a string for a string or bytes field. Returns false,
  // having written nothing, for every other case (Element handles those).
  [[gnu::always_inline]] bool PlainScalar(const FieldPlan& f, int v, int vt, bool keepZero) {
    lua_State* L = m_L;
    if (vt == LUA_TNUMBER) {
      if (!IsNumberType(f.type)) return false;
      return PlainNumber(f, lua_tonumber(L, v), keepZero);
    }
    if (vt == LUA_TSTRING && (f.type == FD::TYPE_STRING || f.type == FD::TYPE_BYTES)) {
      size_t len;
      const char* data = lua_tolstring(L, v, &len);
      if (len == 0 && f.implicit && !keepZero) return true;
      PutString(f, data, len);
      return true;
    }
    return false;
  }

  // The bits written for the number d in the number or enum field f, as Element converts a
  // number; false for what it converts otherwise (integers out of range, enums through hooks).
  [[gnu::always_inline]] bool NumberValueBits(const FieldPlan& f, double d, uint64_t* bits) {
    switch (f.type) {
      case FD::TYPE_DOUBLE:
        *bits = DoubleBits(d);
        return true;
      case FD::TYPE_FLOAT:
        *bits = FloatBits(static_cast<float>(d));
        return true;
      case FD::TYPE_BOOL:
        *bits = d != 0 ? 1 : 0;
        return true;
      default:
        if (f.enumType && m_State->options.encodeHooks) return false;  // the hook sees it first
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
        *bits = IntegerBits(f.type, static_cast<uint64_t>(static_cast<int64_t>(d)));
        return true;
    }
  }

  // Writes a singular number or enum field holding the number d; false, having written nothing,
  // when the number needs the general conversion.
  [[gnu::always_inline]] bool PlainNumber(const FieldPlan& f, double d, bool keepZero) {
    uint64_t bits;
    if (!NumberValueBits(f, d, &bits)) return false;
    if (bits == 0 && f.implicit && !keepZero) return true;
    m_Out->Commit(PutNumber(PutTag(f, 10), f.wireType, bits));
    return true;
  }

  [[gnu::always_inline]] void PutString(const FieldPlan& f, const char* data, size_t len) {
    m_Out->Commit(PutStringAt(m_Out->Ensure(0), f, data, len));
  }
  // The same at w, a position of the buffer not yet committed; returns the end.
  [[gnu::always_inline]] uint8_t* PutStringAt(uint8_t* w, const FieldPlan& f, const char* data,
                                              size_t len) {
    w = PutVarint(TagAt(m_Out->Room(w, 15 + len), f), len);
    if (len) std::memcpy(w, data, len);
    return w + len;
  }

  // Writes one element (tag included) of field f from the value at v. `always` writes zero
  // values of fields without presence too (map entries, repeated elements).
  bool Element(const MessagePlan* p, const FieldPlan& f, int v, int vt, int depth, bool always) {
    lua_State* L = m_L;
    if (m_State->options.encodeHooks && (f.enumType || f.messageType))
      return HookedElement(p, f, v, depth, always);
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
    return Nested<&Encoder::Message>(f, v, depth);
  }

  // The message at v as field `f`: a group between its start and end tags, or length-delimited;
  // its body written by `Body` (Message, or Table once the encode hook has run).
  template <bool (Encoder::*Body)(const MessagePlan*, int, int)>
  bool Nested(const FieldPlan& f, int v, int depth) {
    const MessagePlan* sub = m_State->schema.Resolve(f);
    if (f.type == FD::TYPE_GROUP) {
      m_Out->AddTag(f.number, kWireStartGroup);
      if (!(this->*Body)(sub, v, depth + 1)) return false;
      m_Out->AddTag(f.number, kWireEndGroup);
      return true;
    }
    uint8_t* w = PutTag(f, 1);
    *w++ = 0;
    m_Out->Commit(w);
    size_t start = m_Out->Size();
    if (!(this->*Body)(sub, v, depth + 1)) return false;
    m_Out->FinishLength(start);
    return true;
  }

  // Replaces the value at v with what the encode hook of the type (full name without the dot)
  // gives for it, unless there is none or it gives nil.
  [[gnu::noinline]] void RunEncodeHook(const std::string& type, int v) {
    if (m_State->hooksRef[1] == LUA_NOREF) return;
    lua_State* L = m_L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_State->hooksRef[1]);
    lua_pushfstring(L, ".%s", type.c_str());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return;
    }
    lua_pushvalue(L, v);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
    } else {
      lua_replace(L, v);
    }
  }

  // An enum or message element with the encode hooks on: the hook of its type sees the value
  // first, whatever it is (a message's hook may turn any value into its table).
  [[gnu::noinline]] bool HookedElement(const MessagePlan* p, const FieldPlan& f, int v, int depth,
                                       bool always) {
    lua_State* L = m_L;
    RunEncodeHook(f.enumType ? f.enumType->full_name() : f.messageType->full_name(), v);
    int vt = lua_type(L, v);
    if (f.enumType) {
      uint64_t bits;
      const char* what;
      if (!NumberBits(f, v, vt, &bits, &what)) return FieldError(p, f, v, what);
      if (!always && f.implicit && bits == 0 && !m_State->options.encodeDefaultValues) return true;
      m_Out->Commit(PutNumber(PutTag(f, 10), f.wireType, bits));
      return true;
    }
    if (vt != LUA_TTABLE) return FieldError(p, f, v, "table");
    return Nested<&Encoder::Table>(f, v, depth);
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
        if (f.enumType && m_State->options.encodeHooks) RunEncodeHook(f.enumType->full_name(), e);
        uint64_t bits;
        const char* what;
        if (!NumberBits(f, e, lua_type(L, e), &bits, &what)) return FieldError(p, f, e, what);
        WriteNumber(f.wireType, bits);
        lua_pop(L, 1);
      }
      m_Out->FinishLength(start);
      return true;
    }
    int top = lua_gettop(L);
    if (f.type != FD::TYPE_MESSAGE && f.type != FD::TYPE_GROUP) {
      // Scalars run no Lua code: the elements are fetched a batch at a time.
      for (int i = 1; i <= n; i += kElementBatch) {
        int batch = std::min(kElementBatch, n - i + 1);
        if (!lua_checkstack(L, batch + 8)) return Fail("array too long in '%s'", p);
        for (int j = 0; j < batch; ++j) lua_rawgeti(L, v, i + j);
        for (int e = top + 1; e <= top + batch; ++e) {
          int et = lua_type(L, e);
          if (!PlainScalar(f, e, et, true) && !Element(p, f, e, et, depth, true)) return false;
        }
        lua_settop(L, top);
      }
      return true;
    }
    int e = top + 1;
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, v, i);
      if (!Element(p, f, e, lua_type(L, e), depth, true)) return false;
      lua_pop(L, 1);
    }
    return true;
  }

  bool Map(const MessagePlan* p, const FieldPlan& f, int v, int depth) {
    lua_State* L = m_L;
    const MessagePlan* entry = m_State->schema.Resolve(f);
    if (entry->fields.size() != 2) return Fail("malformed map entry type '%s'", entry);
    if (m_State->options.encodeOrder) return OrderedMap(entry, f, v, depth);
    lua_pushnil(L);
    while (lua_next(L, v)) {
      int val = lua_gettop(L);
      if (!MapEntry(entry, f, val - 1, val, depth)) return false;
      lua_pop(L, 1);
    }
    return true;
  }

  // The entries of a map in the order of their keys (numbers, then strings, then booleans, each
  // by value), so that equal maps give equal bytes however their tables were built.
  bool OrderedMap(const MessagePlan* entry, const FieldPlan& f, int v, int depth) {
    lua_State* L = m_L;
    lua_newtable(L);
    int keys = lua_gettop(L);
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, v)) {
      lua_pop(L, 1);
      lua_pushvalue(L, -1);
      lua_rawseti(L, keys, ++n);
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return KeyLess(keys, a, b); });
    for (int i : order) {
      lua_rawgeti(L, keys, i);
      lua_pushvalue(L, -1);
      lua_rawget(L, v);
      int val = lua_gettop(L);
      if (!MapEntry(entry, f, val - 1, val, depth)) return false;
      lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return true;
  }

  bool KeyLess(int keys, int a, int b) {
    lua_State* L = m_L;
    lua_rawgeti(L, keys, a);
    lua_rawgeti(L, keys, b);
    auto rank = [](int t) { return t == LUA_TNUMBER ? 0 : t == LUA_TSTRING ? 1 : 2; };
    int ta = lua_type(L, -2), tb = lua_type(L, -1);
    bool less;
    if (rank(ta) != rank(tb)) {
      less = rank(ta) < rank(tb);
    } else if (ta == LUA_TNUMBER) {
      less = lua_tonumber(L, -2) < lua_tonumber(L, -1);
    } else if (ta == LUA_TSTRING) {
      size_t la, lb;
      const char* sa = lua_tolstring(L, -2, &la);
      const char* sb = lua_tolstring(L, -1, &lb);
      int c = std::memcmp(sa, sb, std::min(la, lb));
      less = c < 0 || (c == 0 && la < lb);
    } else {
      less = !lua_toboolean(L, -2) && lua_toboolean(L, -1);
    }
    lua_pop(L, 2);
    return less;
  }

  // Writes one map entry from the key at `key` and the value at `val`.
  bool MapEntry(const MessagePlan* entry, const FieldPlan& f, int key, int val, int depth) {
    lua_State* L = m_L;
    const FieldPlan& kf = entry->fields[0];
    const FieldPlan& vf = entry->fields[1];
    m_Out->AddTag(f.number, kWireBytes);
    m_Out->AddByte(0);
    size_t start = m_Out->Size();
    // The key is copied first: converting a number key in place would break lua_next.
    lua_pushvalue(L, key);
    if (!Element(entry, kf, val + 1, lua_type(L, key), depth + 1, true)) return false;
    lua_pop(L, 1);
    if (!Element(entry, vf, val, lua_type(L, val), depth + 1, true)) return false;
    m_Out->FinishLength(start);
    return true;
  }

  lua_State* m_L;
  PbState* m_State;
  WireBuffer* m_Out;
  int m_Cache;
  uint64_t m_KeysEpoch;  // of the state's keys when the call began
};

}  // namespace

bool EncodeFields(lua_State* L, PbState* s, int cache, uint64_t keysEpoch, const MessagePlan* p,
                  int t, WireBuffer* out) {
  Encoder e(L, s, out, cache, keysEpoch);
  return e.Fields(p, t);
}

namespace {

// pb.encode(type, table[, buffer]) -> string | buffer
// The cache table is at `cache`, the stack top.
bool DoEncode(lua_State* L, PbState* s, int cache, uint64_t keysEpoch) {
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) {
    lua_pushfstring(L, "type '%s' does not exists", lua_tostring(L, 1));
    return false;
  }
  LuaBuffer* target = TestBuffer(L, 3);
  if (!target && PushFastCodec(L, s, cache, p, true)) {
    lua_pushvalue(L, 2);
    lua_call(L, 1, 1);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
  }
  WireBuffer* out;
  // The scratch buffer stays taken until its bytes are copied: making the string may run a
  // collection step, and a finalizer that encodes must not write into it meanwhile. It is given
  // back on every exit, a Lua error unwinding through the call included.
  struct ScratchTaken {
    PbState* state = nullptr;
    ~ScratchTaken() {
      if (state) state->scratchBusy = false;
    }
  } taken;
  bool scratch = !target && !s->scratchBusy;
  if (target) {
    out = &target->bytes;
  } else if (scratch) {
    out = &s->scratch;
    out->Clear();
    s->scratchBusy = true;
    taken.state = s;
  } else {
    out = &NewBuffer(L)->bytes;  // a nested encode: the stack keeps the buffer alive
  }
  Encoder e(L, s, out, cache, keysEpoch);
  int top = lua_gettop(L);
  if (!e.Message(p, 2, 0)) return false;
  lua_settop(L, top);
  if (target) {
    lua_pushvalue(L, 3);
  } else {
    lua_pushlstring(L, out->Data(), out->Size());
    if (scratch && out->Size() > (1u << 20)) out->Release();
  }
  return true;
}

}  // namespace

int Encode(lua_State* L) {
  CheckTypeName(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 3);
  PbState* s = UpState(L);
  // A hook or a finalizer may switch states, or load or clear types: this state stays alive, and
  // the types the call began with, until it ends. With the hooks on, its "pb.State" object too
  // (the hooks it holds keep running).
  StateInUse inUse(s);
  int cache = 4;
  if (s->options.encodeHooks) {
    PushCurrentState(L);
    ++cache;
  }
  PushCache(L, s);
  if (!DoEncode(L, s, cache, s->keys.epoch)) return lua_error(L);
  return 1;
}

}  // namespace bridge::pb
