#include "schema/debug_cmd_parser.h"

#include <gtest/gtest.h>

namespace schema {
namespace {

using Velotra::Common::Config::PBDebugCmdRequest;

std::string Describe(const PBDebugCmdRequest& request) {
  std::string out;
  for (const auto& cmd : request.debug_cmds()) {
    out += "(" + std::to_string(cmd.op_type());
    for (const auto& p : cmd.parameters()) out += "|" + p;
    out += ")";
  }
  return out;
}

TEST(DebugCmdParserTest, Commands) {
  struct Case {
    const char* text;
    bool added;
    const char* commands;
  };
  const Case cases[] = {
      {"2,100,gold;;abc,1;1002", true, "(2|100|gold)(1002)"},
      {"1001,2024-01-01 10:00", true, "(1001|2024-01-01 10:00)"},
      {"2,,x,", true, "(2||x|)"},
      {"-5", true, "(-5)"},
      {";;;", false, ""},
      {"add,1;x", false, ""},
      {"", false, ""},
      {"99999999999,1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PBDebugCmdRequest request;
    EXPECT_EQ(ParseDebugCmds(c.text, &request), c.added);
    EXPECT_EQ(Describe(request), c.commands);
  }
}

}  // namespace
}  // namespace schema
