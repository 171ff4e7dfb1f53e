// confgroup: builds configuration group files (the layout schema/group_file_writer.h writes) from
// a readable description, a "group list": one line per item, '#' starting a comment.
//
//   documents <group key>                   a document group ("xml_group.dat")
//   doc <name> <row type> <row>             one named document
//
//   tables <group key>                      a table group ("xmlsheet_group.dat", ...)
//   sheet <name> id|key                     a sheet keyed by 32-bit ids or by string keys
//   row <id or key> <row type> <row>        one row of the sheet above (ids may be negative:
//                                           their 32 bits are stored)
//
// <row type> is the row class's full name ("Velotra.Common.Config.ConfUIInfo"). <row> is the rest
// of the line in the row's text form, or "@file": a file beside the list holding the row's XML
// form (".xml") or its text form (any other name). Rows are checked against their class; the type
// names are stored in the order they first appear.
//
// Any thread; no state is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace confgroup {

// The group file described by `list`; files named with "@" are read from `folder`. A failure
// names the line at fault.
engine::Result<std::vector<std::uint8_t>> BuildGroupFile(std::string_view list,
                                                         const std::filesystem::path& folder);

// confgroup <group list> <group file>: writes the group file; 0 on success, 1 with a message on
// standard error otherwise.
int Main(int argc, char** argv);

}  // namespace confgroup
