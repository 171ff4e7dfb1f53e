#include "gamedata/template_rows.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <typeinfo>

#include "gamedata/proto/row_options.pb.h"
#include "schema/group_file.h"
#include "schema/proto/template_rows.pb.h"
#include "schema/schema_code.h"
#include "schema/wire_format.h"

namespace gamedata {
namespace detail {

// The rows' descriptor set (gamedata/gen/embed_descriptor_set.cmake).
extern const unsigned char kRowDescriptorSet[];
extern const std::size_t kRowDescriptorSetSize;

}  // namespace detail

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using Velotra::Common::Config::carried_enum;

constexpr std::string_view kPackage = "Velotra.Common.Config.";
constexpr std::string_view kDailyBuyConsume = "Velotra.Common.Config.PBDailyBuyConsume";
constexpr std::string_view kEnumDefine = "Velotra.Common.Config.PBEnumDefine";

// The row files' descriptors, built from the embedded descriptor set one file (with what it
// imports) at a time, when a name of that file is first looked up: a session reads a few of them.
// The pool lies over the generated one, which holds the schema rows and the row options the files
// import. Guarded by one lock: building a file and looking a name up must not overlap.
class RowPool {
 public:
  RowPool() : m_pool(google::protobuf::DescriptorPool::generated_pool()) {
    // The set's files are its length-delimited entries under tag 1; the database indexes each
    // where it lies in the constant bytes.
    google::protobuf::io::CodedInputStream in(detail::kRowDescriptorSet,
                                              static_cast<int>(detail::kRowDescriptorSetSize));
    std::uint32_t length = 0;
    const void* data = nullptr;
    int available = 0;
    while (in.ReadTag() == 0x0A && in.ReadVarint32(&length) &&
           in.GetDirectBufferPointer(&data, &available) &&
           length <= static_cast<std::uint32_t>(available)) {
      m_database.Add(data, static_cast<int>(length));
      in.Skip(static_cast<int>(length));
    }
  }

  const FileDescriptor* File(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Build(name);
  }

  const Descriptor* Message(const std::string& fullName) {
    return Symbol(fullName, [&] { return m_pool.FindMessageTypeByName(fullName); });
  }

  const EnumDescriptor* Enum(const std::string& fullName) {
    return Symbol(fullName, [&] { return m_pool.FindEnumTypeByName(fullName); });
  }

 private:
  // What `find` finds in the pool, building the file that declares `fullName` first if needed.
  template <class Find>
  auto Symbol(const std::string& fullName, Find find) -> decltype(find()) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto* type = find()) return type;
    std::string file;
    if (!m_database.FindNameOfFileContainingSymbol(fullName, &file) || !Build(file)) return nullptr;
    return find();
  }
  const FileDescriptor* Build(const std::string& name) {
    if (const FileDescriptor* file = m_pool.FindFileByName(name)) return file;
    google::protobuf::FileDescriptorProto proto;
    if (!m_database.FindFileByName(name, &proto)) return nullptr;
    for (const std::string& dependency : proto.dependency()) {
      if (Build(dependency) == nullptr) return nullptr;
    }
    return m_pool.BuildFile(proto);
  }

  std::mutex m_mutex;
  google::protobuf::EncodedDescriptorDatabase m_database;
  google::protobuf::DescriptorPool m_pool;
};

// Never destroyed: rows and their prototypes may outlive any static.
RowPool& Rows() {
  static RowPool* const pool = new RowPool();
  return *pool;
}

// The names of TemplateRowFiles().
constexpr std::array<std::string_view, 29> kRowFileNames = {
    "gamedata/proto/action_condition_rows.proto",
    "gamedata/proto/arena_battle_rows.proto",
    "gamedata/proto/board_rows.proto",
    "gamedata/proto/boss_rows.proto",
    "gamedata/proto/building_rows.proto",
    "gamedata/proto/camp_rows.proto",
    "gamedata/proto/character_rows.proto",
    "gamedata/proto/chat_user_rows.proto",
    "gamedata/proto/chip_rows.proto",
    "gamedata/proto/dragon_rows.proto",
    "gamedata/proto/drop_reward_rows.proto",
    "gamedata/proto/hero_growth_rows.proto",
    "gamedata/proto/item_equip_rows.proto",
    "gamedata/proto/level_editor_rows.proto",
    "gamedata/proto/level_setting_rows.proto",
    "gamedata/proto/lottery_mail_rows.proto",
    "gamedata/proto/match_rule_rows.proto",
    "gamedata/proto/player_profile_rows.proto",
    "gamedata/proto/player_state_rows.proto",
    "gamedata/proto/plot_rows.proto",
    "gamedata/proto/quest_stage_rows.proto",
    "gamedata/proto/replay_rows.proto",
    "gamedata/proto/shared_enums.proto",
    "gamedata/proto/shop_rows.proto",
    "gamedata/proto/skill_rows.proto",
    "gamedata/proto/skill_unit_rows.proto",
    "gamedata/proto/swap_match_rows.proto",
    "gamedata/proto/task_tutorial_rows.proto",
    "gamedata/proto/weapon_map_rows.proto",
};

struct Registry {
  std::vector<const Descriptor*> types;
};

const Registry& GetRegistry() {
  static const Registry registry = [] {
    Registry r;
    // The daily purchase cost, which the schema's configuration rows also embed, is a template
    // row declared with them.
    r.types.push_back(google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
        std::string(kDailyBuyConsume)));
    for (const FileDescriptor* file : TemplateRowFiles()) {
      for (int i = 0; i < file->message_type_count(); ++i) r.types.push_back(file->message_type(i));
    }
    return r;
  }();
  return registry;
}

// The enumeration a plain varint field carries (see row_options.proto), or null.
const EnumDescriptor* CarriedEnum(const FieldDescriptor* field) {
  if (field->cpp_type() != FieldDescriptor::CPPTYPE_INT32) return nullptr;
  const std::string& name = field->options().GetExtension(carried_enum);
  if (name.empty()) return nullptr;
  const std::string fullName = std::string(kPackage) + name;
  const google::protobuf::DescriptorPool* generated =
      google::protobuf::DescriptorPool::generated_pool();
  // A field of a generated class names an enumeration of the generated pool.
  if (field->file()->pool() == generated) return generated->FindEnumTypeByName(fullName);
  return Rows().Enum(fullName);
}

// Checks every enumeration value of `row` and its sub-rows and drops the entries of undeclared
// tags on the way (rows keep no unknown fields). kOk, kUndeclaredEnum, or kMalformed for a
// declared tag that came with another wire type.
schema::Code CheckAndStrip(Message& row) {
  using schema::Code;
  const Reflection* r = row.GetReflection();
  const Descriptor* d = row.GetDescriptor();
  const google::protobuf::UnknownFieldSet& unknown = r->GetUnknownFields(row);
  for (int i = 0; i < unknown.field_count(); ++i) {
    const google::protobuf::UnknownField& entry = unknown.field(i);
    const FieldDescriptor* field = d->FindFieldByNumber(entry.number());
    if (field == nullptr) continue;
    // The parser keeps an undeclared value of an enumeration field as an unknown varint under
    // the field's own tag; any other entry under a declared tag has the wrong wire type.
    const bool enumValue = field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM &&
                           entry.type() == google::protobuf::UnknownField::TYPE_VARINT;
    return enumValue ? Code::kUndeclaredEnum : Code::kMalformed;
  }
  r->MutableUnknownFields(&row)->Clear();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* field = d->field(i);
    if (const EnumDescriptor* e = CarriedEnum(field)) {
      if (field->is_repeated()) {
        for (int k = 0; k < r->FieldSize(row, field); ++k) {
          if (e->FindValueByNumber(r->GetRepeatedInt32(row, field, k)) == nullptr) {
            return Code::kUndeclaredEnum;
          }
        }
      } else if (r->HasField(row, field) &&
                 e->FindValueByNumber(r->GetInt32(row, field)) == nullptr) {
        return Code::kUndeclaredEnum;
      }
      continue;
    }
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (field->is_repeated()) {
      for (int k = 0; k < r->FieldSize(row, field); ++k) {
        const Code code = CheckAndStrip(*r->MutableRepeatedMessage(&row, field, k));
        if (code != Code::kOk) return code;
      }
    } else if (r->HasField(row, field)) {
      const Code code = CheckAndStrip(*r->MutableMessage(&row, field));
      if (code != Code::kOk) return code;
    }
  }
  return Code::kOk;
}

template <class T>
std::string Decimal(T value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

std::string EnumText(const EnumDescriptor* e, int number) {
  const auto* value = e->FindValueByNumber(number);
  return value != nullptr ? std::string(value->name()) : std::to_string(number);
}

std::string ValueText(const Message& row, const FieldDescriptor* field, int index) {
  const Reflection* r = row.GetReflection();
  const bool rep = field->is_repeated();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
      const std::int32_t v = rep ? r->GetRepeatedInt32(row, field, index) : r->GetInt32(row, field);
      if (const EnumDescriptor* e = CarriedEnum(field)) return EnumText(e, v);
      return std::to_string(v);
    }
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(row, field, index) : r->GetInt64(row, field));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(row, field, index)
                                : r->GetUInt32(row, field));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(row, field, index)
                                : r->GetUInt64(row, field));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return Decimal(rep ? r->GetRepeatedFloat(row, field, index) : r->GetFloat(row, field));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return Decimal(rep ? r->GetRepeatedDouble(row, field, index) : r->GetDouble(row, field));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(row, field, index) : r->GetBool(row, field)) ? "True"
                                                                                    : "False";
    case FieldDescriptor::CPPTYPE_ENUM:
      return EnumText(field->enum_type(), rep ? r->GetRepeatedEnumValue(row, field, index)
                                              : r->GetEnumValue(row, field));
    case FieldDescriptor::CPPTYPE_STRING:
      // An absent text prints as nothing, like an empty one.
      return rep ? r->GetRepeatedString(row, field, index) : r->GetString(row, field);
    case FieldDescriptor::CPPTYPE_MESSAGE:
      if (!rep && !r->HasField(row, field)) return {};
      return TemplateRowText(rep ? r->GetRepeatedMessage(row, field, index)
                                 : r->GetMessage(row, field))
          .value_or(std::string());
  }
  return {};
}

// The rows that declare no XML form.
const std::set<std::string_view> kProtobufOnly = {
    // match-3 rules and colours
    "PBChipMatchRule", "PBMatch3Rules", "PBMatchRule", "PBMatchRuleTable", "PBCombinedChips",
    "PBMixedBombs", "PBBlocks", "PBBirthController", "PBColor",
    // equipment and gifts
    "PBEquip", "PayMode", "PayModeDetail", "PBGift",
    // the heroes of a level and the hero power configuration
    "PBLevelHero", "PBHero", "PBHeroSkill", "PBItemChip", "PBHeroPowerConfig",
    // the level editor
    "PBEditorConfig", "PBEditorChip", "PBLevelBackground",
    // scene entities
    "PBEntityInfo", "PBCharFeature", "PBFeature", "PBCharAccessory", "PBAccessory"};

}  // namespace

const EnumDescriptor* CarriedTemplateEnum(const FieldDescriptor* field) {
  return field != nullptr ? CarriedEnum(field) : nullptr;
}

bool HasTemplateXmlForm(const Descriptor* type) {
  return type != nullptr && FindTemplateRowType(type->full_name()) == type &&
         kProtobufOnly.count(type->name()) == 0;
}

const std::vector<const FileDescriptor*>& TemplateRowFiles() {
  static const std::vector<const FileDescriptor*> files = [] {
    std::vector<const FileDescriptor*> built;
    for (std::string_view name : kRowFileNames) built.push_back(Rows().File(std::string(name)));
    return built;
  }();
  return files;
}

const std::vector<const Descriptor*>& TemplateRowTypes() { return GetRegistry().types; }

const Descriptor* FindRowClass(std::string_view fullTypeName) {
  return Rows().Message(std::string(fullTypeName));
}

const Descriptor* FindTemplateRowType(std::string_view fullTypeName) {
  // A generated class is a template row only when it is the one the rows share; the row files'
  // descriptors are not even indexed for it (the configuration store asks this of every row it
  // reads).
  const std::string name(fullTypeName);
  if (const Descriptor* generated =
          google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(name)) {
    return fullTypeName == kDailyBuyConsume ? generated : nullptr;
  }
  // Looked up by name, which builds only the file that declares the class: the registry would
  // build all of them, most of which a session never reads.
  const Descriptor* type = Rows().Message(name);
  if (type == nullptr || type->containing_type() != nullptr) return nullptr;
  const std::string_view file = type->file()->name();
  return std::find(kRowFileNames.begin(), kRowFileNames.end(), file) != kRowFileNames.end()
             ? type
             : nullptr;
}

std::unique_ptr<Message> NewTemplateRow(const Descriptor* type) {
  if (type == nullptr || FindTemplateRowType(type->full_name()) != type) return nullptr;
  const Message* prototype = schema::RowPrototype(type);
  if (prototype == nullptr) return nullptr;
  return std::unique_ptr<Message>(prototype->New());
}

engine::Status DecodeTemplateRow(std::string_view bytes, Message* row) {
  using schema::Code;
  const Descriptor* type = row->GetDescriptor();
  if (FindTemplateRowType(type->full_name()) != type) return engine::Failure(Code::kNotSchemaClass);
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return engine::Failure(Code::kTooLarge);
  }
  std::unique_ptr<Message> decoded(row->New());
  if (!decoded->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    return engine::Failure(Code::kMalformed, std::string(type->full_name()));
  }
  if (const Code code = CheckAndStrip(*decoded); code != Code::kOk) {
    return engine::Failure(code, std::string(type->full_name()));
  }
  row->GetReflection()->Swap(row, decoded.get());
  return engine::Status::Ok();
}

bool CheckTemplateRecord(Message& row) {
  // A generated schema class other than the one the rows share is no template row; telling so by
  // its C++ type builds no descriptor.
  if (typeid(row) != typeid(Velotra::Common::Config::PBDailyBuyConsume) &&
      !schema::SchemaClassName(typeid(row)).empty()) {
    return true;
  }
  const Descriptor* type = row.GetDescriptor();
  if (FindTemplateRowType(type->full_name()) != type) return true;
  return CheckAndStrip(row) == schema::Code::kOk;
}

engine::Result<std::unique_ptr<Message>> DecodeTemplateRow(std::string_view fullTypeName,
                                                           std::string_view bytes) {
  std::unique_ptr<Message> row = NewTemplateRow(FindTemplateRowType(fullTypeName));
  if (!row) {
    return engine::Failure(schema::Code::kNotSchemaClass,
                           "no template row named '" + std::string(fullTypeName) + "'");
  }
  if (engine::Status status = DecodeTemplateRow(bytes, row.get()); !status.ok()) return status;
  return row;
}

std::optional<std::string> TemplateRowText(const Message& row) {
  const Descriptor* d = row.GetDescriptor();
  if (d->full_name() == kEnumDefine) return std::nullopt;
  std::string text = "[" + std::string(d->name()) + "]{";
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* field = d->field(i);
    if (i != 0) text += ", ";
    text += field->name();
    text += ':';
    if (!field->is_repeated()) {
      text += ValueText(row, field, 0);
      continue;
    }
    text += '[';
    const int count = row.GetReflection()->FieldSize(row, field);
    for (int k = 0; k < count; ++k) {
      if (k != 0) text += ", ";
      text += ValueText(row, field, k);
    }
    text += ']';
  }
  text += '}';
  return text;
}

}  // namespace gamedata
