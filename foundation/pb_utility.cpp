#include "foundation/pb_utility.h"

#include <google/protobuf/descriptor.h>
#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace foundation {
namespace {

using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Nested records deeper than this are refused when read (and not written).
constexpr int kMaxDepth = 64;

// The element name of one entry of a list, as the object serializer names its item types.
std::string ItemName(const FieldDescriptor* f) {
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return "int";
    case FieldDescriptor::CPPTYPE_INT64:
      return "long";
    case FieldDescriptor::CPPTYPE_UINT32:
      return "unsignedInt";
    case FieldDescriptor::CPPTYPE_UINT64:
      return "unsignedLong";
    case FieldDescriptor::CPPTYPE_FLOAT:
      return "float";
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return "double";
    case FieldDescriptor::CPPTYPE_BOOL:
      return "boolean";
    case FieldDescriptor::CPPTYPE_ENUM:
      return f->enum_type()->name();
    case FieldDescriptor::CPPTYPE_STRING:
      return f->type() == FieldDescriptor::TYPE_BYTES ? "base64Binary" : "string";
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return f->message_type()->name();
  }
  return "item";
}

template <class F>
std::string Shortest(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string Base64(const std::string& bytes) {
  static constexpr char kTable[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kTable[v >> 18], kTable[(v >> 12) & 63], kTable[(v >> 6) & 63], kTable[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kTable[v >> 18], kTable[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kTable[v >> 18], kTable[(v >> 12) & 63], kTable[(v >> 6) & 63], '='};
  }
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
      continue;
    else
      return std::nullopt;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// The text of one scalar value (index -1: a singular field).
std::string ValueText(const Message& m, const FieldDescriptor* f, int index) {
  const Reflection* r = m.GetReflection();
  const bool rep = index >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return Shortest(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return Shortest(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM: {
      const EnumValueDescriptor* e = rep ? r->GetRepeatedEnum(m, f, index) : r->GetEnum(m, f);
      return e ? e->name() : std::string();
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string s = rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f);
      return f->type() == FieldDescriptor::TYPE_BYTES ? Base64(s) : s;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
  return {};
}

void WriteMessage(pugi::xml_node node, const Message& m, int depth);

void WriteField(pugi::xml_node node, const Message& m, const FieldDescriptor* f, int depth) {
  const Reflection* r = m.GetReflection();
  pugi::xml_node el = node.append_child(f->name().c_str());
  if (f->is_repeated()) {
    const std::string item = ItemName(f);
    for (int i = 0; i < r->FieldSize(m, f); ++i) {
      pugi::xml_node child = el.append_child(item.c_str());
      if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
        WriteMessage(child, r->GetRepeatedMessage(m, f, i), depth + 1);
      else
        child.text().set(ValueText(m, f, i).c_str());
    }
  } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    WriteMessage(el, r->GetMessage(m, f), depth + 1);
  } else {
    el.text().set(ValueText(m, f, -1).c_str());
  }
}

void WriteMessage(pugi::xml_node node, const Message& m, int depth) {
  if (depth > kMaxDepth) return;
  const auto* d = m.GetDescriptor();
  const Reflection* r = m.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    // Lists are always written (an empty one as an empty element); other fields when set.
    if (f->is_repeated() || r->HasField(m, f)) WriteField(node, m, f, depth);
  }
}

template <class T>
bool ParseInteger(std::string_view s, T& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t'))
    s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

template <class F>
bool ParseReal(const std::string& s, F& out) {
  if (s == "INF") return out = std::numeric_limits<F>::infinity(), true;
  if (s == "-INF") return out = -std::numeric_limits<F>::infinity(), true;
  if (s == "NaN") return out = std::numeric_limits<F>::quiet_NaN(), true;
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0') return false;
  out = static_cast<F>(v);
  return true;
}

// Sets (or adds, for a list) one scalar from its text; false when it does not read.
bool SetValue(Message& m, const FieldDescriptor* f, const std::string& text) {
  const Reflection* r = m.GetReflection();
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
#define HOST_PB_INT(CPP, T, SET, ADD)          \
  case FieldDescriptor::CPP: {                 \
    T v{};                                     \
    if (!ParseInteger(text, v)) return false;  \
    rep ? r->ADD(&m, f, v) : r->SET(&m, f, v); \
    return true;                               \
  }
    HOST_PB_INT(CPPTYPE_INT32, std::int32_t, SetInt32, AddInt32)
    HOST_PB_INT(CPPTYPE_INT64, std::int64_t, SetInt64, AddInt64)
    HOST_PB_INT(CPPTYPE_UINT32, std::uint32_t, SetUInt32, AddUInt32)
    HOST_PB_INT(CPPTYPE_UINT64, std::uint64_t, SetUInt64, AddUInt64)
#undef HOST_PB_INT
    case FieldDescriptor::CPPTYPE_FLOAT: {
      float v = 0;
      if (!ParseReal(text, v)) return false;
      rep ? r->AddFloat(&m, f, v) : r->SetFloat(&m, f, v);
      return true;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      double v = 0;
      if (!ParseReal(text, v)) return false;
      rep ? r->AddDouble(&m, f, v) : r->SetDouble(&m, f, v);
      return true;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
      bool v = false;
      if (text == "true" || text == "1")
        v = true;
      else if (text != "false" && text != "0")
        return false;
      rep ? r->AddBool(&m, f, v) : r->SetBool(&m, f, v);
      return true;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
      const EnumValueDescriptor* e = f->enum_type()->FindValueByName(text);
      if (!e) return false;
      rep ? r->AddEnum(&m, f, e) : r->SetEnum(&m, f, e);
      return true;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string v = text;
      if (f->type() == FieldDescriptor::TYPE_BYTES) {
        std::optional<std::string> bytes = FromBase64(text);
        if (!bytes) return false;
        v = std::move(*bytes);
      }
      rep ? r->AddString(&m, f, std::move(v)) : r->SetString(&m, f, std::move(v));
      return true;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
  return false;
}

bool ReadMessage(pugi::xml_node node, Message& m, int depth) {
  if (depth > kMaxDepth) return false;
  const auto* d = m.GetDescriptor();
  const Reflection* r = m.GetReflection();
  for (pugi::xml_node el = node.first_child(); el; el = el.next_sibling()) {
    if (el.type() != pugi::node_element) continue;
    const FieldDescriptor* f = d->FindFieldByName(el.name());
    if (!f) continue;  // elements the record does not declare are ignored
    if (f->is_repeated()) {
      for (pugi::xml_node item = el.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) continue;
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          if (!ReadMessage(item, *r->AddMessage(&m, f), depth + 1)) return false;
        } else if (!SetValue(m, f, item.text().get())) {
          return false;
        }
      }
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (!ReadMessage(el, *r->MutableMessage(&m, f), depth + 1)) return false;
    } else if (!SetValue(m, f, el.text().get())) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool PBUtility::SavePbToXmlFile(const std::string& path, const google::protobuf::Message& pb) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  WriteMessage(doc.append_child(pb.GetDescriptor()->name().c_str()), pb, 0);
  return doc.save_file(path.c_str(), "  ", pugi::format_default | pugi::format_no_declaration,
                       pugi::encoding_utf8);
}

bool PBUtility::ReadXmlFile(const std::string& path, google::protobuf::Message& pb) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return false;
  pugi::xml_node root = doc.document_element();
  if (!root || pb.GetDescriptor()->name() != root.name()) return false;
  std::unique_ptr<google::protobuf::Message> fresh(pb.New());
  if (!ReadMessage(root, *fresh, 0)) return false;
  pb.CopyFrom(*fresh);
  return true;
}

}  // namespace foundation
