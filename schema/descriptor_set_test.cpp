// The installed descriptor set holds every class and enumeration of the schema, file by file.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "schema/catalogue.h"
#include "schema/wire_format.h"

namespace schema {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorSet;

// The expected number of top-level classes and enumerations in one file of the set. A change to
// the schema that adds or removes one needs the same change in the table below.
struct FileCount {
  const char* file;
  int messages;
  int enums;
};

// Classes and enumerations of each group, counted from the protocol's definition.
const FileCount kFileCounts[] = {
    {"schema/proto/message_id.proto", 0, 2},
    {"schema/proto/message_code.proto", 0, 1},
    {"schema/proto/analytics_login.proto", 1, 0},
    {"schema/proto/system_messages.proto", 18, 3},
    {"schema/proto/shared_records.proto", 18, 3},
    {"schema/proto/mail_rank_ad_messages.proto", 34, 6},
    {"schema/proto/club_collection_messages.proto", 37, 1},
    {"schema/proto/cowboy_messages.proto", 47, 1},
    {"schema/proto/friend_messages.proto", 34, 0},
    {"schema/proto/league_messages.proto", 30, 6},
    {"schema/proto/hall_debug_messages.proto", 21, 2},
    {"schema/proto/envelope.proto", 6, 1},
    {"schema/proto/login_messages.proto", 31, 4},
    {"schema/proto/mail_mission_messages.proto", 42, 3},
    {"schema/proto/pass_card_piggy_messages.proto", 38, 4},
    {"schema/proto/quest_reward_messages.proto", 28, 3},
    {"schema/proto/room_role_messages.proto", 22, 1},
    {"schema/proto/shop_messages.proto", 18, 0},
    {"schema/proto/gift_bag_messages.proto", 22, 3},
    {"schema/proto/purchase_report_messages.proto", 2, 0},
    {"schema/proto/sign_in_slot_messages.proto", 17, 2},
    {"schema/proto/sng_messages.proto", 26, 0},
    {"schema/proto/space_messages.proto", 9, 1},
    {"schema/proto/match_messages.proto", 36, 1},
    {"schema/proto/table_state_messages.proto", 18, 3},
    {"schema/proto/table_hand_messages.proto", 25, 2},
    {"schema/proto/table_insurance_messages.proto", 32, 1},
    {"schema/proto/table_emoji_messages.proto", 19, 1},
    {"schema/proto/turntable_messages.proto", 26, 3},
    {"schema/proto/tutorial_tag_messages.proto", 15, 0},
    {"schema/proto/vip_messages.proto", 9, 3},
    {"schema/proto/server_push_messages.proto", 10, 0},
    {"schema/proto/template_rows.proto", 1, 0},
    {"schema/proto/config_rows.proto", 26, 2},
    {"schema/proto/script_config_rows.proto", 19, 3},
    {"schema/proto/analytics_records.proto", 21, 1},
};

// Loads the set from disk into a pool of its own, so the tests look at the installed file and not
// at the classes linked into the program. The fixture is made anew for each test.
class DescriptorSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(HOST_SCHEMA_DESCRIPTOR_SET, std::ios::binary);
    ASSERT_TRUE(in) << HOST_SCHEMA_DESCRIPTOR_SET;
    ASSERT_TRUE(m_set.ParseFromIstream(&in));
    // A file can be built only when the files it imports are already in the pool, so the set must
    // list imports first. A failed assertion here keeps the test body from running.
    for (const auto& file : m_set.file()) ASSERT_NE(m_pool.BuildFile(file), nullptr) << file.name();
  }
  FileDescriptorSet m_set;
  // Owns the descriptors that the tests look up; the pointers are valid only as long as the
  // fixture.
  DescriptorPool m_pool;
};

// Checks in both directions: each listed file must be in the set with its counts, and the set may
// hold no further schema file.
TEST_F(DescriptorSetTest, EveryGroupHasItsClassesAndEnumerations) {
  int messages = 0;
  for (const FileCount& c : kFileCounts) {
    SCOPED_TRACE(c.file);
    const FileDescriptor* file = m_pool.FindFileByName(c.file);
    // Has to stop the test, since the next lines read through the pointer.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), "Velotra.Common.Config");
    EXPECT_EQ(file->message_type_count(), c.messages);
    EXPECT_EQ(file->enum_type_count(), c.enums);
    messages += c.messages;
  }
  // Every file of the set is listed above, apart from the well-known timestamp.
  int schema_files = 0;
  for (const auto& file : m_set.file()) {
    // rfind with position 0 is a test for the prefix; it leaves out the timestamp file, which has
    // another path.
    if (file.name().rfind("schema/proto/", 0) == 0) ++schema_files;
  }
  EXPECT_EQ(schema_files, static_cast<int>(std::size(kFileCounts)));
  // The wire-rule table covers the same classes (plus the timestamp).
  EXPECT_EQ(static_cast<int>(SchemaClasses().size()), messages + 1);
  // Equal totals could hide one class missing and another too many, so each class of the table is
  // also looked up by its full name.
  for (const auto* prototype : SchemaClasses()) {
    EXPECT_NE(m_pool.FindMessageTypeByName(prototype->GetDescriptor()->full_name()), nullptr);
  }
}

// The totals are fixed numbers, so adding an id or a code means raising them here as well.
TEST_F(DescriptorSetTest, CataloguesHaveAllTheirValues) {
  const auto* ids = m_pool.FindEnumTypeByName("Velotra.Common.Config.EMessageId");
  const auto* codes = m_pool.FindEnumTypeByName("Velotra.Common.Config.EMessageCode");
  ASSERT_NE(ids, nullptr);
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(ids->value_count(), 489);
  EXPECT_EQ(codes->value_count(), 112);
  std::set<int> numbers;
  // A set keeps equal numbers once, so two ids sharing a number would leave fewer than 489
  // entries. The codes get no such check, only their count.
  for (int i = 0; i < ids->value_count(); ++i) numbers.insert(ids->value(i)->number());
  EXPECT_EQ(numbers.size(), 489u) << "every id has its own value";
}

}  // namespace
}  // namespace schema
