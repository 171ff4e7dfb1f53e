#include "schema/proto_buf_inherit_support.h"

#include <google/protobuf/descriptor.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace schema {
namespace {

std::unordered_set<const google::protobuf::Descriptor*>& Table() {
  static std::unordered_set<const google::protobuf::Descriptor*> table;
  return table;
}

// The generated classes entered by name and not walked yet.
std::vector<std::string>& Pending() {
  static std::vector<std::string> pending;
  return pending;
}

void Enter(const google::protobuf::Descriptor* type) {
  if (type == nullptr || !Table().insert(type).second) return;
  for (int i = 0; i < type->field_count(); ++i) {
    Enter(type->field(i)->message_type());
  }
}

void EnterPending() {
  if (Pending().empty()) return;
  const std::vector<std::string> names = std::exchange(Pending(), {});
  for (const std::string& name : names) {
    Enter(google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(name));
  }
}

}  // namespace

void ProtoBufInheritSupport::AddType(const google::protobuf::Descriptor* type) {
  EnterPending();
  Enter(type);
}

void ProtoBufInheritSupport::AddGeneratedType(std::string fullName) {
  Pending().push_back(std::move(fullName));
}

bool ProtoBufInheritSupport::IsAdded(const google::protobuf::Descriptor* type) {
  EnterPending();
  return Table().count(type) > 0;
}

void ProtoBufInheritSupport::ResetForTesting() {
  Table().clear();
  Pending().clear();
}

}  // namespace schema
