#include "schema/debug_cmd_parser.h"

#include <string>
#include <vector>

#include "schema/catalogue.h"

namespace schema {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t at = text.find(separator, begin);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(begin));
      return parts;
    }
    parts.push_back(text.substr(begin, at - begin));
    begin = at + 1;
  }
}

}  // namespace

bool ParseDebugCmds(std::string_view text, Velotra::Common::Config::PBDebugCmdRequest* request) {
  bool added = false;
  for (std::string_view command : Split(text, ';')) {
    if (command.empty()) continue;
    const std::vector<std::string_view> parts = Split(command, ',');
    const std::optional<int32_t> op = ParseDecimalInt32(parts[0]);
    if (!op) continue;
    auto* cmd = request->add_debug_cmds();
    cmd->set_op_type(*op);
    for (std::size_t i = 1; i < parts.size(); ++i) cmd->add_parameters(std::string(parts[i]));
    added = true;
  }
  return added;
}

}  // namespace schema
