// Reads configuration rows and analytics records from their XML form (through pugixml): the root
// element is named like the row's class, every scalar field is an attribute and every sub-row or
// list element is a child element, each named like its field (a list is one element per entry;
// a list of numbers or texts holds the value as the element's text). Numbers are decimal (floats
// also "INF", "-INF", "NaN"), booleans "true"/"false"/"1"/"0", enumeration values by name.
// Attributes and elements the row does not declare are ignored. Failures are engine::Status values
// holding a schema::XmlCode, their message naming the line. Any thread may call these on rows it
// owns; no state is kept.
#pragma once

#include <google/protobuf/message.h>

#include <iosfwd>
#include <string_view>

#include "engine/result.h"
#include "engine/seam.h"
#include "schema/schema_code.h"

namespace schema {

enum class XmlCode : int {
  kOk = 0,
  kMalformedXml = 1,  // the text is not a well-formed XML document
  kWrongRoot = 2,     // the root element is not named like the row's class
  kBadValue = 3,      // an attribute or element value does not read as its field's type
  kNotXmlRow = 4,     // the row's class has no XML form
};

// The text of a code ("malformed XML", ...); "unknown XML code" for a value not listed.
std::string_view CodeText(XmlCode code);

// Writes the code's name and number, e.g. "kBadValue (3)", for logs and test failures.
std::ostream& operator<<(std::ostream& os, XmlCode code);

// Whether the row's class has an XML form.
bool HasXmlForm(const google::protobuf::Message& row);

// Classes of a higher layer whose XML form has the same shape (the template game-data rows): a
// check that answers for them, filled by the start-up before rows are read (on any thread); null
// for none.
using XmlFormCheck = bool (*)(const google::protobuf::Descriptor* type);
inline engine::Seam<XmlFormCheck> xmlFormCheck{"schema.xmlFormCheck", nullptr};

// The enumeration whose values a plain 32-bit number field of such a class carries (its attribute
// then holds an enumerator name), or null; filled beside the check. Null for none.
using XmlCarriedEnum =
    const google::protobuf::EnumDescriptor* (*)(const google::protobuf::FieldDescriptor* field);
inline engine::Seam<XmlCarriedEnum> xmlCarriedEnum{"schema.xmlCarriedEnum", nullptr};

// Reads the XML document `xml` into `row`. `row` is replaced only on success: on failure it keeps
// what it held, and the status message reads "line N: ..." for the line at fault.
[[nodiscard]] engine::Status ReadXmlRow(std::string_view xml, google::protobuf::Message* row);

}  // namespace schema
