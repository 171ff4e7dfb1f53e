// ProtoBufInheritSupport: the table of row classes the configuration store has met, each entered
// once with every row class it holds as a member (so a class is walked once per process).
//
// The row classes are the generated Protocol Buffers classes of the schema; they have no class
// hierarchy, so a row "is a T" exactly when its class is T, and a derived row is declared with its
// base's fields under their own numbers (the encoding a derived row of the data files' producer
// has).
//
// Main thread only. Plain static functions over one process-wide table.
#pragma once

#include <string>

namespace google::protobuf {
class Descriptor;
}

namespace schema {

class ProtoBufInheritSupport {
 public:
  // Enters `type` and, walking its message-typed fields (list elements and map entries too), every
  // row class it holds; null or an entered class changes nothing.
  static void AddType(const google::protobuf::Descriptor* type);
  // Enters the generated class of a full type name as AddType does, walking it only when the table
  // is next read or added to, so that a class entered this way has its descriptor built then.
  static void AddGeneratedType(std::string fullName);
  static bool IsAdded(const google::protobuf::Descriptor* type);
  // Whether a row of class `type` can be handed out as a `wanted`.
  static bool IsA(const google::protobuf::Descriptor* type,
                  const google::protobuf::Descriptor* wanted) {
    return type != nullptr && type == wanted;
  }
  // Tests only: forgets the table.
  static void ResetForTesting();
};

}  // namespace schema
