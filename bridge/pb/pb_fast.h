// The compiled fast paths of pb.encode and pb.decode. For a message type and the switches in
// force, the codec generates Lua source (over LuaJIT's FFI) of a decoder that reads the common
// layout (known fields in number order, each once, values of the usual sizes) straight into a
// table constructor, and of an encoder that writes tables holding the usual value types; the JIT
// compiles them into straight-line machine code. Everything else (unknown or repeated-out-of-order
// fields, 64-bit values beyond 2^53, maps, groups, oneofs, values of other Lua types, errors) makes
// the fast path give up, and the general codec in lua_pb.cpp does the whole call again: that
// codec is the reference, the fast paths only ever return what it would. Main thread only.
#pragma once

#include <lua.hpp>

#include <string>

#include "bridge/pb/pb_schema.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

// Appends `name` to Lua source as a quoted string (identifier bytes as they are, any other byte
// as a decimal escape).
void AppendQuoted(std::string* src, const std::string& name);

// Lua source of a chunk that, called with (ffi, memmove as light userdata), returns the decoder
// of `p`: function(data, length) -> table | nil (nil: the general codec must decode). Empty when
// the type or the switches are not handled.
std::string FastDecoderSource(Schema& schema, const MessagePlan* p, const Options& o);

// As above for the encoder: function(table) -> string | nil.
std::string FastEncoderSource(Schema& schema, const MessagePlan* p, const Options& o);

// Replaces "encode" and "decode" of the module table at `module` with Lua front ends that try the
// fast path of the type first and otherwise call the general functions `encode` and `decode`
// (the C functions on top of the stack, popped).
void InstallFastPaths(lua_State* L, int module);

// Drops every fast path built so far (the schema or a switch changed).
void ResetFastPaths(lua_State* L, PbState* s);

// Tests compare both codecs: with `enabled` false every call takes the general codec.
void SetFastPathsEnabled(lua_State* L, bool enabled);

}  // namespace bridge::pb
