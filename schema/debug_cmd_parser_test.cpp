/*
 * Runs the same command texts through a request built at run time and through the generated class,
 * and requires equal results and equal bytes. A second test compares the declarations themselves
 * field by field, so a change in the schema that is not carried over to the hand-built declaration
 * fails here.
 */
#include "schema/debug_cmd_parser.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "schema/proto/hall_debug_messages.pb.h"

namespace schema {
namespace {

using Velotra::Common::Config::PBDebugCmd;
using Velotra::Common::Config::PBDebugCmdRequest;

// Writes each command as (op|parameter|parameter), so empty parameters stay visible: "2,,x,"
// becomes (2||x|).
std::string Describe(const PBDebugCmdRequest& request) {
  std::string out;
  for (const auto& cmd : request.debug_cmds()) {
    out += "(" + std::to_string(cmd.op_type());
    for (const auto& p : cmd.parameters()) out += "|" + p;
    out += ")";
  }
  return out;
}

// Both kinds of request: the program's (over its own descriptor) and the generated class; the
// program's is read back through the generated class, as the server reads its bytes.
TEST(DebugCmdParserTest, Commands) {
  struct Case {
    const char* text;
    bool added;
    const char* commands;
  };
  // Where `added` is false, nothing may be appended. 99999999999 does not fit 32 bits, so its
  // command is skipped like one that starts with a word.
  const Case cases[] = {
      {"2,100,gold;;abc,1;1002", true, "(2|100|gold)(1002)"},
      {"1001,2024-01-01 10:00", true, "(1001|2024-01-01 10:00)"},
      {"2,,x,", true, "(2||x|)"},
      {"-5", true, "(-5)"},
      {"0", true, "(0)"},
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
    const std::unique_ptr<google::protobuf::Message> own = NewDebugCmdRequest();
    EXPECT_EQ(ParseDebugCmds(c.text, own.get()), c.added);
    EXPECT_EQ(own->SerializeAsString(), request.SerializeAsString());
    PBDebugCmdRequest read;
    ASSERT_TRUE(read.ParseFromString(own->SerializeAsString()));
    EXPECT_EQ(Describe(read), c.commands);
    // A message of another class is left as it was.
    PBDebugCmd other;
    // PBDebugCmd is the element class, not the request, so even a text with valid commands is
    // refused.
    EXPECT_FALSE(ParseDebugCmds(c.text, &other));
    EXPECT_EQ(other.ByteSizeLong(), 0U);
  }
}

// The program's request is declared as the schema declares it.
TEST(DebugCmdParserTest, TheRequestIsTheSchemasClass) {
  const std::unique_ptr<google::protobuf::Message> own = NewDebugCmdRequest();
  const google::protobuf::Descriptor* type = own->GetDescriptor();
  // Different descriptor objects show that the request really comes from its own pool; otherwise
  // the comparisons below would compare the generated class with itself.
  EXPECT_NE(type, PBDebugCmdRequest::descriptor());
  EXPECT_EQ(type->file()->name(), PBDebugCmdRequest::descriptor()->file()->name());
  EXPECT_EQ(type->file()->syntax(), PBDebugCmdRequest::descriptor()->file()->syntax());
  for (const auto& [ours, generated] :
       {std::pair{type, PBDebugCmdRequest::descriptor()},
        std::pair{type->field(0)->message_type(), PBDebugCmd::descriptor()}}) {
    SCOPED_TRACE(generated->full_name());
    google::protobuf::DescriptorProto a;
    google::protobuf::DescriptorProto b;
    ours->CopyTo(&a);
    generated->CopyTo(&b);
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(a, b))
        << a.DebugString() << b.DebugString();
    // A DescriptorProto carries only the short name, so the package has to be checked separately.
    EXPECT_EQ(ours->full_name(), generated->full_name());
  }
}

}  // namespace
}  // namespace schema
