// Build-time generator of the schema's wire-rule code.
//
// Reads the descriptor set that protoc writes for schema/proto (with imports) and writes two C++
// sources (the program's, without the classes of the left-out files, and the tests', with every
// class), each with, per message class, a normalising pass (applied before encoding) and a checking
// pass (applied after decoding), plus the constant table of the classes and the switches that reach
// both passes and the class's default instance by the entry. Runs on the build host
// only; nothing in the host links it.
//
// Usage: schema_wire_rules_gen <descriptor set> <output .cpp> <output .cpp with every class>
//                             [<left-out .proto>...]
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorSet;

constexpr const char* kPackage = "Velotra.Common.Config.";

// Plain records: no store for fields outside their schema, so unknown fields are dropped on decode.
const std::set<std::string> kPlainRecords = {
    // connection housekeeping records
    "PBPingMessageRequest", "PBPingMessageResponse", "PBLogSettingRequest", "PBLogSettingResponse",
    "PBLogSettingData", "PBTimeSyncRequest", "PBTimeSyncResponse", "PBGetQualitySettingRequest",
    "PBQualitySettingData", "PBDeviceMsgInfo", "PBGetQualitySettingResponse", "PBDeviceInfo",
    "PBDeviceInfoSetting", "PBServerStatusData", "PBGameSysCloseInfo", "PBGameSysCloseInfoSetting",
    "PBMsgEmpty",
    // envelope and localisation records
    "RawPacket", "RawAny", "ErrorResponse", "PBPing", "PBLocalTextList", "PBLocalText"};

// Configuration rows and analytics event records of the row shape: no store for fields outside
// their schema (plain records), texts that start as "no text", and the row text form
// "[Name]{field:value, ...}".
const std::set<std::string> kRowShaped = {
    // host-read configuration rows
    "ConfUIInfo", "ConfUIPanelInfoList", "ConfUIPanelInfo", "ConfUIFuncList", "ConfUIFuncInfo",
    "PBAtlasGroupConfig", "PBAtlasGroup", "PBAtlasLevel", "ConfLangs", "ConfLang",
    "PBConfMsgCodeList", "ConfMsgCode", "PBQuestionnaire", "PBQuestionnaireDetail",
    "PBDirtyFilterList", "PBDirtyFilter", "PBDailyResetList", "PBDailyReset", "PBPosition",
    // script-only configuration rows
    "ConfPlayerTemplete", "AttachOffset", "SelectPlayerTemplete", "ConfSuitExpression",
    "ConfFSMInfo", "ConfFSMStateInfo", "ConfScencePos", "Position", "ConfSkillActions",
    "ConfSkillSegment", "ConfActionEffect", "ConfDelayEffect", "ConfDelayAudio", "ConfDelayCamera",
    "ConfEffect", "ConfAudio", "ConfCamera", "ConfStory", "ConfStoryAction",
    // analytics event records
    "PBBIBase", "PBBICopyEnter", "PBBICopyEnd", "PBBIHeartbeat", "PBBIInterface", "PBBIPerformance",
    "PBBIPlot", "PBBIGuid", "PBBILoginProcess", "PBBINaming", "PBBILoading", "PBBIPvpEnter",
    "PBBIPvpEnd", "PBBIMapTask", "PBBIPushMessage"};

// Template game-data rows: plain records like the row-shaped ones, with the same text form.
const std::set<std::string> kTemplateRows = {"PBDailyBuyConsume"};

bool HasRowTextForm(const std::string& name) {
  return kRowShaped.count(name) != 0 || kTemplateRows.count(name) != 0;
}

// Rows with an XML form (root element named like the class, scalars as attributes, sub-rows and
// list elements as elements named like the field).
const std::set<std::string> kXmlRows = {
    "ConfUIInfo",        "ConfUIPanelInfoList",   "ConfUIPanelInfo",
    "ConfUIFuncList",    "ConfUIFuncInfo",        "ConfLangs",
    "ConfLang",          "PBConfMsgCodeList",     "ConfMsgCode",
    "PBQuestionnaire",   "PBQuestionnaireDetail", "PBDirtyFilterList",
    "PBDirtyFilter",     "PBDailyResetList",      "PBDailyReset",
    "PBDailyBuyConsume", "ConfPlayerTemplete",    "AttachOffset",
    "ConfStory",         "ConfStoryAction",       "PBBIBase",
    "PBBICopyEnter",     "PBBICopyEnd",           "PBBIHeartbeat",
    "PBBIInterface",     "PBBIPerformance",       "PBBIPlot",
    "PBBIGuid",          "PBBILoginProcess",      "PBBINaming",
    "PBBILoading",       "PBBIPvpEnter",          "PBBIPvpEnd",
    "PBBIMapTask",       "PBBIPushMessage"};

bool IsPlain(const std::string& name) {
  return kPlainRecords.count(name) != 0 || kRowShaped.count(name) != 0 ||
         kTemplateRows.count(name) != 0;
}

// Text fields whose default is "no text" rather than the empty text: an empty text that was set
// differs from the default and is written.
const std::set<std::string> kNullDefaultTexts = {"PBLocalTextList.language_type",
                                                 "PBLocalText.text", "PBLocalText.path"};

// Fields declared as their varint because their enumeration has no value for the field's start
// value 0; decoding accepts only the enumeration's values.
const std::map<std::string, std::string> kIntCarriedEnums = {
    {"PBTableRecordPlayerInfo.posinfo", "PBPosInfo"}};

const std::set<std::string> kCppKeywords = {
    "alignas",      "alignof",  "and",       "and_eq",    "asm",       "auto",
    "bitand",       "bitor",    "bool",      "break",     "case",      "catch",
    "char",         "class",    "compl",     "const",     "constexpr", "const_cast",
    "continue",     "decltype", "default",   "delete",    "do",        "double",
    "dynamic_cast", "else",     "enum",      "explicit",  "export",    "extern",
    "false",        "float",    "for",       "friend",    "goto",      "if",
    "inline",       "int",      "long",      "mutable",   "namespace", "new",
    "noexcept",     "not",      "not_eq",    "nullptr",   "operator",  "or",
    "or_eq",        "private",  "protected", "public",    "register",  "reinterpret_cast",
    "return",       "short",    "signed",    "sizeof",    "static",    "static_assert",
    "static_cast",  "struct",   "switch",    "template",  "this",      "thread_local",
    "throw",        "true",     "try",       "typedef",   "typeid",    "typename",
    "union",        "unsigned", "using",     "virtual",   "void",      "volatile",
    "wchar_t",      "while",    "xor",       "xor_eq",    "char8_t",   "char16_t",
    "char32_t",     "concept",  "consteval", "constinit", "co_await",  "co_return",
    "co_yield",     "requires", "NULL",      "int8_t",    "int16_t",   "int32_t",
    "int64_t",      "uint8_t",  "uint16_t",  "uint32_t",  "uint64_t",  "errno",
    "EOF",          "TRUE",     "FALSE",     "DOMAIN",    "linux",     "unix",
    "major",        "minor"};

std::string ShortName(const Descriptor* d) {
  std::string full = d->full_name();
  if (full.rfind(kPackage, 0) == 0) return full.substr(std::string(kPackage).size());
  return full;
}

std::string CppClass(const std::string& full_name) {
  std::string out = "::";
  for (char c : full_name) {
    if (c == '.') {
      out += "::";
    } else {
      out += c;
    }
  }
  return out;
}

// protoc's accessor name: the field name in lower case, with '_' appended to reserved words.
std::string Accessor(const FieldDescriptor* f) {
  std::string name;
  for (char c : f->name()) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (kCppKeywords.count(name) != 0) name += "_";
  return name;
}

std::string HeaderOf(const FileDescriptor* file) {
  const std::string& name = file->name();
  return name.substr(0, name.size() - 6) + ".pb.h";
}

std::string DefaultLiteral(const FieldDescriptor* f) {
  std::ostringstream s;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      s << "static_cast<::int32_t>(" << f->default_value_int32() << "LL)";
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      s << "static_cast<::int64_t>(" << f->default_value_int64() << "LL)";
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      s << f->default_value_uint32() << "u";
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      s << f->default_value_uint64() << "ull";
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      s << "static_cast<float>(" << f->default_value_float() << ")";
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      s << "static_cast<double>(" << f->default_value_double() << ")";
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      s << (f->default_value_bool() ? "true" : "false");
      break;
    case FieldDescriptor::CPPTYPE_ENUM:
      s << f->default_value_enum()->number();
      break;
    default:
      break;
  }
  return s.str();
}

}  // namespace

// Writes the names of an enumeration as plain data (no descriptor behind them): its numbers in
// ascending order, and for each the offset of its name, the first one declared for that number, in
// one text of names each ended by a NUL. Numbers and offsets only, so the tables need no
// relocation when the program is loaded.
void WriteEnumNames(std::ostringstream& out, const EnumDescriptor* e, const std::string& prefix) {
  std::map<int, std::string> names;
  for (int i = 0; i < e->value_count(); ++i)
    names.emplace(e->value(i)->number(), e->value(i)->name());
  out << "const std::int32_t k" << prefix << "Numbers[] = {";
  for (const auto& [number, name] : names) out << number << ", ";
  out << "};\nconst std::uint32_t k" << prefix << "NameAt[] = {";
  std::size_t at = 0;
  for (const auto& [number, name] : names) {
    out << at << ", ";
    at += name.size() + 1;
  }
  out << "};\nconst char k" << prefix << "Names[] =";
  for (const auto& [number, name] : names) out << "\n    \"" << name << "\\0\"";
  out << ";\nconst std::size_t k" << prefix << "Count = " << names.size() << ";\n\n";
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: " << argv[0]
              << " <descriptor set> <output> <output with every class> [<left-out file>...]\n";
    return 2;
  }
  const std::set<std::string> left_out_files(argv + 4, argv + argc);
  std::ifstream in(argv[1], std::ios::binary);
  FileDescriptorSet set;
  if (!in || !set.ParseFromIstream(&in)) {
    std::cerr << "cannot read descriptor set " << argv[1] << "\n";
    return 1;
  }
  DescriptorPool pool;
  std::vector<const FileDescriptor*> files;
  for (const auto& proto : set.file()) {
    const FileDescriptor* file = pool.BuildFile(proto);
    if (file == nullptr) {
      std::cerr << "cannot build " << proto.name() << "\n";
      return 1;
    }
    files.push_back(file);
  }
  // The left-out files last (none of the others imports one), so that their classes close the
  // table and the program's table is the classes before them.
  std::stable_partition(files.begin(), files.end(), [&](const FileDescriptor* file) {
    return left_out_files.count(file->name()) == 0;
  });
  std::size_t kept_files = 0;
  while (kept_files < files.size() && left_out_files.count(files[kept_files]->name()) == 0)
    ++kept_files;
  if (files.size() - kept_files != left_out_files.size()) {
    std::cerr << "a left-out file is not in the schema\n";
    return 1;
  }

  std::vector<const Descriptor*> messages;
  std::map<const Descriptor*, size_t> index;
  for (const FileDescriptor* file : files) {
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* d = file->message_type(i);
      if (d->nested_type_count() != 0) {
        std::cerr << "nested messages are not supported: " << d->full_name() << "\n";
        return 1;
      }
      index[d] = messages.size();
      messages.push_back(d);
    }
  }
  std::size_t kept = 0;
  while (kept < messages.size() && left_out_files.count(messages[kept]->file()->name()) == 0)
    ++kept;
  for (const Descriptor* d : messages) {
    for (int k = 0; k < d->field_count(); ++k) {
      const Descriptor* sub = d->field(k)->message_type();
      if (index.count(d) != 0 && index.at(d) < kept && sub != nullptr && index.at(sub) >= kept) {
        std::cerr << d->full_name() << " holds a class of a left-out file\n";
        return 1;
      }
    }
  }

  // Every class the lists name must exist (a misspelt name would silently lose its rules).
  for (const auto* list : {&kPlainRecords, &kRowShaped, &kTemplateRows, &kXmlRows}) {
    for (const std::string& name : *list) {
      if (pool.FindMessageTypeByName(kPackage + name) == nullptr) {
        std::cerr << "listed class not in the schema: " << name << "\n";
        return 1;
      }
    }
  }

  // A class needs the checking pass when it, or a class it holds, has an enumeration field, an
  // int-carried enumeration or drops unknown fields.
  std::vector<bool> needs_check(messages.size(), false);
  for (size_t i = 0; i < messages.size(); ++i) {
    const Descriptor* d = messages[i];
    if (IsPlain(ShortName(d))) needs_check[i] = true;
    for (int k = 0; k < d->field_count(); ++k) {
      const FieldDescriptor* f = d->field(k);
      if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM ||
          kIntCarriedEnums.count(ShortName(d) + "." + f->name()) != 0) {
        needs_check[i] = true;
      }
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < messages.size(); ++i) {
      if (needs_check[i]) continue;
      const Descriptor* d = messages[i];
      for (int k = 0; k < d->field_count(); ++k) {
        const FieldDescriptor* f = d->field(k);
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
            needs_check[index.at(f->message_type())]) {
          needs_check[i] = true;
          changed = true;
          break;
        }
      }
    }
  }

  // The schema classes the program's table leaves out, by full name, sorted: in both tables, so a
  // name can be known as a schema class that the program carries no code for.
  std::vector<std::string> left_out_names;
  for (std::size_t i = kept; i < messages.size(); ++i)
    left_out_names.push_back(messages[i]->full_name());
  std::sort(left_out_names.begin(), left_out_names.end());

  // Writes the table of the first `count` classes (those of the files `written`) to `path`.
  const auto write = [&](std::size_t count, const std::vector<const FileDescriptor*>& written,
                         const char* path) {
    std::ostringstream out;
    out << "// Generated by schema_wire_rules_gen from the schema's descriptor set. Do not edit.\n";
    out << "#include \"schema/wire_rules_table.h\"\n\n";
    for (const FileDescriptor* file : written) out << "#include \"" << HeaderOf(file) << "\"\n";
    out << "\nnamespace schema::detail {\nnamespace {\n\n";
    out << "using ::google::protobuf::Message;\n\n";
    for (size_t i = 0; i < count; ++i) {
      std::string cls = CppClass(messages[i]->full_name());
      out << "void N" << i << "(" << cls << "& m);\n";
      out << "bool C" << i << "(" << cls << "& m);\n";
    }
    out << "\n";

    for (size_t i = 0; i < count; ++i) {
      const Descriptor* d = messages[i];
      const std::string cls = CppClass(d->full_name());
      const std::string shortname = ShortName(d);

      // Normalise: optional fields holding their default are cleared, required scalars are set.
      out << "void N" << i << "(" << cls << "& m) {\n";
      bool any = false;
      for (int k = 0; k < d->field_count(); ++k) {
        const FieldDescriptor* f = d->field(k);
        const std::string a = Accessor(f);
        const std::string key = shortname + "." + f->name();
        if (f->is_repeated()) {
          if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            out << "  for (auto& e : *m.mutable_" << a << "()) N" << index.at(f->message_type())
                << "(e);\n";
            any = true;
          }
          continue;
        }
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          out << "  if (m.has_" << a << "()) N" << index.at(f->message_type()) << "(*m.mutable_"
              << a << "());\n";
          any = true;
          continue;
        }
        // Without presence (proto3 scalars) libprotobuf already leaves out the default.
        if (!f->has_presence()) continue;
        if (f->is_required()) {
          if (f->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
            out << "  if (!m.has_" << a << "()) m.set_" << a << "(m." << a << "());\n";
            any = true;
          }
          continue;
        }
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
          if (f->type() == FieldDescriptor::TYPE_BYTES || kNullDefaultTexts.count(key) != 0 ||
              kRowShaped.count(shortname) != 0 || kTemplateRows.count(shortname) != 0) {
            continue;
          }
          out << "  if (m.has_" << a << "() && m." << a << "().empty()) m.clear_" << a << "();\n";
          any = true;
          continue;
        }
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
          out << "  if (m.has_" << a << "() && static_cast<int>(m." << a
              << "()) == " << DefaultLiteral(f) << ") m.clear_" << a << "();\n";
        } else {
          out << "  if (m.has_" << a << "() && m." << a << "() == " << DefaultLiteral(f)
              << ") m.clear_" << a << "();\n";
        }
        any = true;
      }
      if (!any) out << "  (void)m;\n";
      out << "}\n\n";

      // Check: undeclared enumeration values fail, unknown fields of plain records are dropped.
      out << "bool C" << i << "(" << cls << "& m) {\n";
      std::vector<int> enum_tags;
      for (int k = 0; k < d->field_count(); ++k) {
        if (d->field(k)->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
          enum_tags.push_back(d->field(k)->number());
        }
      }
      const bool plain = IsPlain(shortname);
      if (!enum_tags.empty() || plain) {
        out << "  if (!m.unknown_fields().empty()) {\n";
        if (!enum_tags.empty()) {
          out << "    const auto& u = m.unknown_fields();\n";
          out << "    for (int k = 0; k < u.field_count(); ++k) {\n";
          out << "      const int n = u.field(k).number();\n";
          out << "      if (";
          for (size_t t = 0; t < enum_tags.size(); ++t) {
            out << (t ? " || " : "") << "n == " << enum_tags[t];
          }
          out << ") return false;\n    }\n";
        }
        if (plain) out << "    m.mutable_unknown_fields()->Clear();\n";
        out << "  }\n";
      }
      for (int k = 0; k < d->field_count(); ++k) {
        const FieldDescriptor* f = d->field(k);
        const std::string a = Accessor(f);
        auto carried = kIntCarriedEnums.find(shortname + "." + f->name());
        if (carried != kIntCarriedEnums.end()) {
          const EnumDescriptor* e = pool.FindEnumTypeByName(kPackage + carried->second);
          if (e == nullptr) {
            std::cerr << "missing enumeration " << carried->second << "\n";
            return false;
          }
          const std::string ecls = CppClass(e->full_name());
          out << "  if (m.has_" << a << "() && !" << ecls << "_IsValid(m." << a
              << "())) return false;\n";
        }
        if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
        const size_t sub = index.at(f->message_type());
        if (!needs_check[sub]) continue;
        if (f->is_repeated()) {
          out << "  for (auto& e : *m.mutable_" << a << "()) {\n    if (!C" << sub
              << "(e)) return false;\n  }\n";
        } else {
          out << "  if (m.has_" << a << "() && !C" << sub << "(*m.mutable_" << a
              << "())) return false;\n";
        }
      }
      if (!needs_check[i]) out << "  (void)m;\n";
      out << "  return true;\n}\n\n";
    }

    out << "}  // namespace\n\n";
    // The table holds numbers only (no addresses), so it is constant data that needs no relocation
    // when the program is loaded; the classes are reached through switches over the entry's index.
    std::map<std::string, std::size_t> file_at;
    std::string file_names;
    for (const FileDescriptor* file : written) {
      file_at.emplace(file->name(), file_names.size());
      file_names += file->name();
      file_names += '\0';
    }
    // The classes' C++ type names as the compiler writes them (Itanium mangling: "N", each name of
    // the nested namespaces and the class by its length and itself, "E"), and the entries in the
    // order of those names, so that a message's entry is found by its C++ type without building
    // descriptors.
    std::vector<std::string> type_names;
    std::string type_blob;
    std::vector<std::size_t> type_at;
    for (std::size_t i = 0; i < count; ++i) {
      const Descriptor* d = messages[i];
      std::string mangled = "N";
      std::string part;
      std::istringstream parts(d->full_name());
      while (std::getline(parts, part, '.')) mangled += std::to_string(part.size()) + part;
      mangled += "E";
      type_at.push_back(type_blob.size());
      type_blob += mangled + '\0';
      type_names.push_back(mangled);
    }
    std::vector<std::size_t> by_type(count);
    for (size_t i = 0; i < by_type.size(); ++i) by_type[i] = i;
    std::sort(by_type.begin(), by_type.end(),
              [&](std::size_t a, std::size_t b) { return type_names[a] < type_names[b]; });
    out << "const WireRuleEntry kWireRuleEntries[] = {\n";
    for (size_t i = 0; i < count; ++i) {
      out << "    {" << file_at.at(messages[i]->file()->name()) << ", " << type_at[i] << ", "
          << (HasRowTextForm(ShortName(messages[i])) ? "true" : "false") << ", "
          << (kXmlRows.count(ShortName(messages[i])) != 0 ? "true" : "false") << "},\n";
    }
    out << "};\n\nconst std::size_t kWireRuleEntryCount = " << count << ";\n\n";
    out << "const char kWireRuleTypeNames[] =";
    for (const std::string& name : type_names) out << "\n    \"" << name << "\\0\"";
    out << ";\n\nconst std::uint32_t kWireRuleByType[] = {";
    for (std::size_t i : by_type) out << i << ", ";
    out << "};\n\n";
    out << "const char kWireRuleFileNames[] =";
    for (const FileDescriptor* file : written) out << "\n    \"" << file->name() << "\\0\"";
    out << ";\n\n";
    out << "const Message& EntryPrototype(const WireRuleEntry& entry) {\n"
        << "  switch (&entry - kWireRuleEntries) {\n";
    for (size_t i = 0; i < count; ++i) {
      out << "    case " << i << ":\n      return " << CppClass(messages[i]->full_name())
          << "::default_instance();\n";
    }
    out << "    default:\n      break;\n  }\n  // Not reached: every entry is of the table.\n"
        << "  return " << CppClass(messages[0]->full_name()) << "::default_instance();\n}\n\n";
    out << "void NormalizeAs(const WireRuleEntry& entry, Message& m) {\n"
        << "  switch (&entry - kWireRuleEntries) {\n";
    for (size_t i = 0; i < count; ++i) {
      out << "    case " << i << ":\n      N" << i << "(static_cast<"
          << CppClass(messages[i]->full_name()) << "&>(m));\n      return;\n";
    }
    out << "    default:\n      return;\n  }\n}\n\n";
    out << "bool CheckAs(const WireRuleEntry& entry, Message& m) {\n"
        << "  switch (&entry - kWireRuleEntries) {\n";
    for (size_t i = 0; i < count; ++i) {
      out << "    case " << i << ":\n      return C" << i << "(static_cast<"
          << CppClass(messages[i]->full_name()) << "&>(m));\n";
    }
    out << "    default:\n      return false;\n  }\n}\n\n";
    for (const char* name : {"EMessageId", "EMessageCode"}) {
      const EnumDescriptor* e = pool.FindEnumTypeByName(kPackage + std::string(name));
      if (e == nullptr) {
        std::cerr << "no enumeration " << name << " in the schema\n";
        return false;
      }
      WriteEnumNames(out, e, std::string(name + 1));
    }
    out << "const char kLeftOutClassNames[] =";
    for (const std::string& name : left_out_names) out << "\n    \"" << name << "\\0\"";
    out << "\n    \"\";\nconst std::size_t kLeftOutClassCount = " << left_out_names.size()
        << ";\n\n";
    out << "}  // namespace schema::detail\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out.str();
    return static_cast<bool>(file);
  };
  const std::vector<const FileDescriptor*> kept_list(files.begin(), files.begin() + kept_files);
  return write(kept, kept_list, argv[2]) && write(messages.size(), files, argv[3]) ? 0 : 1;
}
