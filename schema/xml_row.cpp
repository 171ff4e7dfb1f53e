/*
 * Fills a protobuf row from XML text through reflection. ReadXmlRow checks that the class has an
 * XML form, parses the text with pugixml, compares the root's name with the class and lets a
 * Reader walk the elements, recursing into nested messages. Attributes carry single scalars, child
 * elements carry messages and list items, and names without a matching field are skipped. The
 * parse helpers accept a value only if its whole text reads as the type; the first bad value ends
 * the walk with a status that gives its line.
 */
#include "schema/xml_row.h"

#include <google/protobuf/descriptor.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "schema/catalogue.h"
#include "schema/wire_rules_table.h"

namespace schema {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Blank text gives an empty view, which the number and bool parsers refuse. For two spaces, "12"
// and a newline, begin is 2 and end is 3, so two characters are kept.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(kSpace);
  return text.substr(begin, end - begin + 1);
}

template <class Int>
std::optional<Int> ParseInt(std::string_view text) {
  text = Trim(text);
  // std::from_chars does not accept a leading plus sign, so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Int value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "12x" parses as 12 but stops at the x. Overflow arrives
  // through ec, as for "4294967296" in a uint32, and a minus sign is refused for unsigned types.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class Float>
std::optional<Float> ParseFloat(std::string_view text) {
  text = Trim(text);
  // These three spellings are matched exactly, case included, before the general parser sees the
  // text.
  if (text == "INF") return std::numeric_limits<Float>::infinity();
  if (text == "-INF") return -std::numeric_limits<Float>::infinity();
  if (text == "NaN") return std::numeric_limits<Float>::quiet_NaN();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Float value{};
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // std::from_chars also reads "inf" and "infinity" in any letter case; they are refused here,
  // which leaves "INF" and "-INF" as the spellings for infinity.
  if (std::isinf(value)) return std::nullopt;  // out of range is not infinity
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  text = Trim(text);
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

// The 1-based line of a byte offset into the document.
int LineOf(std::string_view xml, std::ptrdiff_t offset) {
  if (offset < 0) return 0;
  const std::size_t end = std::min(static_cast<std::size_t>(offset), xml.size());
  return 1 + static_cast<int>(
                 std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// The number of an enumerator name in a field that carries an enumeration as a plain number.
std::optional<std::int32_t> CarriedEnumValue(const FieldDescriptor* field, std::string_view value) {
  // The hook may hold null; then no enumerator names are known and such a field takes only
  // numbers.
  const XmlCarriedEnum carried = *xmlCarriedEnum;
  const google::protobuf::EnumDescriptor* e = carried != nullptr ? carried(field) : nullptr;
  if (e == nullptr) return std::nullopt;
  const auto* v = e->FindValueByName(std::string(Trim(value)));
  if (v == nullptr) return std::nullopt;
  return v->number();
}

class Reader {
 public:
  explicit Reader(std::string_view xml) : m_xml(xml) {}

  // Adds to the row as it goes and stops at the first failure, leaving the row half filled;
  // ReadXmlRow therefore passes a scratch row.
  engine::Status Element(const pugi::xml_node& element, Message* row) const {
    const Descriptor* d = row->GetDescriptor();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      const FieldDescriptor* field = d->FindFieldByName(attribute.name());
      // An attribute can hold just one plain value, so one that names a list or a message is
      // ignored, like an unknown name. A misspelled attribute thus leaves its field unset without
      // an error.
      if (field == nullptr || field->is_repeated() ||
          field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        continue;
      }
      engine::Status status = Scalar(element, field, attribute.value(), row);
      if (!status.ok()) return status;
    }
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      const FieldDescriptor* field = d->FindFieldByName(child.name());
      if (field == nullptr) continue;
      const Reflection* r = row->GetReflection();
      if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        // Each child of a repeated field appends a new message. A second child of a single field
        // gets the same sub-message again, so its values overwrite and its lists grow.
        Message* sub =
            field->is_repeated() ? r->AddMessage(row, field) : r->MutableMessage(row, field);
        engine::Status status = Element(child, sub);
        if (!status.ok()) return status;
      } else if (field->is_repeated()) {
        // Each child element appends one item; child_value() gives an empty string for an element
        // without text, which a string list stores and a number list refuses. A child naming a
        // single scalar reaches neither branch and is ignored.
        engine::Status status = Scalar(child, field, child.child_value(), row);
        if (!status.ok()) return status;
      }
    }
    return engine::Status::Ok();
  }

 private:
  // The line is that of the element's start, also when the bad value is in an attribute further
  // down the same tag.
  engine::Status Bad(const pugi::xml_node& at, const FieldDescriptor* field,
                     std::string_view value) const {
    return Failure(XmlCode::kBadValue, "line " + std::to_string(LineOf(m_xml, at.offset_debug())) +
                                           ": " + std::string(field->containing_type()->name()) +
                                           "." + std::string(field->name()) + " cannot read \"" +
                                           std::string(value) + "\"");
  }

  // Sets a scalar field, or appends to a list of scalars.
  engine::Status Scalar(const pugi::xml_node& at, const FieldDescriptor* field,
                        std::string_view value, Message* row) const {
    // Reflection's setters abort on a field of another C++ type, so each case has to call the pair
    // made for its own type.
    const Reflection* r = row->GetReflection();
    const bool list = field->is_repeated();
    switch (field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: {
        // A number is tried first; only text that is not one is looked up as an enumerator name.
        auto v = ParseDecimalInt32(value);
        if (!v) v = CarriedEnumValue(field, value);
        if (!v) return Bad(at, field, value);
        list ? r->AddInt32(row, field, *v) : r->SetInt32(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_INT64: {
        auto v = ParseInt<int64_t>(value);
        if (!v) return Bad(at, field, value);
        list ? r->AddInt64(row, field, *v) : r->SetInt64(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT32: {
        auto v = ParseInt<uint32_t>(value);
        if (!v) return Bad(at, field, value);
        list ? r->AddUInt32(row, field, *v) : r->SetUInt32(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT64: {
        auto v = ParseInt<uint64_t>(value);
        if (!v) return Bad(at, field, value);
        list ? r->AddUInt64(row, field, *v) : r->SetUInt64(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_FLOAT: {
        auto v = ParseFloat<float>(value);
        if (!v) return Bad(at, field, value);
        list ? r->AddFloat(row, field, *v) : r->SetFloat(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_DOUBLE: {
        auto v = ParseFloat<double>(value);
        if (!v) return Bad(at, field, value);
        list ? r->AddDouble(row, field, *v) : r->SetDouble(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_BOOL: {
        auto v = ParseBool(value);
        if (!v) return Bad(at, field, value);
        list ? r->AddBool(row, field, *v) : r->SetBool(row, field, *v);
        break;
      }
      case FieldDescriptor::CPPTYPE_ENUM: {
        // Real enumeration fields take names only: "2" is refused even if an enumerator has that
        // number.
        const auto* v = field->enum_type()->FindValueByName(std::string(Trim(value)));
        if (v == nullptr) return Bad(at, field, value);
        list ? r->AddEnum(row, field, v) : r->SetEnum(row, field, v);
        break;
      }
      // Strings are stored untrimmed and cannot fail; bytes fields come here too.
      case FieldDescriptor::CPPTYPE_STRING:
        list ? r->AddString(row, field, std::string(value))
             : r->SetString(row, field, std::string(value));
        break;
      // Not reached from Element, which skips message attributes and recurses for message
      // children.
      case FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
    return engine::Status::Ok();
  }

  std::string_view m_xml;
};

}  // namespace

std::string_view CodeText(XmlCode code) {
  switch (code) {
    case XmlCode::kOk:
      return "success";
    case XmlCode::kMalformedXml:
      return "malformed XML";
    case XmlCode::kWrongRoot:
      return "the root element is not the row's class";
    case XmlCode::kBadValue:
      return "a value does not read as its field's type";
    case XmlCode::kNotXmlRow:
      return "the row has no XML form";
  }
  // Reached only by a number cast to XmlCode that matches no enumerator.
  return "unknown XML code";
}

std::ostream& operator<<(std::ostream& os, XmlCode code) {
  const char* name = "unknown";
  switch (code) {
    case XmlCode::kOk:
      name = "kOk";
      break;
    case XmlCode::kMalformedXml:
      name = "kMalformedXml";
      break;
    case XmlCode::kWrongRoot:
      name = "kWrongRoot";
      break;
    case XmlCode::kBadValue:
      name = "kBadValue";
      break;
    case XmlCode::kNotXmlRow:
      name = "kNotXmlRow";
      break;
  }
  return os << name << " (" << static_cast<int>(code) << ")";
}

bool HasXmlForm(const Message& row) {
  const detail::WireRuleEntry* entry = detail::FindEntry(row.GetDescriptor());
  // The table's answer is final: the hook is asked only about classes the table does not hold, and
  // without a hook those have no XML form.
  if (entry != nullptr) return entry->xml_row;
  const XmlFormCheck check = *xmlFormCheck;
  return check != nullptr && check(row.GetDescriptor());
}

engine::Status ReadXmlRow(std::string_view xml, Message* row) {
  if (!HasXmlForm(*row)) {
    return Failure(XmlCode::kNotXmlRow,
                   std::string(row->GetDescriptor()->full_name()) + " has no XML form");
  }
  pugi::xml_document document;
  // load_buffer parses a copy, so the caller's text stays unchanged and its offsets can still be
  // turned into lines.
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    return Failure(XmlCode::kMalformedXml, "line " + std::to_string(LineOf(xml, parsed.offset)) +
                                               ": " + parsed.description());
  }
  const pugi::xml_node root = document.document_element();
  // The short name without the package: a class pkg.Item needs a root element called Item, in the
  // same letter case.
  const std::string_view class_name = row->GetDescriptor()->name();
  if (root.empty() || class_name != root.name()) {
    return Failure(XmlCode::kWrongRoot,
                   "line " + std::to_string(LineOf(xml, root.empty() ? 0 : root.offset_debug())) +
                       ": root <" + root.name() + "> is not <" + std::string(class_name) + ">");
  }
  // Read into a fresh row so that a failure leaves the caller's row as it was.
  std::unique_ptr<Message> fresh(row->New());
  // Has to be given the same text that was parsed, since the element offsets are counted in it.
  Reader reader(xml);
  engine::Status status = reader.Element(root, fresh.get());
  if (!status.ok()) return status;
  // Swap needs both messages to be of one class, which row->New() ensures. The row is replaced,
  // not merged: a field the document does not mention loses its earlier value.
  row->GetReflection()->Swap(row, fresh.get());
  return engine::Status::Ok();
}

}  // namespace schema
