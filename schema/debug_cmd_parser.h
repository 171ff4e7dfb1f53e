// Parser of debug command texts into a PBDebugCmdRequest: commands separated by ';', the parts of
// a command by ','; a command whose first part is a decimal 32-bit integer becomes one PBDebugCmd
// with that number as op_type and the other parts, in order, as parameters.
//
// The program carries no code of the hall's debug messages: a request is a message over the
// request's descriptor, built in a pool of its own when first asked for (NewDebugCmdRequest); the
// functions read and fill any message of that shape (the generated class too) by reflection.
// Any thread may call them on a request it owns.
#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace schema {

// An empty PBDebugCmdRequest (its PBDebugCmd and the request declared as the schema declares them).
std::unique_ptr<google::protobuf::Message> NewDebugCmdRequest();

// Appends one PBDebugCmd with `op` and `parameters` to `request`; false (and nothing added) when
// `request` is no PBDebugCmdRequest.
bool AddDebugCmd(google::protobuf::Message* request, std::int32_t op,
                 const std::vector<std::string_view>& parameters);

// Appends the commands of `text` to `request`; true when at least one command was added. Empty
// commands and commands whose first part is not a number add nothing; a `request` of another class
// gets nothing.
bool ParseDebugCmds(std::string_view text, google::protobuf::Message* request);

}  // namespace schema
