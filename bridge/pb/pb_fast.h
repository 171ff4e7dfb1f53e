// The compiled fast paths of pb.encode and pb.decode. For a message type and the switches in
// force, the codec generates Lua source (over LuaJIT's FFI) of a decoder that reads the common
// layout (known fields in number order, each once, values of the usual sizes) straight into a
// table constructor, and of an encoder that writes tables holding the usual value types; the JIT
// compiles them into straight-line machine code. Everything else (unknown or repeated-out-of-order
// fields, 64-bit values beyond 2^53, maps, groups, oneofs, values of other Lua types, errors) makes
// the fast path give up, and the general codec (pb_encode.cpp, pb_decode.cpp) does the whole call
// again: that codec is the reference, the fast paths only ever return what it would. pb.encode and
// pb.decode call a type's compiled function from C, so that each type's code gets a trace of its
// own whatever the scripts' call sites. Main thread only.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/pb/pb_schema.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

// Appends `name` to Lua source as a quoted string (identifier bytes as they are, any other byte
// as a decimal escape).
void AppendQuoted(std::string* src, const std::string& name);

// The Lua table constructor of the names an enum field's numbers decode to ({[1]="A",...}: each
// number's first name, as libprotobuf gives it).
std::string EnumNamesByNumber(const FieldPlan& f);

// Lua source of a chunk that, called with (ffi, memmove as light userdata), returns the decoder
// of `p`: function(data, length) -> table | nil (nil: the general codec must decode; the caller
// keeps `data` referenced meanwhile). Empty when the type or the switches are not handled.
std::string FastDecoderSource(Schema& schema, const MessagePlan* p, const Options& o);

// As above for the encoder: function(table) -> string | nil.
std::string FastEncoderSource(Schema& schema, const MessagePlan* p, const Options& o);

// Calls of a type through the general codec before its fast path is built: types used a few
// times never pay for generating and compiling code, nor for running it in the interpreter.
inline constexpr uint32_t kFastWarmCalls = 16;
// Types given a fast path, for decode and for encode, per state: the compiled code shares the
// JIT's trace and machine-code space with the scripts' own, and a working set beyond it makes
// the JIT flush and recompile over and over. The first types to get warm keep them.
inline constexpr uint32_t kMaxFastTypes = 16;

// Counts a call of pb.decode (encode: pb.encode) for p and pushes the compiled function when the
// type's fast path is in use; false, pushing nothing, when the general codec must do the call.
// `cache` is the index of the Lua cache table (where the compiled functions are kept).
bool PushFastCodec(lua_State* L, PbState* s, int cache, const MessagePlan* p, bool encode);

// Tests: compiles the fast function of a type at once and pushes it; false when it has none.
bool PushFastCodecNow(lua_State* L, std::string_view type, bool encode);

// Tests: where the fast path of a type stands: "warming", "running", "none" or "unknown type".
const char* FastCodecStageName(lua_State* L, std::string_view type, bool encode);

// Drops every fast path built so far (the schema or a switch changed).
void ResetFastPaths(PbState* s);

// Pushes the ffi module when the JIT compiler is on, for code over the FFI that only pays off
// compiled (the encode readers of pb_encode.cpp); false, pushing nothing, otherwise.
bool PushJitFfi(lua_State* L);

// Tests compare both codecs: with `enabled` false every call takes the general codec.
void SetFastPathsEnabled(lua_State* L, bool enabled);

}  // namespace bridge::pb
