#include "gamedata/template_rows.h"

#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <set>
#include <system_error>

#include "gamedata/proto/chat_user_rows.pb.h"
#include "gamedata/proto/row_options.pb.h"
#include "schema/proto/template_rows.pb.h"
#include "schema/schema_code.h"

namespace gamedata {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using namespace Velotra::Common::Config;  // NOLINT(google-build-using-namespace)

constexpr std::string_view kPackage = "Velotra.Common.Config.";
constexpr std::string_view kDailyBuyConsume = "Velotra.Common.Config.PBDailyBuyConsume";

// The names of TemplateRowFiles() in the generated pool.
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
    r.types.push_back(PBDailyBuyConsume::descriptor());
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
  return field->file()->pool()->FindEnumTypeByName(std::string(kPackage) + name);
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

const std::vector<const Descriptor*>& TemplateRowTypes() { return GetRegistry().types; }

const Descriptor* FindTemplateRowType(std::string_view fullTypeName) {
  // Looked up in the generated pool, which builds only the file that declares the class: the
  // registry would build all of them, most of which a session never reads.
  const Descriptor* type =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
          std::string(fullTypeName));
  if (type == nullptr || type->containing_type() != nullptr) return nullptr;
  if (fullTypeName == kDailyBuyConsume) return type;
  const std::string_view file = type->file()->name();
  return std::find(kRowFileNames.begin(), kRowFileNames.end(), file) != kRowFileNames.end()
             ? type
             : nullptr;
}

std::unique_ptr<Message> NewTemplateRow(const Descriptor* type) {
  if (type == nullptr || FindTemplateRowType(type->full_name()) != type) return nullptr;
  const Message* prototype =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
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
  if (d == PBEnumDefine::descriptor()) return std::nullopt;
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
