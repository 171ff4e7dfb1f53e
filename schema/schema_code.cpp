#include "schema/schema_code.h"

#include <ostream>
#include <string>

namespace schema {

std::string_view CodeText(Code code) {
  switch (code) {
    case Code::kOk:
      return "success";
    case Code::kMalformed:
      return "malformed bytes";
    case Code::kUndeclaredEnum:
      return "an enumeration value its enumeration does not declare";
    case Code::kNotSchemaClass:
      return "not a schema message class";
    case Code::kTooLarge:
      return "message too large";
    case Code::kBadId:
      return "message id is not a decimal 32-bit integer";
  }
  return "unknown schema code";
}

std::ostream& operator<<(std::ostream& os, Code code) {
  const char* name = "unknown";
  switch (code) {
    case Code::kOk:
      name = "kOk";
      break;
    case Code::kMalformed:
      name = "kMalformed";
      break;
    case Code::kUndeclaredEnum:
      name = "kUndeclaredEnum";
      break;
    case Code::kNotSchemaClass:
      name = "kNotSchemaClass";
      break;
    case Code::kTooLarge:
      name = "kTooLarge";
      break;
    case Code::kBadId:
      name = "kBadId";
      break;
  }
  return os << name << " (" << static_cast<int>(code) << ")";
}

}  // namespace schema
