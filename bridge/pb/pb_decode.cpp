// pb.decode: wire bytes of a message type to a Lua table (the general decoder; the fast paths of
// bridge/pb/pb_fast.h come first when a type has one).
#include <algorithm>
#include <cstring>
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

class Decoder {
 public:
  Decoder(lua_State* L, PbState* s, int cache)
      : m_L(L),
        m_State(s),
        m_Cache(cache),
        m_Flat(!s->options.decodeHooks && !s->options.decodeDefaultMessage),
        m_EnumNames(!s->options.decodeHooks && s->options.enumAsName) {}

  // Decodes the bytes of r into the existing table at t. On failure the error text is in m_Error.
  bool Message(const MessagePlan* p, WireReader& r, int t, int depth, uint32_t group) {
    if (!Fields(p, r, Target{t, 0, 0, 0, nullptr}, depth, group)) return false;
    if (!p->oneofs.empty()) SetOneofNames(p, t);
    return true;
  }

  // Decodes the bytes of r into a new message table left on top of the stack, with the defaults
  // and absent-field tables the switches ask for. Without defaults to copy, every field's value
  // is collected in a stack slot and the table is made at the end by the type's constructor (a
  // Lua function returning a table constructor whose keys are all the field names: the table
  // comes out with every key's slot in place, so no key is inserted one by one). Enum values
  // that go to names reach the constructor as numbers, and it names them (a look-up in compiled
  // code instead of making the name's string from C).
  bool NewMessage(const MessagePlan* p, WireReader& r, int depth, uint32_t group) {
    lua_State* L = m_L;
    if (!UsesSlots(p)) {
      lua_createtable(L, 0, static_cast<int>(std::min<size_t>(p->fields.size(), 64)));
      int t = lua_gettop(L);
      Prefill(p, t);
      if (!Message(p, r, t, depth, group)) return false;
      FillAbsent(p, t);
      CallHook(p);
      return true;
    }
    if (depth > kMaxDepth) return Fail("message nesting too deep");
    const bool flat = m_Flat && FlatLayout(p);
    int n = flat ? p->flatCount : static_cast<int>(p->fields.size());
    if (!lua_checkstack(L, n + 8)) return Fail("out of stack space");
    PushConstructor(p, (flat ? kConstructorFlat : 0) | (m_EnumNames ? kConstructorEnumNames : 0));
    int base = lua_gettop(L);
    // Slot base + planIndex (or the slot of the flat layout) holds that field's value. Fields
    // usually come in number order, so a value is pushed straight into its slot, the skipped
    // slots filled with nil on the way.
    if (!Fields(p, r, Target{0, base, 0, 0, flat ? p->flatSlots.data() : nullptr}, depth, group))
      return false;
    lua_settop(L, base + n);
    lua_call(L, n, 1);  // the table takes the constructor's place
    FillAbsent(p, base);
    if (!p->oneofs.empty()) SetOneofNames(p, base);
    CallHook(p);
    return true;
  }

  // Calls the decode hook of p (when the switch is on) with the table on top, which the hook's
  // result replaces unless it is nil.
  void CallHook(const MessagePlan* p) {
    if (m_State->options.decodeHooks) RunHook(p);
  }
  [[gnu::noinline]] void RunHook(const MessagePlan* p) { RunHook(p->fullName.c_str()); }
  // The same for the value on top decoded as the type of that full name (with the dot).
  [[gnu::noinline]] void RunHook(const char* type) {
    if (m_State->hooksRef[0] == LUA_NOREF) return;
    lua_State* L = m_L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_State->hooksRef[0]);
    lua_getfield(L, -1, type);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return;
    }
    lua_pushvalue(L, -2);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
    } else {
      lua_replace(L, -2);
    }
  }

  // Names the member present of each oneof: t[oneof name] = member name.
  [[gnu::noinline]] void SetOneofNames(const MessagePlan* p, int t) {
    lua_State* L = m_L;
    for (const MessagePlan::Oneof& o : p->oneofs) {
      for (int i : o.members) {
        const std::string& member = p->fields[static_cast<size_t>(i)].field->name();
        lua_pushlstring(L, member.data(), member.size());
        lua_rawget(L, t);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present) continue;
        lua_pushlstring(L, o.name.data(), o.name.size());
        lua_pushlstring(L, member.data(), member.size());
        lua_rawset(L, t);
        break;
      }
    }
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

  // Gives absent repeated and message fields empty tables, under the switches: repeated fields
  // whenever default values are filled in too.
  void FillAbsent(const MessagePlan* p, int t) {
    const Options& o = m_State->options;
    bool defaults = DefaultsOf(p) != DefaultsMode::kNone;
    if (!o.decodeDefaultArray && !o.decodeDefaultMessage && !defaults) return;
    lua_State* L = m_L;
    for (const FieldPlan& f : p->fields) {
      bool array = f.repeated && (o.decodeDefaultArray || defaults);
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
  // slots: the flat layout in force (MessagePlan::flatSlots), or nullptr (slot = planIndex).
  struct Target {
    int t;
    int base;
    int names;
    int filled;
    const int32_t* slots;
  };
  // The stack slot (after base) of field f, which is not a sub-message taken in.
  static int SlotOf(const FieldPlan& f, const Target& to) {
    return to.slots ? to.slots[f.planIndex - 1] : f.planIndex;
  }

  // Sub-messages taken into their parent's slots: singular message fields outside oneofs of a
  // proto2 type of at most this many fields, each a plain scalar, without oneofs. Their values
  // go into slots after a slot that marks the field present, and the parent's constructor makes
  // their table (in compiled code, where a call from C per sub-message costs much more).
  static constexpr size_t kMaxFlatFields = 8;
  static const MessagePlan* FlatSub(const MessagePlan* p, const FieldPlan& f) {
    if (f.type != FD::TYPE_MESSAGE || f.repeated || f.isMap || f.oneof >= 0) return nullptr;
    const MessagePlan* sub = Schema::Resolve(f);
    if (!sub || sub == p || sub->proto3 || sub->isMapEntry || !sub->oneofs.empty() ||
        sub->fields.empty() || sub->fields.size() > kMaxFlatFields)
      return nullptr;
    for (const FieldPlan& sf : sub->fields) {
      if (!sf.plainScalar) return nullptr;
    }
    return sub;
  }
  // Whether p's tables are made over a flat layout (making it on first use).
  static bool FlatLayout(const MessagePlan* p) {
    if (p->flatLayout == 0) {
      p->flatLayout = 1;
      std::vector<int32_t> slots;
      int32_t slot = 0;
      bool any = false;
      for (const FieldPlan& f : p->fields) {
        if (const MessagePlan* sub = FlatSub(p, f)) {
          slots.push_back(-(slot + 1));
          slot += 1 + static_cast<int32_t>(sub->fields.size());
          any = true;
        } else {
          slots.push_back(++slot);
        }
      }
      if (any && static_cast<size_t>(slot) <= kMaxSlots + kMaxFlatFields * 4) {
        p->flatSlots = std::move(slots);
        p->flatCount = slot;
        p->flatLayout = 2;
      }
    }
    return p->flatLayout == 2;
  }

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

  // Enum fields whose constructor slot takes the number (under kConstructorEnumNames): singular
  // ones of enums of at most this many values.
  static constexpr int kMaxNamedEnumValues = 64;
  static bool NamedByConstructor(const FieldPlan& f) {
    return f.type == FD::TYPE_ENUM && !f.repeated &&
           f.enumType->value_count() <= kMaxNamedEnumValues;
  }

  // Pushes the constructor of a plan's tables (variant: ConstructorVariant flags): a function of
  // one parameter per stack slot, returning {["name1"] = v1, ...}. Without the flat layout the
  // slots are the fields in plan (number) order; over it (MessagePlan::flatSlots) a sub-message
  // taken in is `vm and {[...]=vm+1, ...} or nil`. With enum names, a slot of a field that
  // NamedByConstructor takes is `E[k][v] or v` (a number without a name stays a number), E the
  // tables of names by number of the enums met, one per enum type.
  void PushConstructor(const MessagePlan* p, int variant) {
    PushCompiled(m_L, m_Cache, ConstructorKey(p, variant), [p, variant] {
      const bool flat = (variant & kConstructorFlat) != 0;
      const bool names = (variant & kConstructorEnumNames) != 0;
      std::vector<const gp::EnumDescriptor*> enums;
      std::string tables;
      auto value = [&](const FieldPlan& f, int32_t slot) {
        std::string v = "v" + std::to_string(slot);
        if (!names || !NamedByConstructor(f)) return v;
        size_t k = std::find(enums.begin(), enums.end(), f.enumType) - enums.begin();
        if (k == enums.size()) {
          enums.push_back(f.enumType);
          tables += EnumNamesByNumber(f) + ",";
        }
        return "E[" + std::to_string(k + 1) + "][" + v + "] or " + v;
      };
      const auto count = flat ? p->flatCount : static_cast<int32_t>(p->fields.size());
      std::string src = "function(";
      for (int32_t i = 1; i <= count; ++i) src += (i > 1 ? ",v" : "v") + std::to_string(i);
      src += ") return {";
      for (size_t i = 0; i < p->fields.size(); ++i) {
        const FieldPlan& f = p->fields[i];
        const int32_t slot = flat ? p->flatSlots[i] : static_cast<int32_t>(i + 1);
        src += '[';
        AppendQuoted(&src, f.field->name());
        if (slot > 0) {
          src += "]=" + value(f, slot) + ",";
          continue;
        }
        const MessagePlan* sub = Schema::Resolve(f);
        src += "]=v" + std::to_string(-slot) + " and {";
        for (size_t k = 0; k < sub->fields.size(); ++k) {
          src += '[';
          AppendQuoted(&src, sub->fields[k].field->name());
          src += "]=" + value(sub->fields[k], -slot + 1 + static_cast<int32_t>(k)) + ",";
        }
        src += "} or nil,";
      }
      src += "} end";
      return enums.empty() ? "return " + src : "local E = {" + tables + "}\nreturn " + src;
    });
  }

  bool Fields(const MessagePlan* p, WireReader& r, Target to, int depth, uint32_t group) {
    lua_State* L = m_L;
    if (depth > kMaxDepth) return Fail("message nesting too deep");
    // Slots: NewMessage made room for them and for what a field pushes meanwhile.
    if (!to.base) {
      if (!lua_checkstack(L, 8)) return Fail("out of stack space");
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
        ok = Scalar(*f, r, true);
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
    const int32_t* slotMap = to.slots;
    int filled = to.filled;
    WireReader in = r;
    const char* taken = in.Pos();  // the end of the last field taken
    while (!in.AtEnd()) {
      uint64_t tag;
      if (!in.ReadVarint(&tag) || (tag >> 3) >= small) break;
      int16_t i = byNumber[tag >> 3];
      if (i < 0) break;
      const FieldPlan& f = fields[i];
      const int slot = slotMap ? slotMap[i] : f.planIndex;
      if (tag != f.slotTag || slot <= filled) break;
      if (slot > filled + 1) {
        lua_settop(L, base + slot - 1);  // nil for the fields skipped
        filled = slot - 1;
      }
      if (!Scalar(f, in, true)) break;
      filled = slot;
      taken = in.Pos();
    }
    r.SetPos(taken);
    to.filled = filled;
  }

  // Storing a field's value: BeginStore, push the value, EndStore.
  void BeginStore(const FieldPlan& f, Target& to) {
    if (!to.base) {
      lua_rawgeti(m_L, to.names, f.nameIndex);
    } else if (SlotOf(f, to) > to.filled + 1) {
      lua_settop(m_L, to.base + SlotOf(f, to) - 1);  // nil for the fields skipped
      to.filled = SlotOf(f, to) - 1;
    }
  }
  void EndStore(const FieldPlan& f, Target& to) {
    if (!to.base) {
      lua_rawset(m_L, to.t);
    } else if (SlotOf(f, to) > to.filled) {
      to.filled = SlotOf(f, to);  // pushed straight into its slot
    } else {
      lua_replace(m_L, to.base + SlotOf(f, to));
    }
  }
  // Pushes the field's current value.
  void PushValue(const FieldPlan& f, const Target& to) {
    if (!to.base) {
      lua_rawgeti(m_L, to.names, f.nameIndex);
      lua_rawget(m_L, to.t);
    } else if (SlotOf(f, to) <= to.filled) {
      lua_pushvalue(m_L, to.base + SlotOf(f, to));
    } else {
      lua_pushnil(m_L);
    }
  }

  // Pushes one scalar of field f read from r; false when the bytes are truncated. intoSlot: the
  // value goes to a constructor slot (which names enums under m_EnumNames).
  [[gnu::always_inline]] bool Scalar(const FieldPlan& f, WireReader& r, bool intoSlot = false) {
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
        if (o.int64 != Int64Mode::kNumber && !f.EnumName(n)) {
          PushUInt64(L, o, v);  // a value without a name reads as the 64-bit integer it is
        } else if (intoSlot && m_EnumNames && NamedByConstructor(f)) {
          lua_pushnumber(L, n);
          return true;
        } else if (const std::string* name = o.enumAsName ? f.EnumName(n) : nullptr) {
          lua_pushlstring(L, name->data(), name->size());
        } else {
          lua_pushnumber(L, n);  // unknown values keep their number
        }
        if (o.decodeHooks) RunHook(("." + f.enumType->full_name()).c_str());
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
    if (to.base && SlotOf(f, to) > to.filled) {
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
      lua_replace(L, to.base + SlotOf(f, to));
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
        if (SlotOf(other, to) > to.filled) continue;  // not reached: nil already
        lua_pushnil(m_L);
        lua_replace(m_L, to.base + SlotOf(other, to));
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
    if (to.slots && to.slots[f.planIndex - 1] < 0) return FlatMessage(f, r, to, depth);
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
      // A message field met twice merges into the first, as libprotobuf does (a slot not reached
      // yet holds none).
      if (!to.base || SlotOf(f, to) <= to.filled) {
        PushValue(f, to);
        if (lua_istable(L, -1)) {
          if (!SubMessage(f, r, depth)) return false;
          lua_pop(L, 1);
          return true;
        }
        lua_pop(L, 1);
      }
      BeginStore(f, to);
      if (!NewSubMessage(f, r, depth)) return false;
      EndStore(f, to);
      return true;
    }
    BeginStore(f, to);
    if (!Scalar(f, r, to.base != 0)) return false;
    EndStore(f, to);
    return true;
  }

  // A sub-message taken into the slots of its parent (see FlatLayout): marks it present and
  // decodes its fields into the slots after the mark (merging with those met before).
  bool FlatMessage(const FieldPlan& f, WireReader& r, Target& to, int depth) {
    lua_State* L = m_L;
    const int mark = -to.slots[f.planIndex - 1];
    const MessagePlan* sub = Schema::Resolve(f);
    const int ns = static_cast<int>(sub->fields.size());
    std::string_view bytes;
    if (!r.ReadBytes(&bytes)) return false;
    const bool first = mark > to.filled;  // its slots not on the stack yet
    if (first) {
      lua_settop(L, to.base + mark - 1);  // nil for the fields skipped
      lua_pushboolean(L, 1);
      to.filled = mark;
    } else {
      lua_pushboolean(L, 1);
      lua_replace(L, to.base + mark);
    }
    WireReader inner(bytes.data(), bytes.data() + bytes.size());
    if (!Fields(sub, inner, Target{0, to.base + mark, 0, first ? 0 : ns, nullptr}, depth + 1, 0))
      return false;
    if (first) {
      lua_settop(L, to.base + mark + ns);
      to.filled = mark + ns;
    }
    return true;
  }

  // Appends an unpacked element of a repeated scalar field, with the elements of the same field
  // that directly follow it (the usual layout), to the field's array.
  bool RepeatedScalars(const FieldPlan& f, WireReader& r, Target& to) {
    lua_State* L = m_L;
    // The run: this element and those right after it that start with the same tag bytes.
    const int run = r.CountRun(f.wireType, f.tag, f.tagSize);
    const int hint = std::min(run, 1 << 16);
    int array;
    int n = 0;
    bool fresh = to.base && SlotOf(f, to) > to.filled;  // no array yet
    if (fresh) {
      // A new array straight into its slot, which is the stack top.
      BeginStore(f, to);
      lua_createtable(L, hint, 0);
      EndStore(f, to);
      array = to.base + SlotOf(f, to);
    } else {
      PushContainer(f, to, hint);
      array = lua_gettop(L);
      n = static_cast<int>(lua_objlen(L, array));
    }
    WireReader in = r;  // the cursor in registers across the calls
    for (int i = 0;;) {
      if (!Scalar(f, in)) return false;
      lua_rawseti(L, array, ++n);
      if (++i == run) break;
      in.Skip(f.tagSize);  // the same tag, as seen above
    }
    r = in;
    if (!fresh) lua_pop(L, 1);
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
      CallHook(sub);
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
  const bool m_Flat;       // whether sub-messages may be taken into their parent's slots
  const bool m_EnumNames;  // whether constructors name the enum values (kConstructorEnumNames)
  const char* m_Error = nullptr;
};

}  // namespace

bool DecodeFields(lua_State* L, PbState* s, int cache, const MessagePlan* p, std::string_view data,
                  const char** error) {
  Decoder d(L, s, cache);
  WireReader r(data.data(), data.data() + data.size());
  lua_newtable(L);
  int t = lua_gettop(L);
  d.Prefill(p, t);
  if (!d.Message(p, r, t, 0, 0)) {
    *error = d.Error();
    return false;
  }
  d.FillAbsent(p, t);
  lua_settop(L, t);
  return true;
}

// pb.decode(type, data[, table]) -> table | nil, error
int Decode(lua_State* L) {
  CheckTypeName(L, 1);
  // Each look at an argument is a call into Lua: the types are taken once.
  const int dataType = lua_type(L, 2);
  std::string_view data;
  if (dataType == LUA_TSTRING) {
    size_t len;
    const char* bytes = lua_tolstring(L, 2, &len);
    data = std::string_view(bytes, len);
  } else if (dataType > LUA_TNIL) {
    data = CheckData(L, 2);
  }
  const bool into = lua_type(L, 3) > LUA_TNIL;  // a table to decode into
  if (into) luaL_checktype(L, 3, LUA_TTABLE);
  lua_settop(L, 3);
  PbState* s = UpState(L);
  // A hook or a finalizer may switch states, or load or clear types: this state stays alive, and
  // the types the call began with, until it ends. With the hooks on, its "pb.State" object too
  // (the hooks it holds keep running).
  StateInUse inUse(s);
  int cache = 4;
  if (s->options.decodeHooks) {
    PushCurrentState(L);
    ++cache;
  }
  PushCache(L, s);
  const MessagePlan* p = LookupPlan(L, s, cache, 1);
  if (!p) return luaL_error(L, "type '%s' does not exists", lua_tostring(L, 1));
  if (!into && dataType == LUA_TSTRING && PushFastCodec(L, s, cache, p, false)) {
    lua_pushvalue(L, 2);
    lua_pushnumber(L, static_cast<lua_Number>(data.size()));
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  const int top = cache;
  Decoder d(L, s, cache);
  WireReader r(data.data(), data.data() + data.size());
  bool ok;
  if (!into) {
    ok = d.NewMessage(p, r, 0, 0);
  } else {
    lua_pushvalue(L, 3);
    ok = d.Message(p, r, top + 1, 0, 0);
    if (ok) {
      d.FillAbsent(p, top + 1);
      d.CallHook(p);
    }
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

}  // namespace bridge::pb
