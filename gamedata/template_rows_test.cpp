// The template rows: their files hold the classes and enumerations of each family; every class
// goes through a group file written by the writer and the configuration store by its full type
// name; the checked decoder's merge and failure rules; the text form.
#include "gamedata/template_rows.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bridge/pb/lua_pb.h"
#include "engine/stream.h"
#include "gamedata/proto/row_options.pb.h"
#include "schema/game_config_manager.h"
#include "schema/group_file.h"
#include "schema/group_file_writer.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/template_rows.pb.h"
#include "schema/proto_buf_inherit_support.h"
#include "schema/schema_code.h"
#include "schema/xml_row.h"
#include "testing/engine_fixture.h"
#include "testing/hex.h"
#include "testing/lua_fixture.h"

namespace gamedata {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The prefix ends in a dot so that a short class name can be appended directly: "PBAction" becomes
// "Velotra.Common.Config.PBAction". The package that a file descriptor reports has no such dot,
// which is why the family test compares with its own literal.
constexpr std::string_view kPackage = "Velotra.Common.Config.";

// Turns a short stem into the path the descriptor set uses, so "boss_rows" looks for
// "gamedata/proto/boss_rows.proto". The search goes through TemplateRowFiles(), which builds all
// row files, so a test that counts loaded files must not call this in its own process. Null means
// that no row file has the name.
const FileDescriptor* FileOf(const std::string& stem) {
  const std::string name = "gamedata/proto/" + stem + ".proto";
  for (const FileDescriptor* file : TemplateRowFiles()) {
    if (file != nullptr && file->name() == name) return file;
  }
  return nullptr;
}

// Counts the enumerations declared inside a message class, at any nesting depth. Those at the top
// level of a file are not reached from here; the caller starts from file->enum_type_count() and
// adds this sum for each class.
int EnumCount(const Descriptor* d) {
  int count = d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) count += EnumCount(d->nested_type(i));
  return count;
}

TEST(TemplateRowFiles, EachFamilyHoldsItsClassesAndEnumerations) {
  // A class counts only when it stands at the top level of its file, while an enumeration counts
  // at any depth. A new row class or enumeration therefore has to be added both to its family's
  // entry and to the totals of 281 and 66 below.
  struct Family {
    const char* name;
    const char* file;
    int classes;
    int enumerations;
  };
  // Two members are declared once, with the schema's configuration rows that also use them, and
  // count with their family: the daily purchase cost of the drop and reward rows and the bone
  // enumeration of the skill presentation units.
  const Family kFamilies[] = {
      {"shared enumerations", "shared_enums", 0, 5},
      {"actions, conditions, common settings and user accounts", "action_condition_rows", 5, 2},
      {"arena, battle, heroes and buffs", "arena_battle_rows", 13, 0},
      {"boss rules and boss stages", "boss_rows", 4, 0},
      {"buildings", "building_rows", 17, 3},
      {"camps", "camp_rows", 4, 0},
      {"characters", "character_rows", 3, 4},
      {"match-3 chips", "chip_rows", 10, 1},
      {"match-3 rules and colours", "match_rule_rows", 9, 0},
      {"dragons", "dragon_rows", 11, 0},
      {"drops, rewards, resources and dungeons", "drop_reward_rows", 15, 3},
      {"items, equipment, gifts and unlocks", "item_equip_rows", 11, 8},
      {"hero growth, line-ups and enemy formations", "hero_growth_rows", 17, 0},
      {"level editor, boosters and level lists", "level_editor_rows", 12, 2},
      {"chat, users and scene entities", "chat_user_rows", 12, 2},
      {"level descriptions and settings", "level_setting_rows", 10, 2},
      {"boards, cells and birth patterns", "board_rows", 8, 1},
      {"replays and recovery", "replay_rows", 7, 3},
      {"saved player state", "player_state_rows", 7, 0},
      {"player profile tables", "player_profile_rows", 14, 1},
      {"plot steps and map plots", "plot_rows", 6, 4},
      {"lotteries, mail and loading screens", "lottery_mail_rows", 7, 0},
      {"quests, stages, push messages and login rewards", "quest_stage_rows", 12, 0},
      {"shop rows and product candidates", "shop_rows", 16, 1},
      {"skills and buffs", "skill_rows", 8, 6},
      {"skill presentation units", "skill_unit_rows", 6, 6},
      {"swap tips, kite targets and match configuration", "swap_match_rows", 16, 6},
      {"tasks and tutorials", "task_tutorial_rows", 8, 6},
      {"weapons and the world map", "weapon_map_rows", 13, 0},
  };
  int classes = 0;
  int enumerations = 0;
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    const FileDescriptor* file = FileOf(family.file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), "Velotra.Common.Config");
    // Nested message classes are left out of this number, though the enumerations inside them are
    // found by the recursion in EnumCount.
    int fileClasses = file->message_type_count();
    int fileEnums = file->enum_type_count();
    for (int i = 0; i < file->message_type_count(); ++i)
      fileEnums += EnumCount(file->message_type(i));
    // The row files' pool also answers for names of the generated pool beneath it, so the two
    // shared declarations can be looked up here although no row file declares them.
    const auto* pool = file->pool();
    if (std::string_view(family.file) == "drop_reward_rows") {
      ASSERT_NE(pool->FindMessageTypeByName("Velotra.Common.Config.PBDailyBuyConsume"), nullptr);
      // The drop file itself declares 14 classes; the shared purchase cost makes the 15 of its
      // table entry.
      ++fileClasses;
    }
    if (std::string_view(family.file) == "skill_unit_rows") {
      ASSERT_NE(pool->FindEnumTypeByName("Velotra.Common.Config.EStickBone"), nullptr);
      ++fileEnums;
    }
    EXPECT_EQ(fileClasses, family.classes);
    EXPECT_EQ(fileEnums, family.enumerations);
    classes += fileClasses;
    enumerations += fileEnums;
  }
  // The sums catch a table entry changed without its total. Of the 281 classes 280 stand in the
  // row files and one is the shared class; of the 66 enumerations 65 stand in the row files and
  // one is the shared bone enumeration.
  EXPECT_EQ(classes, 281);
  EXPECT_EQ(enumerations, 66);
  EXPECT_EQ(TemplateRowTypes().size(), 281U);
  // Comparing with the table's length catches a row file that was added without a family entry,
  // since the loop above visits only files named in the table.
  EXPECT_EQ(TemplateRowFiles().size(), std::size(kFamilies));
  for (const Descriptor* type : TemplateRowTypes()) {
    // Compares addresses, not names: the lookup must give the very descriptor that the list holds,
    // because rows of equal names from different descriptors would count as different classes.
    EXPECT_EQ(FindTemplateRowType(type->full_name()), type);
  }
  EXPECT_EQ(FindTemplateRowType("Velotra.Common.Config.ConfLang"), nullptr);  // a schema row
  EXPECT_EQ(FindTemplateRowType("PBAction"), nullptr);                        // only the full name
}

// The row classes are no generated classes: the program carries their descriptor set as data and
// builds a file's descriptors (and what that file imports) when a name of it is first looked up,
// not every row file: a session reads a few of them. Run in a fresh process, since the descriptors
// other tests built stay for the process's life.
TEST(TemplateRowFiles, ALookupBuildsOnlyTheFileOfTheClass) {
  // In the "threadsafe" style the child process starts the test program again and runs just this
  // test up to the statement below, so it has none of the descriptors that earlier tests built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 0 when all conditions hold. PBAction is looked up
  // first only to reach the pool of the row files; if that fails, the generated pool stands in,
  // and the first condition then fails without a null access. The weapon file's state is read
  // before PBWeaponConfig is looked up, since that lookup is what loads it. InternalIsFileLoaded
  // asks without building, whereas finding the file by name in the row pool would load it.
  EXPECT_EXIT(
      {
        const google::protobuf::DescriptorPool* generated =
            google::protobuf::DescriptorPool::generated_pool();
        const std::string weapons = "gamedata/proto/weapon_map_rows.proto";
        const Descriptor* action = FindTemplateRowType("Velotra.Common.Config.PBAction");
        const google::protobuf::DescriptorPool* pool = action ? action->file()->pool() : generated;
        const bool before = pool->InternalIsFileLoaded(weapons);
        const Descriptor* type = FindTemplateRowType("Velotra.Common.Config.PBWeaponConfig");
        const bool ok =
            pool != generated && generated->FindFileByName(weapons) == nullptr &&
            generated->FindMessageTypeByName("Velotra.Common.Config.PBAction") == nullptr &&
            !before && type != nullptr && type->name() == "PBWeaponConfig" &&
            type->file()->pool() == pool && pool->InternalIsFileLoaded(weapons) &&
            !pool->InternalIsFileLoaded("gamedata/proto/shop_rows.proto") &&
            !pool->InternalIsFileLoaded("gamedata/proto/plot_rows.proto");
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Gives every field of `row` a value other than its start: each scalar once, each list two
// elements, each sub-row filled in turn. `seed` varies the values; `depth` bounds the nesting.
void Fill(Message* row, int seed, int depth) {
  // Works through reflection alone, since the row classes have no generated accessors. The same
  // seed gives the same values again, and different seeds keep rows of similar classes apart.
  const Reflection* r = row->GetReflection();
  const Descriptor* d = row->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const int elements = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < elements; ++k) {
      // Starts at 2 for seed 0, field 0 and element 0, and grows by one with the field and with
      // the element. The two elements of a list thus differ, so a reversed or repeated element
      // shows up in the comparison.
      const int v = seed + i + k + 2;
      const bool rep = f->is_repeated();
      switch (f->cpp_type()) {
        // Plain 32-bit numbers get a negative value, which covers the sign, unless the field
        // carries an enumeration. Such a field is held to the declared numbers by the checked
        // decoder, so an arbitrary -v would make the whole record fail.
        case FieldDescriptor::CPPTYPE_INT32: {
          // A field carrying an enumeration by its varint takes one of its values.
          const std::string& carried =
              f->options().GetExtension(Velotra::Common::Config::carried_enum);
          std::int32_t value = -v;
          if (!carried.empty()) {
            // The option holds the enumeration's name without the package, so the prefix is added
            // before the lookup. The pool must be the one of the row's own file, as the generated
            // pool does not know the row files.
            const auto* e = d->file()->pool()->FindEnumTypeByName(std::string(kPackage) + carried);
            // The remainder picks a position in declaration order, not a number. With 3 values and
            // v = 4 it takes the value at position 1, whatever its number is, so the result is
            // declared even where the numbers have gaps.
            value = e->value(v % e->value_count())->number();
          }
          rep ? r->AddInt32(row, f, value) : r->SetInt32(row, f, value);
          break;
        }
        case FieldDescriptor::CPPTYPE_INT64:
          // A magnitude above 2^40 does not fit in 32 bits, so a value cut to 32 bits on the way
          // would no longer compare equal.
          rep ? r->AddInt64(row, f, -(std::int64_t{1} << 40) - v)
              : r->SetInt64(row, f, -(std::int64_t{1} << 40) - v);
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          // Values from 2^31 upward do not fit in a signed 32-bit number, so treating the field as
          // signed anywhere would show.
          rep ? r->AddUInt32(row, f, 0x80000000U + v) : r->SetUInt32(row, f, 0x80000000U + v);
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          rep ? r->AddUInt64(row, f, v) : r->SetUInt64(row, f, v);
          break;
        case FieldDescriptor::CPPTYPE_FLOAT:
          // The fraction 0.75, like the 0.5 for doubles, is exact in binary, so the rows can be
          // compared without a tolerance.
          rep ? r->AddFloat(row, f, v + 0.75F) : r->SetFloat(row, f, v + 0.75F);
          break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
          rep ? r->AddDouble(row, f, v + 0.5) : r->SetDouble(row, f, v + 0.5);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          // A single field gets the opposite of its start value, because some start at true and
          // would look untouched if set to true. List elements have no start value, so they are
          // just true.
          rep ? r->AddBool(row, f, true) : r->SetBool(row, f, !f->default_value_bool());
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          const auto* e = f->enum_type();
          // Picks by position, as for the carried enumerations above, then stores the number that
          // the value at this position has.
          const int number = e->value(v % e->value_count())->number();
          rep ? r->AddEnumValue(row, f, number) : r->SetEnumValue(row, f, number);
          break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
          // The field name is part of the text, as in "token-9", so two text fields that swapped
          // their contents would be noticed even when v is equal.
          const std::string text = std::string(f->name()) + "-" + std::to_string(v);
          rep ? r->AddString(row, f, text) : r->SetString(row, f, text);
          break;
        }
        // With a depth of 3 at the top, sub-rows are filled down to three levels below the row; at
        // depth 0 message fields stay unset. The bound ends the recursion for classes that contain
        // themselves and limits the growth, as each list of sub-rows doubles the work per level.
        // The current v becomes the seed of the sub-row, so the two elements of a list differ
        // inside as well.
        case FieldDescriptor::CPPTYPE_MESSAGE:
          if (depth > 0)
            Fill(rep ? r->AddMessage(row, f) : r->MutableMessage(row, f), v, depth - 1);
          break;
      }
    }
  }
}

// Sets up the configuration store for the template rows. The store is one instance for the whole
// process, so a table loaded by one test would be visible to the next if it were not reset on both
// sides of each test.
class TemplateRowStoreTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    schema::GameConfigManager::ResetForTesting();
    schema::ProtoBufInheritSupport::ResetForTesting();
    // Without this check the store would not refuse undeclared enumeration values in template
    // rows, and without the type lookup it could not resolve the names of classes that exist only
    // as run-time descriptors.
    schema::groupRecordCheck.Fill(&CheckTemplateRecord);
    schema::groupTypeLookup.Fill(&FindRowClass);
  }
  void TearDown() override { schema::GameConfigManager::ResetForTesting(); }
};

TEST_F(TemplateRowStoreTest, EveryClassComesBackFromAGroupFileByItsTypeName) {
  // The position i in this list ties everything together: record id i + 1, entry i of the file's
  // type list, the filled row i, and the seed i. The checks further down rely on the same
  // relation.
  const std::vector<const Descriptor*>& types = TemplateRowTypes();
  std::vector<std::string> typeNames;
  std::vector<std::unique_ptr<Message>> filled;
  schema::GroupSheet sheet{std::string(schema::GameConfigManager::TplSheetNameInt), false, {}};
  for (std::size_t i = 0; i < types.size(); ++i) {
    typeNames.emplace_back(types[i]->full_name());
    filled.push_back(NewTemplateRow(types[i]));
    ASSERT_NE(filled.back(), nullptr) << types[i]->full_name();
    Fill(filled.back().get(), static_cast<int>(i), 3);
    // The record names its class by the 16-bit position in typeNames, not by the name itself, so
    // the order of the two lists must stay the same.
    sheet.rows.push_back({static_cast<std::uint32_t>(i + 1), "", static_cast<std::uint16_t>(i),
                          filled.back()->SerializeAsString()});
  }
  // Two more records: an undeclared chip kind (28) and an unknown tag (5) in rows of the first
  // template row class that has each.
  const auto badId = static_cast<std::uint32_t>(types.size() + 1);
  // With 281 classes the two extra records get the ids 282 and 283 and the type positions 281 and
  // 282. Their class names then appear twice in the type list, which is allowed because records
  // refer to positions.
  const auto unknownId = badId + 1;
  typeNames.emplace_back("Velotra.Common.Config.PBBirthPatternGroup");
  typeNames.emplace_back("Velotra.Common.Config.PBUserAccount");
  // The byte 08 is the key of field 1 with a varint (1 * 8 + 0), and 1c is 28, the number its
  // enumeration does not declare.
  sheet.rows.push_back(
      {badId, "", static_cast<std::uint16_t>(types.size()), testing_support::Bytes("08 1c")});
  // Field 1 holds 7; the key 28 is 5 * 8 + 0, so field 5 with the value 1 follows, a tag the class
  // does not declare.
  sheet.rows.push_back({unknownId, "", static_cast<std::uint16_t>(types.size() + 1),
                        testing_support::Bytes("08 07 28 01")});
  auto table = std::make_shared<engine::MemoryStream>(
      schema::WriteTableGroup("template_rows.dat", {sheet}, typeNames));
  schema::GameConfigManager& store = *schema::GameConfigManager::Instance();
  ASSERT_TRUE(store.InitFromStream({}, {{"template_rows.dat", table}}, "English").ok());

  for (std::size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(typeNames[i]);
    const auto id = static_cast<std::uint32_t>(i + 1);
    // The host's typed read.
    const schema::GameConfigManager::Row row = store.ISheetMessage(id, types[i]);
    ASSERT_NE(row, nullptr);
    // The comparison needs both rows to have the same descriptor, so it also shows that the store
    // made the row from the run-time class and not from some other class of that name.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*row, *filled[i]));
    // The scripts' raw read and the checked decoder by the type name it hands over.
    std::string typeName;
    const std::optional<std::string> bytes = store.GetISheetBytes(id, &typeName);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(typeName, typeNames[i]);
    auto decoded = DecodeTemplateRow(typeName, *bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.status().message();
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(**decoded, *filled[i]));
    // Compares optionals, not texts, since PBEnumDefine is among the classes and has no text form:
    // both sides are then empty, which counts as equal.
    EXPECT_EQ(TemplateRowText(**decoded), TemplateRowText(*filled[i]));
  }

  // The record with the undeclared value fails as a whole (an error line, no row); the scripts
  // still get its bytes. The unknown tag is skipped and not kept.
  EXPECT_EQ(store.ISheetMessage(badId, FindTemplateRowType(typeNames[types.size()])), nullptr);
  // A count of exactly one also shows that the filled row of the same class, read in the loop
  // above, was accepted without such a line.
  EXPECT_EQ(log().Count("the payload is no Velotra.Common.Config.PBBirthPatternGroup"), 1);
  EXPECT_TRUE(store.GetISheetBytes(badId, nullptr).has_value());
  const auto account = store.ISheetMessage(unknownId, FindTemplateRowType(typeNames.back()));
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->GetReflection()->GetUnknownFields(*account).field_count(), 0);
  // Four bytes were stored; only 08 07 remains, since the entry of tag 5 is gone and is not
  // written back.
  EXPECT_EQ(account->ByteSizeLong(), 2U);
}

// The store's check of the template rows passes over the schema's other generated rows by their
// C++ type, so reading those builds no descriptor; the row class the template rows share is still
// checked (its unknown entries dropped).
TEST_F(TemplateRowStoreTest, TheCheckOfARowOfAnotherGeneratedClassBuildsNoDescriptor) {
  // Gathers the result as one bool because it runs in the child process, where only the exit code
  // reaches the parent.
  const auto readsWithoutBuilding = [] {
    Velotra::Common::Config::ConfLang lang;
    lang.set_id("greeting");
    lang.set_text("Hello");
    // Record 1 is the ordinary schema row. Record 2 is the shared row class with field 1 set to 7
    // and an undeclared field 5, which only the check would remove.
    schema::GroupSheet sheet{
        std::string(schema::GameConfigManager::TplSheetNameInt),
        false,
        {{1, "", 0, lang.SerializeAsString()}, {2, "", 1, testing_support::Bytes("08 07 28 01")}}};
    auto table = std::make_shared<engine::MemoryStream>(schema::WriteTableGroup(
        "rows.dat", {sheet},
        {"Velotra.Common.Config.ConfLang", "Velotra.Common.Config.PBDailyBuyConsume"}));
    schema::GameConfigManager& store = *schema::GameConfigManager::Instance();
    const google::protobuf::DescriptorPool* pool =
        google::protobuf::DescriptorPool::internal_generated_pool();
    const bool loaded = store.InitFromStream({}, {{"rows.dat", table}}, "English").ok();
    auto row = store.GetISheetById<Velotra::Common::Config::ConfLang>(1u);
    const bool read = row != nullptr && row->text() == "Hello";
    // Must be taken after the first row is read and before the second: the reflection calls on the
    // purchase cost row below build descriptors themselves and could blur the answer.
    const bool built = pool->InternalIsFileLoaded("schema/proto/config_rows.proto");
    auto cost = store.GetISheetById<Velotra::Common::Config::PBDailyBuyConsume>(2u);
    const bool checked = cost != nullptr && cost->cost_diamond() == 7 &&
                         cost->GetReflection()->GetUnknownFields(*cost).field_count() == 0;
    return loaded && read && !built && checked;
  };
  // Other tests in this process may already have built the file's descriptors, so the child starts
  // afresh. It runs the fixture's SetUp too, and so has the store's hooks filled.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(readsWithoutBuilding() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The configuration store hands a record out only as the class it was stored under. The names
// come from the type list of the file: a class the program reads, one it carries no code for (the
// schema's messages no code of the program uses; this binary links what the program links), and
// a name of no class, which is read as the asked class.
TEST_F(TemplateRowStoreTest, ARecordOfAnotherClassIsSkippedEvenOneTheProgramCarriesNoCodeFor) {
  const std::string wanted = "Velotra.Common.Config.PBUserAccount";
  const std::string leftOut = "Velotra.Common.Config.SngRankUserInfoItem";
  // Guards the premise of the third case: if some code came to link this class, the name would be
  // found and the case would no longer test what it is meant to.
  ASSERT_EQ(google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(leftOut),
            nullptr);
  struct Case {
    std::string storedAs;
    bool handedOut;
  } cases[] = {
      {wanted, true},
      {"Velotra.Common.Config.PBBirthPatternGroup", false},
      {leftOut, false},
      {"Velotra.Common.Config.NoSuchRow", true},
  };
  std::vector<std::string> typeNames;
  schema::GroupSheet sheet{std::string(schema::GameConfigManager::TplSheetNameInt), false, {}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    typeNames.push_back(cases[i].storedAs);
    // All records hold the same two bytes, field 1 with the value 7, so the stored type name alone
    // decides whether a row comes back.
    sheet.rows.push_back({static_cast<std::uint32_t>(i + 1), "", static_cast<std::uint16_t>(i),
                          testing_support::Bytes("08 07")});
  }
  auto table = std::make_shared<engine::MemoryStream>(
      schema::WriteTableGroup("template_rows.dat", {sheet}, typeNames));
  schema::GameConfigManager& store = *schema::GameConfigManager::Instance();
  ASSERT_TRUE(store.InitFromStream({}, {{"template_rows.dat", table}}, "English").ok());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].storedAs);
    const auto id = static_cast<std::uint32_t>(i + 1);
    // Each record is asked for as PBUserAccount, whatever it was stored as. The pointer is turned
    // into a bool first so that both outcomes share one check.
    EXPECT_EQ(store.ISheetMessage(id, FindTemplateRowType(wanted)) != nullptr, cases[i].handedOut);
    // The scripts' raw read still gets the bytes and the stored name.
    std::string typeName;
    EXPECT_TRUE(store.GetISheetBytes(id, &typeName).has_value());
    EXPECT_EQ(typeName, cases[i].storedAs);
  }
  // A record of another class is passed over quietly, unlike one whose payload fails to decode,
  // which writes an error line.
  EXPECT_EQ(log().Count(engine::LogType::Error, ""), 0);
}

TEST(TemplateRowDecode, MergeRulesStartValuesAndFailures) {
  struct Case {
    const char* name;
    const char* type;   // class name
    // Each entry starts with a key of field number * 8 + wire type. In the second case 48 09 is 72
    // = 9 * 8 + 0, so field 9, the timestamp, gets 9; the entry 3a 01 41 is field 7 with one byte
    // of text and is skipped.
    const char* hex;    // the stored record
    schema::Code code;  // kOk: decodes
    const char* text;   // the decoded row's text form (kOk only)
  };
  // In the list case the key 10 (field 2) comes before and after 08 05, yet gives [1, 2, 3]; the
  // packed entry 12 02 02 03 adds two elements to the same field. In 4a 03 a0 01 1c, field 9 holds
  // three bytes in which a0 01 is the key of field 20 and 1c is 28. The bytes 0a 00 give field 1 a
  // length where a varint is declared, which fails instead of being skipped as unknown. For 60 00
  // the field's start value 0 is accepted while absent, but not when stored.
  const Case kCases[] = {
      {"an empty record is a new row with its start value", "PBAction", "", schema::Code::kOk,
       "[PBAction]{act_id:0, act_actionType:ActionType_PopTips, act_factor1:, act_factor2:, "
       "act_factor3:, act_factor4:}"},
      {"tags 5 and 7 are unknown and skipped", "PBUserAccount", "08 07 28 01 3a 01 41 48 09",
       schema::Code::kOk,
       "[PBUserAccount]{user_id:7, sdk_user_id:, user_name:, sdk_user_name:, head_icon:, token:, "
       "timestamp:9, device_token:}"},
      {"a list in two runs keeps record order", "PBArenaRankReward", "10 01 10 02 08 05 10 03",
       schema::Code::kOk, "[PBArenaRankReward]{id:5, rewardDaily:[1, 2, 3], rewardSeason:[]}"},
      {"a packed run appends its elements", "PBArenaRankReward", "10 01 12 02 02 03",
       schema::Code::kOk, "[PBArenaRankReward]{id:0, rewardDaily:[1, 2, 3], rewardSeason:[]}"},
      {"of two scalar entries the last wins", "PBAttributeRelation", "10 01 10 05",
       schema::Code::kOk,
       "[PBAttributeRelation]{a_id:Color_None, a_strong_id_list:Color_Blue, "
       "a_strong_ratio_list:0, a_weak_id_list:Color_None, a_weak_ratio_list:0}"},
      {"true start values stay unless the record carries the field", "PBCombinedChips", "18 00",
       schema::Code::kOk,
       "[PBCombinedChips]{priority:0, chip_id:0, horizontal:False, vertical:True, square:False, "
       "min_count:0, gen_chip_id:0}"},
      {"62 is the red carpet's end", "PBBirthPatternGroup", "08 3e", schema::Code::kOk,
       "[PBBirthPatternGroup]{birth_type:CT_RedCarpetEnd, birth_pattern:[]}"},
      {"no chip kind has 28", "PBBirthPatternGroup", "08 1c", schema::Code::kUndeclaredEnum,
       nullptr},
      {"an undeclared value inside a sub-row fails the record", "PBChip", "4a 03 a0 01 1c",
       schema::Code::kUndeclaredEnum, nullptr},
      {"an undeclared value in a list of sub-rows fails the record", "PBBirthPatternGroup",
       "12 02 10 1c", schema::Code::kUndeclaredEnum, nullptr},
      {"a declared tag with another wire type", "PBBirthPatternGroup", "0a 00",
       schema::Code::kMalformed, nullptr},
      {"a carried enumeration rejects a stored 0", "PBPlayerTitle", "60 00",
       schema::Code::kUndeclaredEnum, nullptr},
      {"a record cut inside an entry", "PBUserAccount", "12 05 61 62", schema::Code::kMalformed,
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto row = DecodeTemplateRow(std::string(kPackage) + c.type, testing_support::Bytes(c.hex));
    if (c.code != schema::Code::kOk) {
      // A failed result holds no row, so the loop goes on before anything reads it.
      EXPECT_EQ(engine::CodeOf<schema::Code>(row.status()), c.code);
      continue;
    }
    ASSERT_TRUE(row.ok()) << row.status().message();
    // Nothing unknown is kept: the row encodes back without the skipped entries.
    EXPECT_EQ((*row)->GetReflection()->GetUnknownFields(**row).field_count(), 0);
    // The result holds a unique_ptr, so the first star gives the pointer and the second the
    // message.
    if (c.text != nullptr) EXPECT_EQ(TemplateRowText(**row), c.text);
  }
}

TEST(TemplateRowText, FollowsDeclarationOrderAndTheValueRules) {
  struct Case {
    const char* type;
    const char* fields;  // protobuf text format, set before the text form is taken
    const char* text;    // the full text form, or a part of it when `part` is set
    bool part;
  };
  // Cases without fields show the start values, printed by name where the enumeration declares
  // them. The field pt_upgradeEffect prints 0, because the enumeration it carries has no such
  // number. An explicitly empty token prints the same nothing as an absent one, and the text "007"
  // keeps its zeros. Floating-point values are written without a needless fraction: 1.5 stays, -2
  // has no point. In a list of sub-rows the list's bracket and the class name's bracket meet,
  // hence "[[PBBuffInfo]{".
  const Case kCases[] = {
      {"PBBattleGlobalConfigRoot", "", "[PBBattleGlobalConfigRoot]{global_configs:}", false},
      {"PBDragonAddition", "", "[PBDragonAddition]{id:0, reward_dragonType:[]}", false},
      {"PBDragonData", "beidong_skill: 3 beidong_skill: 7 is_trigger: true", "beidong_skill:[3, 7]",
       true},
      {"PBDragonData", "is_trigger: true", "is_trigger:True", true},
      {"PBBossStage", "boss_scale_big: 1.5 boss_pose_big: 0.75 boss_pose_big: -2",
       "boss_scale_big:1.5, boss_pose_big:[0.75, -2], boss_scale_small:0, boss_pos_small:[]", true},
      {"PBBuilding", "", "b_buildingType:BuildingType_GoldMine", true},
      {"PBBuilding", "", "b_upgradeCostType:Resource_Gold", true},
      {"PBChessBoard", "", "default_gravity:Side_Bottom", true},
      {"PBPlayerTitle", "", "pt_upgradeEffect:0", true},
      {"PBReplayStepLog", "", "type:RT_Swap", true},
      {"PBSkillEffectUnit", "", "spine_socket_name:Hit01_UI", true},
      {"PBHeroPowerConfig", "",
       "[PBHeroPowerConfig]{heroes:[], level_max_heroes:0, init_chip_id:[], final_chip_id:[], "
       "destroy_chip_id:[]}",
       false},
      {"PBSkillPopupInfo", "buffInfoList { index: 2 buffList { buffID: 9 } }",
       "buffInfoList:[PBBuffInfoList]{index:2, isHero:False, buffList:[[PBBuffInfo]{buff_index:0, "
       "buffID:9, buff_icon:, buff_remainTime:0, buff_num:0, paramList:[]}], barType:0}",
       true},
      {"PBUserAccount", "timestamp: -5 token: \"\"",
       "[PBUserAccount]{user_id:0, sdk_user_id:, user_name:, sdk_user_name:, head_icon:, token:, "
       "timestamp:-5, device_token:}",
       false},
      {"PBGameSysUnlock", "id: \"007\"", "[PBGameSysUnlock]{id:007, ", true},
      {"PBLevelSetting", "", "background:", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.fields);
    std::unique_ptr<Message> row =
        NewTemplateRow(FindTemplateRowType(std::string(kPackage) + c.type));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.fields, row.get()));
    const std::optional<std::string> text = TemplateRowText(*row);
    ASSERT_TRUE(text.has_value());
    if (c.part) {
      // The full text is printed on failure, since a missing part alone would not tell which field
      // differs.
      EXPECT_NE(text->find(c.text), std::string::npos) << *text;
    } else {
      EXPECT_EQ(*text, c.text);
    }
  }
  // The row with no fields has no text form.
  EXPECT_FALSE(
      TemplateRowText(*NewTemplateRow(FindTemplateRowType("Velotra.Common.Config.PBEnumDefine")))
          .has_value());
}

TEST(TemplateRowXml, ReadsTheXmlMappedRowsAndRefusesTheProtobufOnlyOnes) {
  // Both hooks must be filled before the reader runs. The first lets it accept the template
  // classes and refuse the protobuf-only ones; the second lets it read an enumerator name into a
  // field that is declared as a plain number.
  schema::xmlFormCheck.Fill(&HasTemplateXmlForm);
  schema::xmlCarriedEnum.Fill(&CarriedTemplateEnum);
  struct Case {
    const char* type;
    const char* xml;
    schema::XmlCode code;
    const char* text;  // a part of the row's text form (kOk only)
  };
  // Each repeated element appends one entry, and what it omits keeps its start value: the second
  // drop_list has only a count of 2, so its type stays DropType_Hero and its id 0. Color_Red is
  // refused for pt_upgradeEffect because the name must come from the enumeration which that field
  // carries, not just from one somewhere in the schema. The last two classes are refused for their
  // class alone, although the root element has the right name.
  const Case kCases[] = {
      {"PBDropGroup",
       "<PBDropGroup id=\"4\"><drop_list drop_type=\"DropType_Group\" drop_id=\"7\"/>"
       "<drop_list drop_count=\"2\"/></PBDropGroup>",
       schema::XmlCode::kOk,
       "random_type:DropRType_Prob, drop_list:[[PBDropEntity]{drop_type:DropType_Group, drop_id:7, "
       "drop_count:0, drop_weight:0}, [PBDropEntity]{drop_type:DropType_Hero, drop_id:0, "
       "drop_count:2, drop_weight:0}]"},
      {"PBLevelAscendMax",
       "<PBLevelAscendMax ascend_id=\"1\"><adv_level>10</adv_level><adv_level>20</adv_level>"
       "</PBLevelAscendMax>",
       schema::XmlCode::kOk, "adv_level:[10, 20], adv_cost_Color_Blue:[]"},
      {"PBM3Folder",
       "<PBM3Folder folder_type=\"E_Folder_Test\"><level_desc_list/><level_desc_list/>"
       "</PBM3Folder>",
       schema::XmlCode::kOk, "folder_type:E_Folder_Test"},
      {"PBGameSysUnlock", "<PBGameSysUnlock id=\"007\"><condition>3</condition></PBGameSysUnlock>",
       schema::XmlCode::kOk, "{id:007, condition:[3], "},
      {"PBWeapon", "<PBWeapon><uplevel_atk>0.75</uplevel_atk></PBWeapon>", schema::XmlCode::kOk,
       "uplevel_atk:[0.75]"},
      {"PBWeapon", "<PBWeapon weapon_type=\"EWT_Nothing\"/>", schema::XmlCode::kBadValue, nullptr},
      {"PBWeapon", "<PBDropGroup/>", schema::XmlCode::kWrongRoot, nullptr},
      {"PBPlayerTitle", "<PBPlayerTitle pt_upgradeEffect=\"ETitleUpgrade_SpecialAward\"/>",
       schema::XmlCode::kOk, "pt_upgradeEffect:ETitleUpgrade_SpecialAward"},
      {"PBPlayerTitle", "<PBPlayerTitle pt_upgradeEffect=\"Color_Red\"/>",
       schema::XmlCode::kBadValue, nullptr},
      {"PBColor", "<PBColor/>", schema::XmlCode::kNotXmlRow, nullptr},
      {"PBHeroPowerConfig", "<PBHeroPowerConfig/>", schema::XmlCode::kNotXmlRow, nullptr},
  };
  int xmlMapped = 0;
  for (const Descriptor* type : TemplateRowTypes()) xmlMapped += HasTemplateXmlForm(type) ? 1 : 0;
  // The 281 row classes less the 26 protobuf-only ones give 255.
  EXPECT_EQ(xmlMapped, 255);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.xml);
    std::unique_ptr<Message> row =
        NewTemplateRow(FindTemplateRowType(std::string(kPackage) + c.type));
    ASSERT_NE(row, nullptr);
    const engine::Status status = schema::ReadXmlRow(c.xml, row.get());
    EXPECT_EQ(engine::CodeOf<schema::XmlCode>(status), c.code) << status.message();
    if (c.code != schema::XmlCode::kOk) continue;
    // A row without a text form becomes an empty text here, so the search below fails as a normal
    // expectation.
    const std::string text = TemplateRowText(*row).value_or("");
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  // The hooks are shared by the whole process; emptying them keeps later tests from reading XML
  // with the template rules by accident.
  schema::xmlFormCheck.Reset();
  schema::xmlCarriedEnum.Reset();
}

TEST(TemplateRowScripts, TheDescriptorSetHoldsEveryRowFile) {
  // The path is set by the build. Binary mode matters, as a descriptor set is encoded data in
  // which a newline translation would change bytes.
  std::ifstream in(HOST_GAMEDATA_DESCRIPTOR_SET, std::ios::binary);
  ASSERT_TRUE(in.good());
  google::protobuf::FileDescriptorSet set;
  ASSERT_TRUE(set.ParseFromIstream(&in));
  int classes = 0;
  for (const auto& file : set.file()) {
    // A backward search limited to position 0 tests for a prefix. Files the rows import from the
    // schema must not be in this set; scripts get them from the schema's own set.
    EXPECT_EQ(file.name().rfind("gamedata/proto/", 0), 0U) << file.name();
    classes += file.message_type_size();
  }
  EXPECT_EQ(classes, 280);  // the shared daily purchase cost comes with the schema's set
}

// The scripts load the schema's set and then the rows' set, and decode the undecoded bytes the
// store hands them by the type name that comes with them.
TEST(TemplateRowScripts, ScriptsDecodeTheStoredBytesByTheRowsTypeName) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // Puts the module's opener into package.preload, so that require 'pb' finds it without searching
  // the file system. The setfield call takes the function off the stack, leaving preload and
  // package, and the pop by 2 removes these.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, luaopen_pb);
  lua_setfield(L, -2, "pb");
  lua_pop(L, 2);
  lua_pushstring(L, HOST_SCHEMA_DESCRIPTOR_SET);
  lua_setglobal(L, "schema_path");
  lua_pushstring(L, HOST_GAMEDATA_DESCRIPTOR_SET);
  lua_setglobal(L, "rows_path");
  const Descriptor* group = FindTemplateRowType("Velotra.Common.Config.PBDropGroup");
  std::unique_ptr<Message> row = NewTemplateRow(group);
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "id: 3 drop_list { drop_type: DropType_Group drop_id: 8 } drop_list { drop_count: -1 }",
      row.get()));
  const std::string bytes = row->SerializeAsString();
  // The length is passed along because an encoded row may contain zero bytes, at which a plain C
  // string would end.
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_setglobal(L, "bytes");
  // A set that fails to load makes the script return the error as its result, so the reason shows
  // up in the comparison. The expected text reads: id 3, two drop_list entries, the first with its
  // type given by name and id 8, the second with the count -1, which checks the sign across the
  // two decoders.
  EXPECT_EQ(testing_support::LuaReturn(L, R"(
    pb = require 'pb'
    for _, path in ipairs({schema_path, rows_path}) do
      local f = assert(io.open(path, 'rb'))
      local ok, _, err = pb.load(f:read('*a'))
      f:close()
      if not ok then return 'load failed: ' .. tostring(err) end
    end
    local row = pb.decode('Velotra.Common.Config.PBDropGroup', bytes)
    local first, second = row.drop_list[1], row.drop_list[2]
    return table.concat({row.id, #row.drop_list, first.drop_type, first.drop_id,
                         second.drop_count}, ' ')
  )"),
            "3 2 DropType_Group 8 -1");
  lua_close(L);
}

}  // namespace
}  // namespace gamedata
