#include "bridge/pb/pb_fast.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bridge::pb {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

void AppendQuoted(std::string* src, const std::string& name) {
  *src += '"';
  for (char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      *src += c;
    } else {
      *src += "\\" + std::to_string(static_cast<unsigned char>(c));
    }
  }
  *src += '"';
}

std::string EnumNamesByNumber(const FieldPlan& f) {
  std::string t = "{";
  for (int i = 0; i < f.enumType->value_count(); ++i) {
    const gp::EnumValueDescriptor* v = f.enumType->value(i);
    if (f.EnumName(v->number()) != &v->name()) continue;  // a number decodes to its first name
    t += "[" + std::to_string(v->number()) + "]=";
    AppendQuoted(&t, v->name());
    t += ",";
  }
  return t + "}";
}

namespace {

// Limits past which a type gets no fast path: the generated functions stay within Lua's limits
// of locals and upvalues, and their traces within the JIT's limits.
constexpr size_t kMaxFields = 24;  // fields of one message
// Fields of a type with its nested types expanded, a repeated field counting kArrayWeight.
constexpr size_t kMaxExpandedFields = 40;
constexpr size_t kArrayWeight = 2;
constexpr size_t kMaxElements = 8;  // elements of an array

extern "C" void PbFastMemmove(void* to, const void* from, size_t n) { std::memmove(to, from, n); }

// What a field is to the generated code; kNone: not handled, its presence sends the call to the
// general codec.
enum class Kind {
  kNone,
  kInt32,
  kUInt32,
  kSInt32,
  kInt64,  // int64 and uint64
  kSInt64,
  kBool,
  kEnum,
  kDouble,
  kFloat,
  kFixed32,
  kSFixed32,
  kFixed64,  // fixed64 and sfixed64
  kString,
  kMessage,
};

// Decoding leaves oneof members out (the general codec keeps only the last member met); writing
// them is as for any field.
Kind KindOf(const FieldPlan& f, bool encode) {
  if (f.isMap || (!encode && f.oneof >= 0)) return Kind::kNone;
  switch (f.type) {
    case FD::TYPE_INT32:
      return Kind::kInt32;
    case FD::TYPE_UINT32:
      return Kind::kUInt32;
    case FD::TYPE_SINT32:
      return Kind::kSInt32;
    case FD::TYPE_INT64:
    case FD::TYPE_UINT64:
      return Kind::kInt64;
    case FD::TYPE_SINT64:
      return Kind::kSInt64;
    case FD::TYPE_BOOL:
      return Kind::kBool;
    case FD::TYPE_ENUM:
      return Kind::kEnum;
    case FD::TYPE_DOUBLE:
      return Kind::kDouble;
    case FD::TYPE_FLOAT:
      return Kind::kFloat;
    case FD::TYPE_FIXED32:
      return Kind::kFixed32;
    case FD::TYPE_SFIXED32:
      return Kind::kSFixed32;
    case FD::TYPE_FIXED64:
    case FD::TYPE_SFIXED64:
      return Kind::kFixed64;
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES:
      return Kind::kString;
    case FD::TYPE_MESSAGE:
      return Kind::kMessage;
    default:
      return Kind::kNone;  // groups
  }
}

// The first `bytes` bytes of an unrolled varint reader (p, i, e): each returns the value and the
// next position when it ends the varint, and nil when the bytes end first; after them v holds
// the low bits so far and b the last byte read (which has its continuation bit set).
std::string VarintSteps(int bytes) {
  std::string s =
      "  if i >= e then return nil end\n  local b = p[i]\n  if b < 128 then return b, i + 1 end\n"
      "  local v = 0\n";
  long long scale = 1;
  for (int k = 1; k < bytes; ++k) {
    std::string at = std::to_string(k);
    s += "  if i + " + at + " >= e then return nil end\n  v = v + (b - 128) * " +
         std::to_string(scale) + "\n  b = p[i + " + at + "]\n";
    scale *= 128;
    s += "  if b < 128 then return v + b * " + std::to_string(scale) + ", i + " +
         std::to_string(k + 1) + " end\n";
  }
  return s;
}

// The helpers every chunk starts with. rv reads a varint of at most seven bytes (an exact number
// below 2^49), rv32 one of at most ten bytes as its low 32 bits, signed; both return nil when the
// bytes end first or the varint is longer. Unrolled, so that they inline into a trace without
// loops of their own.
const std::string& Prelude() {
  static const std::string prelude = [] {
    std::string s = R"LUA(local ffi, memmove = ...
local cast, fstr, fcopy, fnew, floor, rawget, type = ffi.cast, ffi.string, ffi.copy, ffi.new, math.floor, rawget, type
local U8, DP, FP, U32P, I32P = ffi.typeof("const uint8_t *"), ffi.typeof("const double *"), ffi.typeof("const float *"), ffi.typeof("const uint32_t *"), ffi.typeof("const int32_t *")
)LUA";
    s += "local function rv(p, i, e)\n" + VarintSteps(7) + "  return nil\nend\n";
    s += "local function rv32(p, i, e)\n" + VarintSteps(4);
    // The fifth byte brings bits 28 to 31; later bytes only end the varint.
    s += "  if i + 4 >= e then return nil end\n  v = v + (b - 128) * 2097152\n  b = p[i + 4]\n"
         "  v = v + (b % 16) * 268435456\n"
         "  if v >= 2147483648 then v = v - 4294967296 end\n"
         "  if b < 128 then return v, i + 5 end\n";
    for (int k = 5; k < 10; ++k) {
      std::string at = std::to_string(k);
      s += "  if i + " + at + " >= e then return nil end\n  if p[i + " + at +
           "] < 128 then return v, i + " + std::to_string(k + 1) + " end\n";
    }
    return s + "  return nil\nend\n";
  }();
  return prelude;
}

// The encoder's buffer and writers. wv writes a non-negative integer below 2^53 as a varint,
// wneg a negative one (at least -2^53) as the ten bytes of its 64-bit two's complement; both
// return the new position. fix puts the length of the value written from s on (one byte was kept
// for it at s - 1) and returns the new end.
const char kWriters[] = R"LUA(local VT = ffi.typeof("uint8_t[?]")
local DW, FW, U32W, I32W = ffi.typeof("double *"), ffi.typeof("float *"), ffi.typeof("uint32_t *"), ffi.typeof("int32_t *")
local move = cast("void (*)(void *, const void *, size_t)", memmove)
local CAP = 4096
local B = fnew(VT, CAP)
local function grow(need)
  local c = CAP * 2
  while c < need do c = c * 2 end
  local nb = fnew(VT, c)
  fcopy(nb, B, CAP)
  B, CAP = nb, c
end
local function wv(n, x)
  if x < 128 then B[n] = x return n + 1 end
  B[n] = x % 128 + 128 x = floor(x / 128)
  if x < 128 then B[n + 1] = x return n + 2 end
  B[n + 1] = x % 128 + 128 x = floor(x / 128)
  if x < 128 then B[n + 2] = x return n + 3 end
  B[n + 2] = x % 128 + 128 x = floor(x / 128)
  if x < 128 then B[n + 3] = x return n + 4 end
  B[n + 3] = x % 128 + 128 x = floor(x / 128)
  if x < 128 then B[n + 4] = x return n + 5 end
  B[n + 4] = x % 128 + 128 x = floor(x / 128)
  if x < 128 then B[n + 5] = x return n + 6 end
  B[n + 5] = x % 128 + 128 x = floor(x / 128)
  if x < 128 then B[n + 6] = x return n + 7 end
  B[n + 6] = x % 128 + 128 x = floor(x / 128)
  B[n + 7] = x return n + 8
end
local function wneg(n, x)
  local hi = floor(x / 4294967296)
  local lo = x - hi * 4294967296
  hi = hi + 4294967296
  B[n] = lo % 128 + 128
  B[n + 1] = floor(lo / 128) % 128 + 128
  B[n + 2] = floor(lo / 16384) % 128 + 128
  B[n + 3] = floor(lo / 2097152) % 128 + 128
  B[n + 4] = floor(lo / 268435456) + (hi % 8) * 16 + 128
  B[n + 5] = floor(hi / 8) % 128 + 128
  B[n + 6] = floor(hi / 1024) % 128 + 128
  B[n + 7] = floor(hi / 131072) % 128 + 128
  B[n + 8] = floor(hi / 16777216) % 128 + 128
  B[n + 9] = 1
  return n + 10
end
local function fix(s, n)
  local l = n - s
  if l < 128 then B[s - 1] = l return n end
  local k = l < 16384 and 2 or l < 2097152 and 3 or l < 268435456 and 4 or 5
  if n + k > CAP then grow(n + k) end
  move(B + s - 1 + k, B + s, l)
  wv(s - 1, l)
  return n + k - 1
end
)LUA";

bool DecodeOptionsOk(const Options& o) {
  return o.int64 == Int64Mode::kNumber && !o.decodeDefaultArray && !o.decodeDefaultMessage;
}

// The decode rule of a plan under the switches: a fresh table holds only what the bytes give.
bool PlainTables(const MessagePlan* p, const Options& o) {
  DefaultsMode mode = o.defaults;
  if (mode == DefaultsMode::kAuto) mode = p->proto3 ? DefaultsMode::kCopy : DefaultsMode::kNone;
  return mode == DefaultsMode::kNone;
}

std::string Num(long long v) { return std::to_string(v); }

// Builds the source of one chunk: the types reachable from the root, each a local function.
class Generator {
 public:
  Generator(Schema& schema, const Options& o, bool encode)
      : m_Schema(schema), m_Options(o), m_Encode(encode) {}

  std::string Source(const MessagePlan* root) {
    if (!TypeOk(root)) return "";
    size_t expanded = 0;
    int rootIndex = Visit(root, &expanded);
    if (expanded > kMaxExpandedFields) return "";
    std::string src = Prelude();
    if (m_Encode) src += kWriters;
    src += m_Tables;
    src += "local ";
    for (size_t i = 0; i < m_Bodies.size(); ++i) src += (i ? ", f" : "f") + std::to_string(i + 1);
    src += "\n";
    for (const std::string& body : m_Bodies) src += body;
    std::string rootFn = "f" + std::to_string(rootIndex);
    if (m_Encode) {
      // A collection step inside the call may run a finalizer that encodes too: such a nested
      // call must not write into the buffer in use, so it takes the general codec.
      src +=
          "local busy = false\nreturn function(t)\n  if busy then return nil end\n  busy = true\n";
      src += "  local n = " + rootFn + "(t, 0, 0)\n  local s = n and fstr(B, n)\n  busy = false\n";
      src += "  if CAP > 1048576 then CAP = 4096 B = fnew(VT, CAP) end\n  return s\nend\n";
    } else {
      // The caller (pb.decode) holds the string on its stack while the bytes are read.
      src += "return function(s, len) return " + rootFn + "(cast(U8, s), 0, len, 0) end\n";
    }
    return src;
  }

 private:
  bool TypeOk(const MessagePlan* p) const {
    if (!p || p->isMapEntry || p->fields.size() > kMaxFields) return false;
    return m_Encode || (DecodeOptionsOk(m_Options) && PlainTables(p, m_Options));
  }

  // Generates the function of p (and the types it reaches) once; returns its number (fN).
  int Visit(const MessagePlan* p, size_t* expanded) {
    auto known = m_Done.find(p);
    if (known != m_Done.end()) {
      *expanded += known->second.expanded;
      return known->second.index;
    }
    m_Active.insert(p);
    size_t mine = 0;
    for (const FieldPlan& f : p->fields) mine += f.repeated ? kArrayWeight : 1;
    std::vector<int> subs(p->fields.size(), -1);
    for (size_t i = 0; i < p->fields.size(); ++i) {
      const FieldPlan& f = p->fields[i];
      if (KindOf(f, m_Encode) != Kind::kMessage) continue;
      const MessagePlan* sub = m_Schema.Resolve(f);
      if (!TypeOk(sub) || m_Active.count(sub)) continue;  // a cycle: left to the general codec
      subs[i] = Visit(sub, &mine);
      if (mine > kMaxExpandedFields) break;
    }
    m_Active.erase(p);
    *expanded += mine;
    // Bodies are numbered in order of completion.
    int index = static_cast<int>(m_Bodies.size()) + 1;
    m_Bodies.push_back("f" + std::to_string(index) +
                       (m_Encode ? EncoderBody(p, subs) : DecoderBody(p, subs)));
    m_Done[p] = {index, mine};
    return index;
  }

  // The Lua table of an enum's names by number (decode) or numbers by name (encode).
  std::string EnumTable(const FieldPlan& f) {
    auto known = m_Enums.find(f.enumType);
    if (known != m_Enums.end()) return known->second;
    std::string name = "N" + std::to_string(m_Enums.size() + 1);
    std::string t = "local " + name + " = ";
    if (m_Encode) {
      t += "{";
      for (int i = 0; i < f.enumType->value_count(); ++i) {
        const gp::EnumValueDescriptor* v = f.enumType->value(i);
        t += '[';
        AppendQuoted(&t, v->name());
        t += "]=" + Num(v->number()) + ",";
      }
      t += "}";
    } else {
      t += EnumNamesByNumber(f);
    }
    m_Tables += t + "\n";
    m_Enums[f.enumType] = name;
    return name;
  }

  static std::string TagTest(const uint8_t* tag, int size, const char* end) {
    std::string s = "i + " + Num(size) + " <= " + end;
    for (int k = 0; k < size; ++k) s += " and p[i + " + Num(k) + "] == " + Num(tag[k]);
    return s;
  }

  // Code that reads one value of f at i (bounded by `end`) into x, or returns nil.
  std::string ReadValue(const FieldPlan& f, Kind kind, int sub, const char* end) {
    std::string e = end;
    std::string fail = " if not x then return nil end\n";
    switch (kind) {
      case Kind::kInt32:
        return "x, i = rv32(p, i, " + e + ")" + fail;
      case Kind::kUInt32:
        return "x, i = rv32(p, i, " + e + ")" + fail + "if x < 0 then x = x + 4294967296 end\n";
      case Kind::kSInt32:
        return "x, i = rv32(p, i, " + e + ")" + fail + "if x < 0 then x = x + 4294967296 end\n" +
               "if x % 2 == 0 then x = x / 2 else x = -(x + 1) / 2 end\n";
      case Kind::kInt64:
        return "x, i = rv(p, i, " + e + ")" + fail;
      case Kind::kSInt64:
        return "x, i = rv(p, i, " + e + ")" + fail +
               "if x % 2 == 0 then x = x / 2 else x = -(x + 1) / 2 end\n";
      case Kind::kBool:
        return "x, i = rv(p, i, " + e + ")" + fail + "x = x ~= 0\n";
      case Kind::kEnum: {
        std::string s = "x, i = rv32(p, i, " + e + ")" + fail;
        if (m_Options.enumAsName) s += "x = " + EnumTable(f) + "[x] or x\n";
        return s;
      }
      // Infinities and NaNs are left to the general codec: a NaN read through the FFI keeps its
      // payload, which the VM can take for a value of another type.
      case Kind::kDouble:
        return "if i + 8 > " + e + " or cast(U32P, p + i)[1] % 2147483648 >= 2146435072 " +
               "then return nil end x = cast(DP, p + i)[0] i = i + 8\n";
      case Kind::kFloat:
        return "if i + 4 > " + e + " or cast(U32P, p + i)[0] % 2147483648 >= 2139095040 " +
               "then return nil end x = cast(FP, p + i)[0] i = i + 4\n";
      case Kind::kFixed32:
        return "if i + 4 > " + e + " then return nil end x = cast(U32P, p + i)[0] i = i + 4\n";
      case Kind::kSFixed32:
        return "if i + 4 > " + e + " then return nil end x = cast(I32P, p + i)[0] i = i + 4\n";
      case Kind::kFixed64:
        // Numbers below 2^53 only (the general codec decides about the others).
        return "if i + 8 > " + e + " then return nil end\n" +
               "do local q = cast(U32P, p + i) if q[1] >= 2097152 then return nil end "
               "x = q[1] * 4294967296 + q[0] end i = i + 8\n";
      case Kind::kString:
        return "n, i = rv(p, i, " + e + ") if not n or n > " + e +
               " - i then return nil end x = fstr(p + i, n) i = i + n\n";
      case Kind::kMessage:
        return "n, i = rv(p, i, " + e + ") if not n or n > " + e +
               " - i then return nil end x = f" + Num(sub) +
               "(p, i, i + n, dp + 1) if x == nil then return nil end i = i + n\n";
      case Kind::kNone:
        break;
    }
    return "return nil\n";
  }

  // The elements of an array from `first` on, while `more` holds: one copy of `step` (which
  // reads the element into x) per element, up to kMaxElements; more elements than that give up.
  // Straight-line code keeps loops out of the type's trace.
  static std::string Unrolled(const std::string& more, const std::string& step, int first = 1) {
    std::string s;
    for (int k = first; k <= static_cast<int>(kMaxElements); ++k) {
      s += "if " + more + " then\n" + step + "a[" + Num(k) + "] = x\n";
    }
    s += "if " + more + " then return nil end\n";
    for (int k = first; k <= static_cast<int>(kMaxElements); ++k) s += "end ";
    return s + "\n";
  }

  std::string DecoderBody(const MessagePlan* p, const std::vector<int>& subs) {
    size_t count = p->fields.size();
    std::string s = " = function(p, i, e, dp)\nif dp > 100 then return nil end\nlocal x, n\n";
    if (count) {
      s += "local ";
      for (size_t i = 0; i < count; ++i)
        s += (i ? ", v" : "v") + Num(static_cast<long long>(i) + 1);
      s += "\n";
    }
    for (size_t i = 0; i < count; ++i) {
      const FieldPlan& f = p->fields[i];
      Kind kind = KindOf(f, m_Encode);
      if (kind == Kind::kNone || (kind == Kind::kMessage && subs[i] < 0)) continue;
      std::string v = "v" + Num(static_cast<long long>(i) + 1);
      if (!f.repeated) {
        s += "if " + TagTest(f.tag, f.tagSize, "e") + " then i = i + " + Num(f.tagSize) + "\n";
        s += ReadValue(f, kind, subs[i], "e") + v + " = x\nend\n";
      } else if (f.packed) {
        s += "if " + TagTest(f.packedTag, f.packedTagSize, "e") + " then i = i + " +
             Num(f.packedTagSize) + "\n";
        s += "n, i = rv(p, i, e) if not n or n > e - i then return nil end\n";
        s += "local pe, a = i + n, {}\n";
        s += Unrolled("i < pe", ReadValue(f, kind, subs[i], "pe")) + v + " = a\nend\n";
      } else {
        std::string test = TagTest(f.tag, f.tagSize, "e");
        std::string step = "i = i + " + Num(f.tagSize) + "\n" + ReadValue(f, kind, subs[i], "e");
        s += "if " + test + " then\nlocal a = {}\n" + step + "a[1] = x\n";
        s += Unrolled(test, step, 2) + v + " = a\nend\n";
      }
    }
    s += "if i ~= e then return nil end\nreturn {";
    for (size_t i = 0; i < count; ++i) {
      s += '[';
      AppendQuoted(&s, p->fields[i].field->name());
      s += "]=v" + Num(static_cast<long long>(i) + 1) + ",";
    }
    return s + "}\nend\n";
  }

  // The bytes of a tag written at n.
  static std::string PutTag(const uint8_t* tag, int size) {
    std::string s;
    for (int k = 0; k < size; ++k) s += "B[n + " + Num(k) + "] = " + Num(tag[k]) + " ";
    return s + "n = n + " + Num(size) + "\n";
  }

  // Code that checks the value x of f and writes it at n (tag first when `tag`), or returns nil.
  // `always`: zero values of fields without presence are written too (repeated elements).
  std::string WriteValue(const FieldPlan& f, Kind kind, int sub, bool tag, bool always) {
    std::string put = tag ? PutTag(f.tag, f.tagSize) : "";
    bool skipZero = !always && f.implicit && !m_Options.encodeDefaultValues;
    auto integral = [](const char* lo, const char* hi) {
      return std::string("if type(x) ~= \"number\" or x ~= floor(x) or x < ") + lo + " or x > " +
             hi + " then return nil end\n";
    };
    auto guarded = [&](std::string check, std::string write) {
      if (skipZero) return check + "if x ~= 0 then\n" + put + write + "end\n";
      return check + put + write;
    };
    switch (kind) {
      case Kind::kInt32:
        return guarded(integral("-2147483648", "2147483647"),
                       "if x >= 0 then n = wv(n, x) else n = wneg(n, x) end\n");
      case Kind::kUInt32:
        return guarded(integral("0", "4294967295"), "n = wv(n, x)\n");
      case Kind::kSInt32:
        return guarded(integral("-2147483648", "2147483647"),
                       "if x >= 0 then n = wv(n, 2 * x) else n = wv(n, -2 * x - 1) end\n");
      case Kind::kInt64:
        return guarded(integral("-9007199254740992", "9007199254740992"),
                       "if x >= 0 then n = wv(n, x) else n = wneg(n, x) end\n");
      case Kind::kSInt64:
        return guarded(integral("-4503599627370496", "4503599627370496"),
                       "if x >= 0 then n = wv(n, 2 * x) else n = wv(n, -2 * x - 1) end\n");
      case Kind::kEnum:
        return guarded("if type(x) == \"string\" then x = " + EnumTable(f) +
                           "[x] if x == nil then return nil end\n"
                           "elseif type(x) ~= \"number\" or x ~= floor(x) or x < -2147483648 or "
                           "x > 2147483647 then return nil end\n",
                       "if x >= 0 then n = wv(n, x) else n = wneg(n, x) end\n");
      case Kind::kBool: {
        std::string check =
            "if x == true then x = 1 elseif x == false then x = 0 else return nil end\n";
        return guarded(check, "B[n] = x n = n + 1\n");
      }
      case Kind::kDouble:
      case Kind::kFloat: {
        bool d = kind == Kind::kDouble;
        std::string check = "if type(x) ~= \"number\" then return nil end\n";
        // A zero without presence is written only when its sign bit is set: the general codec
        // sorts that out.
        if (skipZero) check += "if x == 0 then return nil end\n";
        return check + put +
               (d ? "cast(DW, B + n)[0] = x n = n + 8\n" : "cast(FW, B + n)[0] = x n = n + 4\n");
      }
      case Kind::kFixed32:
        return guarded(integral("0", "4294967295"), "cast(U32W, B + n)[0] = x n = n + 4\n");
      case Kind::kSFixed32:
        return guarded(integral("-2147483648", "2147483647"),
                       "cast(I32W, B + n)[0] = x n = n + 4\n");
      case Kind::kFixed64:
        return guarded(integral("-9007199254740992", "9007199254740992"),
                       "do local hi = floor(x / 4294967296) local q = cast(U32W, B + n) "
                       "q[0] = x - hi * 4294967296 if hi < 0 then hi = hi + 4294967296 end "
                       "q[1] = hi end n = n + 8\n");
      case Kind::kString: {
        std::string s = "if type(x) ~= \"string\" then return nil end\nl = #x\n";
        std::string write = "if n + l + 16 > CAP then grow(n + l + 16) end\n" + put +
                            "n = wv(n, l) fcopy(B + n, x, l) n = n + l\n";
        if (skipZero) return s + "if l ~= 0 then\n" + write + "end\n";
        return s + write;
      }
      case Kind::kMessage:
        return "if type(x) ~= \"table\" then return nil end\n"
               "if n + 16 > CAP then grow(n + 16) end\n" +
               put + "local s = n + 1\nn = f" + Num(sub) +
               "(x, s, dp + 1) if n == nil then return nil end\nn = fix(s, n)\n";
      case Kind::kNone:
        break;
    }
    return "return nil\n";
  }

  std::string EncoderBody(const MessagePlan* p, const std::vector<int>& subs) {
    std::string s = " = function(t, n, dp)\nif dp > 100 then return nil end\nlocal x, l\n";
    for (size_t i = 0; i < p->fields.size(); ++i) {
      const FieldPlan& f = p->fields[i];
      Kind kind = KindOf(f, m_Encode);
      std::string get = "rawget(t, ";
      AppendQuoted(&get, f.field->name());
      get += ")";
      if (kind == Kind::kNone || (kind == Kind::kMessage && subs[i] < 0)) {
        s += "if " + get + " ~= nil then return nil end\n";
        continue;
      }
      if (!f.repeated) {
        s += "x = " + get + "\nif x ~= nil then\n";
        if (kind != Kind::kString && kind != Kind::kMessage)
          s += "if n + 16 > CAP then grow(n + 16) end\n";
        s += WriteValue(f, kind, subs[i], true, false) + "end\n";
        continue;
      }
      s += "do local a = " + get +
           "\nif a ~= nil then\nif type(a) ~= \"table\" then return nil end\n";
      bool scalar = kind != Kind::kString && kind != Kind::kMessage;
      // Arrays of up to kMaxElements, in straight-line code (see Unrolled).
      s += "local c = #a\nif c > " + Num(kMaxElements) + " then return nil end\n";
      std::string each = scalar ? "if n + 16 > CAP then grow(n + 16) end\n" : "";
      each += WriteValue(f, kind, subs[i], !f.packed, true);
      if (f.packed) {
        s += "if c > 0 then\nif n + 16 > CAP then grow(n + 16) end\n";
        s += PutTag(f.packedTag, f.packedTagSize) + "local s = n + 1 n = s\n";
      }
      for (size_t k = 1; k <= kMaxElements; ++k) {
        s += "if c >= " + Num(static_cast<long long>(k)) + " then\nx = rawget(a, " +
             Num(static_cast<long long>(k)) + ")\n" + each + "end\n";
      }
      if (f.packed) s += "n = fix(s, n)\nend\n";
      s += "end end\n";
    }
    return s + "return n\nend\n";
  }

  Schema& m_Schema;
  const Options& m_Options;
  bool m_Encode;
  struct Done {
    int index;        // fN
    size_t expanded;  // its fields with its nested types expanded
  };
  std::unordered_map<const MessagePlan*, Done> m_Done;
  std::unordered_set<const MessagePlan*> m_Active;
  std::unordered_map<const gp::EnumDescriptor*, std::string> m_Enums;
  std::vector<std::string> m_Bodies;
  std::string m_Tables;
};

// Pushes the module `name` of the state, loaded as require would load it (from the loaded
// table, else from its preload entry), or false when there is none.
void PushModule(lua_State* L, const char* name) {
  int top = lua_gettop(L);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  int loaded = top + 1;
  if (lua_istable(L, loaded)) {
    lua_getfield(L, loaded, name);
    if (lua_istable(L, -1)) {
      lua_replace(L, loaded);
      lua_settop(L, loaded);
      return;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, name);
      lua_pushstring(L, name);
      if (lua_isfunction(L, -2) && lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_setfield(L, loaded, name);
        lua_replace(L, loaded);
        lua_settop(L, loaded);
        return;
      }
    }
  }
  lua_settop(L, top);
  lua_pushboolean(L, 0);
}

// Whether the JIT compiler is on: the interpreter runs FFI code far slower than the general
// codec, so fast paths are built only while it is.
bool JitOn(lua_State* L) {
  PushModule(L, "jit");
  bool on = false;
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "status");
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0) on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return on;
}

// Compiles the fast function of p and leaves it on the stack; false when there is none.
bool BuildFast(lua_State* L, PbState* s, const MessagePlan* p, bool encode) {
  if (!JitOn(L)) return false;
  std::string src = encode ? FastEncoderSource(s->schema, p, s->options)
                           : FastDecoderSource(s->schema, p, s->options);
  int top = lua_gettop(L);
  if (src.empty() || luaL_loadbuffer(L, src.data(), src.size(), "=pb.fast") != 0) {
    lua_settop(L, top);
    return false;
  }
  PushModule(L, "ffi");
  lua_pushlightuserdata(L, reinterpret_cast<void*>(&PbFastMemmove));
  if (!lua_istable(L, -2) || lua_pcall(L, 2, 1, 0) != 0 || !lua_isfunction(L, -1)) {
    lua_settop(L, top);
    return false;
  }
  return true;
}

// Where the compiled function of a plan is kept in the Lua cache table.
int FastKey(const MessagePlan* p, bool encode) {
  return -(1 << 28) - 2 * p->luaSlot - (encode ? 1 : 0);
}

}  // namespace

std::string FastDecoderSource(Schema& schema, const MessagePlan* p, const Options& o) {
  return Generator(schema, o, false).Source(p);
}

std::string FastEncoderSource(Schema& schema, const MessagePlan* p, const Options& o) {
  return Generator(schema, o, true).Source(p);
}

bool PushFastCodec(lua_State* L, PbState* s, int cache, const MessagePlan* p, bool encode) {
  if (!s->fastEnabled || (encode ? s->options.encodeHooks : s->options.decodeHooks)) return false;
  FastCodecState& st = p->fast[encode ? 1 : 0];
  if (st.generation != s->fastGeneration) st = FastCodecState{s->fastGeneration};
  switch (st.stage) {
    case FastCodecState::kWarming:
      if (++st.calls < kFastWarmCalls) return false;
      st.calls = 0;
      if (s->fastTypes[encode ? 1 : 0] >= kMaxFastTypes || !BuildFast(L, s, p, encode)) {
        st.stage = FastCodecState::kNone;
        return false;
      }
      ++s->fastTypes[encode ? 1 : 0];
      lua_pushvalue(L, -1);
      lua_rawseti(L, cache, FastKey(p, encode));
      st.stage = FastCodecState::kRunning;
      return true;
    case FastCodecState::kRunning:
      lua_rawgeti(L, cache, FastKey(p, encode));
      if (lua_isfunction(L, -1)) return true;
      lua_pop(L, 1);  // the cache was rebuilt under it: warm up again
      st = FastCodecState{s->fastGeneration};
      return false;
    case FastCodecState::kNone:
      break;
  }
  return false;
}

bool PushJitFfi(lua_State* L) {
  if (!JitOn(L)) return false;
  PushModule(L, "ffi");
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool PushFastCodecNow(lua_State* L, std::string_view type, bool encode) {
  PbState* s = GetState(L);
  const MessagePlan* p = s ? s->schema.FindMessage(type) : nullptr;
  return p && BuildFast(L, s, p, encode);
}

const char* FastCodecStageName(lua_State* L, std::string_view type, bool encode) {
  PbState* s = GetState(L);
  const MessagePlan* p = s ? s->schema.FindMessage(type) : nullptr;
  if (!p) return "unknown type";
  const FastCodecState& st = p->fast[encode ? 1 : 0];
  if (st.generation != s->fastGeneration) return "warming";
  switch (st.stage) {
    case FastCodecState::kWarming:
      return "warming";
    case FastCodecState::kRunning:
      return "running";
    case FastCodecState::kNone:
      break;
  }
  return "none";
}

void ResetFastPaths(PbState* s) {
  ++s->fastGeneration;
  s->fastTypes[0] = s->fastTypes[1] = 0;
  s->cacheGeneration = 0;  // the Lua cache, which holds the compiled functions, is rebuilt
}

void SetFastPathsEnabled(lua_State* L, bool enabled) {
  if (PbState* s = GetState(L)) s->fastEnabled = enabled;
}

}  // namespace bridge::pb
