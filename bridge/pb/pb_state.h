// The type states of the pb modules: each holds a schema, the switches set by pb.option, the hooks
// and the Lua-side caches of the codec. Each is owned by a "pb.State" userdata and destroyed by its
// __gc; one of them is the current state of the lua_State (anchored in the registry), and
// pb.state makes, switches and restores them. Main thread only. The helpers here read and push
// 64-bit integers in the representation the switches select.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "bridge/pb/pb_schema.h"
#include "bridge/pb/pb_wire.h"

namespace bridge::pb {

enum class Int64Mode { kNumber, kString, kHexString };
enum class DefaultsMode { kAuto, kNone, kCopy, kMetatable };

struct Options {
  bool enumAsName = true;
  Int64Mode int64 = Int64Mode::kNumber;
  DefaultsMode defaults = DefaultsMode::kAuto;
  bool encodeDefaultValues = false;
  bool decodeDefaultArray = false;
  bool decodeDefaultMessage = false;
  bool decodeHooks = false;  // pb.decode calls the pb.hook functions
  bool encodeHooks = false;  // pb.encode calls the pb.encode_hook functions
  bool encodeOrder = false;  // map entries are written in key order
};

// Lookups keyed by the address of an interned Lua string. Every key string is anchored in the
// Lua cache table (see bridge/pb/pb_codec.h) for as long as the entry exists, so an address is
// never reused by another string while it is in here; the maps are emptied whenever that table is
// dropped.
struct StringKeyCache {
  struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
  };
  static constexpr size_t kMaxEntries = 4096;  // names past this are looked up each time

  std::unordered_map<const void*, const MessagePlan*> plans;  // type name -> plan
  const void* lastName = nullptr;                             // the last type name looked up
  const MessagePlan* lastPlan = nullptr;
  // (enum descriptor, value name) -> number
  std::unordered_map<std::pair<const void*, const void*>, int32_t, PairHash> enumNumbers;
  uint64_t epoch = 0;  // bumped by Clear: a call that began before keeps out of the new entries

  void Clear() {
    ++epoch;
    plans.clear();
    enumNumbers.clear();
    lastName = nullptr;
    lastPlan = nullptr;
  }
};

// Where the encode readers compiled over the FFI (see pb_encode.cpp) leave what they read of a
// table: a number or a length per field, the string fields' data, the elements of short arrays
// and the fields of small nested messages. Each encode of a message takes the slots from
// PbState::readerTop on, and keeps them while it runs (nested messages take the ones after).
struct ReaderSlots {
  static constexpr size_t kSize = 8192;
  double numbers[kSize];
  const char* strings[kSize];
};

struct PbState {
  Schema schema;
  Options options;
  WireBuffer scratch;        // pb.encode's output when no buffer is given
  bool scratchBusy = false;  // set while an encode writes into `scratch`
  int cacheRef = LUA_NOREF;  // registry ref of the Lua cache table (see bridge/pb/pb_codec.h)
  uint64_t cacheGeneration = 0;
  StringKeyCache keys;          // valid with the Lua cache table at cacheRef
  uint32_t markingReaders = 0;  // encode readers with a word of number fields, in that table
  std::unique_ptr<ReaderSlots> readerSlots;  // made with the first function over the FFI
  size_t readerTop = 0;                      // the first slot not taken
  bool fastEnabled = true;      // whether pb.encode / pb.decode may take their compiled fast paths
  uint64_t fastGeneration = 1;  // bumped when every fast path must be built again
  uint32_t fastTypes[2] = {};   // types given a fast path since, for decode and for encode
  int hooksRef[2] = {LUA_NOREF, LUA_NOREF};  // registry refs of the hook tables (decode, encode),
                                             // keyed by the type's full name with the dot
  uint32_t calls = 0;                        // StateInUse in force
  bool orphaned = false;                     // its "pb.State" object was collected while calls ran
};

// Held by every encode and decode call (pb.encode, pb.decode, pb.pack, pb.unpack) while it runs,
// a Lua error unwinding through it included (LuaJIT unwinds C++ frames): the types the call
// began with stay alive (Schema::Hold), and so does the state when a finalizer makes another
// one current and its "pb.State" object is collected meanwhile (the last call to end frees it;
// the Lua references of the state are dropped at once). No Lua call in here: it runs while an
// error unwinds.
class StateInUse {
 public:
  explicit StateInUse(PbState* s) : m_State(s) {
    ++s->calls;
    s->schema.Hold();
  }
  ~StateInUse() {
    m_State->schema.Release();
    if (--m_State->calls == 0 && m_State->orphaned) delete m_State;
  }
  StateInUse(const StateInUse&) = delete;
  StateInUse& operator=(const StateInUse&) = delete;

 private:
  PbState* m_State;
};

// Takes the reader slots [from, end) of a state while the encode of a message uses them (from:
// the state's readerTop), and gives them back when it ends.
struct ReaderSlotsTaken {
  ReaderSlotsTaken(PbState* s, size_t from, size_t end) : state(s), mine(from) {
    s->readerTop = end;
  }
  ~ReaderSlotsTaken() { state->readerTop = mine; }
  ReaderSlotsTaken(const ReaderSlotsTaken&) = delete;
  ReaderSlotsTaken& operator=(const ReaderSlotsTaken&) = delete;
  PbState* state;
  size_t mine;
};

// What the functions of the pb modules hold as their upvalue: the current state, and the registry
// ref of its "pb.State" object, which keeps it alive.
struct StateBox {
  PbState* current = nullptr;  // nullptr once the Lua state is closing
  int currentRef = LUA_NOREF;
};

inline constexpr char kStateMeta[] = "pb.State";

// The current state of L, created on first use (nullptr once the Lua state is closing). Keeps
// nothing on the stack.
PbState* GetState(lua_State* L);

// Pushes the current state's "pb.State" object (so that a call which may run Lua code keeps its
// state alive even when that code switches states). Upvalue 1 must be the box.
inline void PushCurrentState(lua_State* L) {
  auto* box = static_cast<StateBox*>(lua_touserdata(L, lua_upvalueindex(1)));
  lua_rawgeti(L, LUA_REGISTRYINDEX, box->currentRef);
}

// pb.state() -> the current state; pb.state(nil) discards the current state (a fresh one takes
// its place), pb.state(state) makes that one current; both return the state that was current.
// Upvalue 1: the box.
int SwitchState(lua_State* L);

// Registers `fns` into the table on top of the stack, each as a closure with the state as its
// only upvalue.
void RegisterWithState(lua_State* L, const luaL_Reg* fns);
// Records the module table on top of the stack as package.loaded[name] (so that require finds
// it however it was opened); leaves the stack as it was.
void SetLoaded(lua_State* L, const char* name);

// The state of a function registered with RegisterWithState; raises a Lua error once the state
// is gone (finalizers running while the Lua state closes).
inline PbState* UpState(lua_State* L) {
  PbState* s = static_cast<StateBox*>(lua_touserdata(L, lua_upvalueindex(1)))->current;
  if (!s) luaL_error(L, "pb: the Lua state is closing");
  return s;
}

// Pushes a 64-bit integer: under int64_as_number always a number (the nearest double past 2^53);
// under the string switches a number within the 32-bit ranges, else a string with the '#' prefix
// (decimal, or "#0x" and upper-case hexadecimal digits of the two's-complement bits).
void PushInt64(lua_State* L, const Options& options, int64_t v);
void PushUInt64(lua_State* L, const Options& options, uint64_t v);

// Reads an integer argument or field value: a number with an integral value in range, a string
// holding a decimal or "0x" hexadecimal integer (optionally '#'-prefixed and signed), or a host
// 64-bit integer whose tostring() gives such digits followed by "LL" or "ULL". Returns false when
// the value is none of these.
bool ToInt64Bits(lua_State* L, int idx, uint64_t* out);

// Parses the integer text forms above (without the LL/ULL suffixes).
bool ParseInteger(std::string_view s, uint64_t* out);

}  // namespace bridge::pb
