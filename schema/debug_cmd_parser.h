// Parser of debug command texts into a PBDebugCmdRequest: commands separated by ';', the parts of
// a command by ','; a command whose first part is a decimal 32-bit integer becomes one PBDebugCmd
// with that number as op_type and the other parts, in order, as parameters.
// Any thread may call it on a request it owns.
#pragma once

#include <string_view>

#include "schema/proto/hall_debug_messages.pb.h"

namespace schema {

// Appends the commands of `text` to `request`; true when at least one command was added. Empty
// commands and commands whose first part is not a number add nothing.
bool ParseDebugCmds(std::string_view text, Velotra::Common::Config::PBDebugCmdRequest* request);

}  // namespace schema
