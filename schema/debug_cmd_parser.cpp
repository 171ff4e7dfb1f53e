/*
 * Declares the two debug message classes in code, makes requests from them and fills those from
 * text. The declaration is built once, on first use, and later requests come from the same
 * prototype. Parsing cuts the text into views, first by command and then by part, and hands each
 * numbered command to the append function, which copies the parts into the message. Fields are
 * found by name there, so a field renamed in the declaration must be renamed in the lookups too.
 */
#include "schema/debug_cmd_parser.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <string>
#include <vector>

#include "schema/catalogue.h"

namespace schema {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorProto;
using google::protobuf::FieldDescriptorProto;
using google::protobuf::Message;

// typeName is needed only for fields that hold a message; its leading dot marks a fully qualified
// name.
void AddField(DescriptorProto* message, const char* name, int number,
              FieldDescriptorProto::Label label, FieldDescriptorProto::Type type,
              const char* typeName = nullptr) {
  FieldDescriptorProto* field = message->add_field();
  field->set_name(name);
  field->set_number(number);
  field->set_label(label);
  field->set_type(type);
  if (typeName != nullptr) field->set_type_name(typeName);
}

// The request's prototype. Never destroyed: requests made from it may outlive any static.
const Message& RequestPrototype() {
  static const Message* const prototype = [] {
    google::protobuf::FileDescriptorProto file;
    file.set_name("schema/proto/hall_debug_messages.proto");
    file.set_package("Velotra.Common.Config");
    file.set_syntax("proto2");
    DescriptorProto* cmd = file.add_message_type();
    cmd->set_name("PBDebugCmd");
    AddField(cmd, "op_type", 1, FieldDescriptorProto::LABEL_OPTIONAL,
             FieldDescriptorProto::TYPE_INT32);
    AddField(cmd, "parameters", 2, FieldDescriptorProto::LABEL_REPEATED,
             FieldDescriptorProto::TYPE_STRING);
    DescriptorProto* request = file.add_message_type();
    request->set_name("PBDebugCmdRequest");
    AddField(request, "debug_cmds", 1, FieldDescriptorProto::LABEL_REPEATED,
             FieldDescriptorProto::TYPE_MESSAGE, ".Velotra.Common.Config.PBDebugCmd");
    // The factory's prototype refers to descriptors in the pool, so pool and factory have to live
    // as long as the prototype does.
    auto* pool = new google::protobuf::DescriptorPool();
    const Descriptor* type = pool->BuildFile(file)->FindMessageTypeByName("PBDebugCmdRequest");
    auto* factory = new google::protobuf::DynamicMessageFactory(pool);
    return factory->GetPrototype(type);
  }();
  return *prototype;
}

// Empty parts are kept: "2,,x" gives "2", "" and "x", and an empty text gives one empty part, so
// the result has at least one element. The views point into `text`, which must outlive them.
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

std::unique_ptr<Message> NewDebugCmdRequest() {
  return std::unique_ptr<Message>(RequestPrototype().New());
}

bool AddDebugCmd(Message* request, std::int32_t op,
                 const std::vector<std::string_view>& parameters) {
  // Compared by name, since the generated class and the class built here have different descriptor
  // objects.
  if (request->GetDescriptor()->full_name() != "Velotra.Common.Config.PBDebugCmdRequest") {
    return false;
  }
  const auto* cmds = request->GetDescriptor()->FindFieldByName("debug_cmds");
  Message* cmd = request->GetReflection()->AddMessage(request, cmds);
  const Descriptor* type = cmd->GetDescriptor();
  const google::protobuf::Reflection* r = cmd->GetReflection();
  r->SetInt32(cmd, type->FindFieldByName("op_type"), op);
  const auto* params = type->FindFieldByName("parameters");
  for (std::string_view p : parameters) r->AddString(cmd, params, std::string(p));
  return true;
}

bool ParseDebugCmds(std::string_view text, Message* request) {
  bool added = false;
  for (std::string_view command : Split(text, ';')) {
    if (command.empty()) continue;
    const std::vector<std::string_view> parts = Split(command, ',');
    const std::optional<int32_t> op = ParseDecimalInt32(parts[0]);
    // Skipped before anything is appended, so "abc,1" leaves no empty command behind.
    if (!op) continue;
    if (!AddDebugCmd(request, *op, std::vector<std::string_view>(parts.begin() + 1, parts.end())))
      return false;
    added = true;
  }
  return added;
}

}  // namespace schema
