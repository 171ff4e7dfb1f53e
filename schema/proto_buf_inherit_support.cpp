#include "schema/proto_buf_inherit_support.h"

#include <google/protobuf/descriptor.h>

#include <unordered_set>

namespace schema {
namespace {

std::unordered_set<const google::protobuf::Descriptor*>& Table() {
  static std::unordered_set<const google::protobuf::Descriptor*> table;
  return table;
}

}  // namespace

void ProtoBufInheritSupport::AddType(const google::protobuf::Descriptor* type) {
  if (type == nullptr || !Table().insert(type).second) return;
  for (int i = 0; i < type->field_count(); ++i) {
    AddType(type->field(i)->message_type());
  }
}

bool ProtoBufInheritSupport::IsAdded(const google::protobuf::Descriptor* type) {
  return Table().count(type) > 0;
}

void ProtoBufInheritSupport::ResetForTesting() { Table().clear(); }

}  // namespace schema
