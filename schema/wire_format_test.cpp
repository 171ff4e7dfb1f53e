/*
 * Pins the wire rules of Encode, Decode, TextForm and SchemaClassName with hand-made messages and
 * byte strings in hex. Tables of cases feed loops: one builds a message and compares its bytes,
 * one decodes bytes and compares the result code, and one decodes and encodes again to show what
 * is kept, dropped or rewritten. The tables hold makers or default instances, and a fresh message
 * is created for each case, because Encode and Decode change the message they are given. The later
 * tests cover type lookup, which descriptors get built, and a sweep over the whole list of schema
 * classes.
 */
#include "schema/wire_format.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "schema/proto/club_collection_messages.pb.h"
#include "schema/proto/cowboy_messages.pb.h"
#include "schema/proto/envelope.pb.h"
#include "schema/proto/hall_debug_messages.pb.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/mail_mission_messages.pb.h"
#include "schema/proto/mail_rank_ad_messages.pb.h"
#include "schema/proto/match_messages.pb.h"
#include "schema/proto/server_push_messages.pb.h"
#include "schema/proto/shared_records.pb.h"
#include "schema/proto/system_messages.pb.h"
#include "schema/proto/table_emoji_messages.pb.h"
#include "schema/proto/table_state_messages.pb.h"
#include "schema/proto/turntable_messages.pb.h"

#include "testing/hex.h"

namespace schema {
namespace {

namespace cfg = Velotra::Common::Config;
using google::protobuf::Message;

using testing_support::Bytes;
using testing_support::Hex;

// One row of the encoding table. `what` goes into the failure trace, so it should be enough to
// tell the cases apart.
struct EncodeCase {
  const char* what;
  // A maker rather than a message: the table is set up during static initialisation, while the
  // message is built when the test calls this.
  std::function<std::unique_ptr<Message>()> make;
  // Compared as text with the output of Hex, so spacing and letter case must match what Hex
  // writes; the empty text stands for zero bytes.
  const char* hex;
};

// Wraps a class and an optional fill step into a maker of one common type, so messages of
// different classes fit in one table. T has to be named at the call, since the `auto& m` lambdas
// give nothing to deduce it from.
template <class T>
std::function<std::unique_ptr<Message>()> Make(std::function<void(T&)> fill = [](T&) {}) {
  // `fill` is captured by copy because the parameter is gone long before the table's maker is
  // called.
  return [fill] {
    auto m = std::make_unique<T>();
    fill(*m);
    return std::unique_ptr<Message>(std::move(m));
  };
}

// Expected bytes worked out by hand from the field lines (tag << 3 | wire type, then the value).
const EncodeCase kEncodeCases[] = {
    {"a message without fields encodes to nothing", Make<cfg::PBUserDataRequest>(), ""},
    {"PBMsgEmpty", Make<cfg::PBMsgEmpty>(), ""},
    {"PBMessageEmpty", Make<cfg::PBMessageEmpty>(), ""},
    {"PBLogSettingRequest", Make<cfg::PBLogSettingRequest>(), ""},
    {"PBTimeSyncRequest", Make<cfg::PBTimeSyncRequest>(), ""},
    {"PBDebugCmdResponse", Make<cfg::PBDebugCmdResponse>(), ""},
    {"ReturnNil", Make<cfg::ReturnNil>(), ""},
    {"optional int32, text and bool at their defaults are not written",
     Make<cfg::PBLoginRequest>([](auto& m) {
       // Setting a field marks it present even when the value equals the default. The empty result
       // therefore shows that Encode cleared the three fields, not that nobody touched them.
       m.set_serverid(0);
       m.set_qvid("");
       m.set_is_reconnect(false);
     }),
     ""},
    {"optional text with a value",
     Make<cfg::PBGiftCodeDrawRequest>([](auto& m) { m.set_qvid("a"); }), "0a 01 61"},
    {"required fields are written at their zero values, an unset required text is not",
     Make<cfg::PBCommonActivityResponse>([](auto& m) { m.set_showtimeswitch(false); }),
     "08 00 18 00 50 00"},
    {"a required text set to the empty text is written",
     Make<cfg::PBADUniqueIdRequest>([](auto& m) { m.set_qvid(""); }), "0a 00 10 00 18 00 20 00"},
    {"required enumeration written at 0", Make<cfg::PBRoleHeadData>(), "08 00"},
    {"enumeration at its non-zero default is not written",
     Make<cfg::PBMailData>([](auto& m) { m.set_mail_type(cfg::Mail_Normal); }), ""},
    {"enumeration away from its default",
     Make<cfg::PBMailData>([](auto& m) { m.set_mail_type(cfg::Mail_GMPersonal); }), "08 65"},
    {"default-1 enumeration field left at its default",
     Make<cfg::PBActiveRankingRequest>([](auto& m) { m.set_ranktype(cfg::ActiveRank_Hour); }), ""},
    {"negative int32 takes ten bytes",
     Make<cfg::PBKickoutPlayerPush>([](auto& m) { m.set_ret_code(-1); }),
     "08 ff ff ff ff ff ff ff ff ff 01"},
    {"negative result code", Make<cfg::ErrorResponse>([](auto& m) { m.set_code(-52201); }),
     "08 97 e8 fc ff ff ff ff ff ff 01"},
    {"repeated int32 is one key per element", Make<cfg::PBLogSettingData>([](auto& m) {
       // Field 1 as a varint has the key 1 << 3 | 0 = 08, and that key comes back before each
       // element: 08 01, 08 02, 08 03. The packed form would be 0a 03 01 02 03.
       m.add_enable_mode_list(1);
       m.add_enable_mode_list(2);
       m.add_enable_mode_list(3);
     }),
     "08 01 08 02 08 03"},
    {"repeated int64 above 32 bits", Make<cfg::PBCollectionSetLookRedDotRequest>([](auto& m) {
       m.add_lookcollectionidlist(5);
       // Larger than a signed 32-bit number can hold. Cut into groups of seven bits, lowest first,
       // it is 0, 60, 65, 22, 11; every group but the last gets the 0x80 bit, which gives 80 bc c1
       // 96 0b after the key 10.
       m.add_lookcollectionidlist(3000000000);
     }),
     "10 05 10 80 bc c1 96 0b"},
    {"64-bit asset amounts", Make<cfg::PBAssetItem>([](auto& m) { m.set_rewardtype(3000000000); }),
     "08 80 bc c1 96 0b"},
    {"float is fixed 32-bit", Make<cfg::PBCollectionBuffData>([](auto& m) { m.set_ratio(1.5f); }),
     "15 00 00 c0 3f"},
    {"double is fixed 64-bit",
     Make<cfg::PBTimeSyncResponse>([](auto& m) { m.set_servertime(1.0); }),
     "09 00 00 00 00 00 00 f0 3f"},
    {"optional bool true", Make<cfg::PBMailStatusResponse>([](auto& m) { m.set_isnew(true); }),
     "08 01"},
    {"nested message set but empty is written as an empty field",
     Make<cfg::PBUserDataResponse>([](auto& m) { m.mutable_sync(); }), "0a 00"},
    {"defaults inside nested messages are not written",
     Make<cfg::PBUserDataResponse>([](auto& m) { m.mutable_sync()->set_coin(0); }), "0a 00"},
    {"defaults inside repeated messages are not written",
     Make<cfg::PBPlayerBatchPush>([](auto& m) { m.add_entities()->set_msg_id(0); }), "0a 00"},
    {"a localisation text set to the empty text differs from its no-text default",
     Make<cfg::PBLocalText>([](auto& m) { m.set_text(""); }), "12 00"},
    {"bytes set to nothing are still written", Make<cfg::RawAny>([](auto& m) { m.set_raw(""); }),
     "12 00"},
    {"required enum carried as int32 starts at 0", Make<cfg::PBTableRecordPlayerInfo>(),
     "20 00 28 00 30 00"},
};

TEST(WireFormatTest, EncodesGoldenBytes) {
  for (const EncodeCase& c : kEncodeCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Message> m = c.make();
    // Starts out non-empty because Encode must replace the text, not append to it; without this,
    // the cases that expect no bytes could pass on an untouched string.
    std::string out = "stale";
    // An ASSERT leaves the whole test, so the cases after a failed encode do not run; a mere
    // difference in bytes is reported and the loop goes on.
    ASSERT_EQ(CodeOf<Code>(Encode(*m, &out)), Code::kOk);
    EXPECT_EQ(Hex(out), c.hex);
  }
}

// Empty input parses as a message with no field present, so each getter answers with its declared
// initial value. The enumeration check has to let absent fields through for this to succeed.
TEST(WireFormatTest, ZeroBytesDecodeToInitialValues) {
  cfg::PBMailData mail;
  ASSERT_EQ(CodeOf<Code>(Decode("", &mail)), Code::kOk);
  EXPECT_EQ(mail.mail_type(), cfg::Mail_Normal);
  EXPECT_EQ(mail.title(), "");
  // Reading an absent field must not make it present, or a later encode could write something that
  // never arrived.
  EXPECT_FALSE(mail.has_param());
  EXPECT_EQ(mail.attachment_size(), 0);

  cfg::PBActiveRankingResponse rank;
  ASSERT_EQ(CodeOf<Code>(Decode("", &rank)), Code::kOk);
  EXPECT_EQ(rank.ranktype(), cfg::ActiveRank_Hour);

  // Enumeration fields with a declared default start there, not at 0.
  cfg::PBTableSyncPlayerInfoRequest sync;
  ASSERT_EQ(CodeOf<Code>(Decode("", &sync)), Code::kOk);
  EXPECT_EQ(sync.synckey(), cfg::TableSyncCollectionId);
  cfg::PBTurnTableV2RwdInfo reward;
  ASSERT_EQ(CodeOf<Code>(Decode("", &reward)), Code::kOk);
  EXPECT_EQ(reward.rwdtype(), cfg::RwdCoins);
  // The seat position reads 0 while absent, though PBPosInfo has no 0.
  cfg::PBTableRecordPlayerInfo seat;
  // Succeeds although 0 is not a declared seat position: the field is absent here. The same 0
  // received explicitly, as 30 00, is refused in the decode table below.
  ASSERT_EQ(CodeOf<Code>(Decode("", &seat)), Code::kOk);
  EXPECT_EQ(seat.posinfo(), 0);

  cfg::PBRoleHeadData head;
  ASSERT_EQ(CodeOf<Code>(Decode("", &head)), Code::kOk);
  EXPECT_EQ(head.headtype(), cfg::GuestHead);

  // A missing required field is not a decode error; a required text stays absent.
  cfg::PBGetRidJackpotRequest jackpot;
  ASSERT_EQ(CodeOf<Code>(Decode("", &jackpot)), Code::kOk);
  // Parsing is the partial kind, which accepts a message without its required fields; the caller
  // has to ask whether the text is there.
  EXPECT_FALSE(jackpot.has_qvid());
  cfg::PBErrorCodePush push;
  ASSERT_EQ(CodeOf<Code>(Decode("", &push)), Code::kOk);
  EXPECT_EQ(push.err_code(), cfg::CODE_Success);
  EXPECT_EQ(push.extra_msg(), "");
}

struct DecodeCase {
  const char* what;
  // Points at the class's default instance, which lives as long as the program and is not owned
  // here. It serves only to make new messages of that class.
  const Message* prototype;
  const char* hex;
  Code result;
};

// The nested case 2a 04 2a 02 08 07 reads: field 5, four bytes long, holds field 5, two bytes
// long, which holds field 1 = 7, so the check has to descend two levels. In the negative case, f1
// b1 ff ... 01 is the ten-byte form of -9999. The malformed cases break the format itself: 0a 7f,
// for one, announces 127 bytes when two are left.
const DecodeCase kDecodeCases[] = {
    {"declared result code", &cfg::PBErrorCodePush::default_instance(), "08 01 12 01 78",
     Code::kOk},
    {"negative declared result code", &cfg::PBErrorCodePush::default_instance(),
     "08 f1 b1 ff ff ff ff ff ff ff 01", Code::kOk},
    {"undeclared result code", &cfg::PBErrorCodePush::default_instance(), "08 03",
     Code::kUndeclaredEnum},
    {"undeclared mail type", &cfg::PBMailData::default_instance(), "08 05", Code::kUndeclaredEnum},
    {"undeclared head type nested two deep", &cfg::PBActiveRankingResponse::default_instance(),
     "2a 04 2a 02 08 07", Code::kUndeclaredEnum},
    {"undeclared head type in a repeated record", &cfg::PBActiveRankingResponse::default_instance(),
     "22 04 2a 02 08 01 22 04 2a 02 08 02", Code::kUndeclaredEnum},
    {"seat position 10", &cfg::PBTableRecordPlayerInfo::default_instance(), "30 0a", Code::kOk},
    {"seat position 0 is not declared", &cfg::PBTableRecordPlayerInfo::default_instance(), "30 00",
     Code::kUndeclaredEnum},
    {"seat position 4 is not declared", &cfg::PBTableRecordPlayerInfo::default_instance(), "30 04",
     Code::kUndeclaredEnum},
    {"truncated varint", &cfg::PBKickoutPlayerPush::default_instance(), "08", Code::kMalformed},
    {"truncated text", &cfg::PBGiftCodeDrawRequest::default_instance(), "0a 05 61",
     Code::kMalformed},
    {"overlong varint", &cfg::PBKickoutPlayerPush::default_instance(),
     "08 ff ff ff ff ff ff ff ff ff ff ff", Code::kMalformed},
    {"field number 0", &cfg::PBKickoutPlayerPush::default_instance(), "00 01", Code::kMalformed},
    {"end-group without start", &cfg::PBKickoutPlayerPush::default_instance(), "0c",
     Code::kMalformed},
    {"nested length past the end", &cfg::PBUserDataResponse::default_instance(), "0a 7f 08 01",
     Code::kMalformed},
};

TEST(WireFormatTest, DecodeResults) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.what);
    // New gives an empty message of the prototype's own generated class, which the caller owns;
    // the type lookup in Decode depends on that exact class.
    std::unique_ptr<Message> m(c.prototype->New());
    const engine::Status status = Decode(Bytes(c.hex), m.get());
    EXPECT_EQ(CodeOf<Code>(status), c.result);
    if (c.result != Code::kOk) {
      EXPECT_EQ(status.message(), CodeText(c.result));
      // The size counts unknown fields as well as known ones, and absent required fields add
      // nothing, so 0 means no part of the refused input stayed behind.
      EXPECT_EQ(m->ByteSizeLong(), 0u) << "a failed decode leaves the message cleared";
    }
  }
}

// `in` and `out` are both hex; they differ where encoding rewrites what was received.
struct RoundTripCase {
  const char* what;
  const Message* prototype;
  const char* in;
  const char* out;
};

// In the nested housekeeping case, 3a 04 10 03 48 01 is field 7 holding field 2 = 3 and the
// unknown field 9 = 1; dropping the latter's two bytes also shrinks the length from 04 to 02. In
// the merge case, two occurrences of field 1 with two bytes each become a single one with length
// 04. The key 80 01 is a two-byte varint: 128 = 16 << 3.
const RoundTripCase kRoundTripCases[] = {
    {"unknown tag of a message class is kept", &cfg::PBPushEntity::default_instance(),
     "08 05 10 07 1a 01 41", "08 05 10 07 1a 01 41"},
    {"unused tag 6 of the settlement push is kept",
     &cfg::PBCowboyTableSettlementNotify::default_instance(), "08 01 30 09", "08 01 30 09"},
    {"unused tag 16 of the join push is kept", &cfg::PBTableNewUserJoinNotify::default_instance(),
     "80 01 02", "80 01 02"},
    {"unknown tag of a housekeeping record is dropped",
     &cfg::PBTimeSyncResponse::default_instance(), "10 03 48 01", "10 03"},
    {"unknown tag of the envelope is dropped", &cfg::RawAny::default_instance(), "0a 01 31 20 05",
     "0a 01 31"},
    {"unknown tag in a nested housekeeping record is dropped",
     &cfg::PBHallShowResponse::default_instance(), "3a 04 10 03 48 01", "3a 02 10 03"},
    {"packed repeated numbers are read and written one key per element",
     &cfg::PBLogSettingData::default_instance(), "0a 03 01 02 03", "08 01 08 02 08 03"},
    {"a repeated tag keeps its last value", &cfg::PBKickoutPlayerPush::default_instance(),
     "08 01 08 02", "08 02"},
    {"default values received are not written again", &cfg::PBKickoutPlayerPush::default_instance(),
     "08 00", ""},
    {"repeated nested occurrences merge", &cfg::PBUserDataResponse::default_instance(),
     "0a 02 18 05 0a 02 20 07", "0a 04 18 05 20 07"},
};

TEST(WireFormatTest, DecodeThenEncode) {
  for (const RoundTripCase& c : kRoundTripCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Message> m(c.prototype->New());
    ASSERT_EQ(CodeOf<Code>(Decode(Bytes(c.in), m.get())), Code::kOk);
    std::string out;
    ASSERT_EQ(CodeOf<Code>(Encode(*m, &out)), Code::kOk);
    // Encode normalises the message before writing, which is why a received 08 00 ends up as no
    // bytes at all.
    EXPECT_EQ(Hex(out), c.out);
  }
}

TEST(WireFormatTest, RefusesMessagesOutsideTheGeneratedClasses) {
  // Owns the prototype and the type data behind every message it makes, so it must outlive them.
  // Declared first, it is destroyed last.
  google::protobuf::DynamicMessageFactory factory;
  // Shares its descriptor with the generated PBPushEntity but is another C++ type, and the lookup
  // goes by C++ type, so no entry is found.
  std::unique_ptr<Message> dynamic(factory.GetPrototype(cfg::PBPushEntity::descriptor())->New());
  std::string out;
  const engine::Status encoded = Encode(*dynamic, &out);
  EXPECT_EQ(CodeOf<Code>(encoded), Code::kNotSchemaClass);
  EXPECT_EQ(encoded.message(), "not a schema message class");
  // These are the five characters as they stand, not bytes converted from hex. It makes no
  // difference: the class is looked up before any input is parsed.
  EXPECT_EQ(CodeOf<Code>(Decode("08 01", dynamic.get())), Code::kNotSchemaClass);
}

// Encoding, normalising and decoding a message take its generated code alone and build no
// descriptor; what reads the message's descriptor (its text form) builds its own file (and the
// files it imports) only: the other schema files stay unbuilt until a message of theirs comes by.
// Run in a fresh process, since the descriptors other tests built stay for the process's life.
TEST(WireFormatTest, ASchemaClassIsNamedByItsCxxTypeAlone) {
  google::protobuf::DynamicMessageFactory factory;
  // Owned by the factory, so it is not deleted here.
  const Message* dynamic = factory.GetPrototype(cfg::PBLoginRequest::descriptor());
  const struct {
    // A reference is enough, because type_info objects live until the program ends.
    const std::type_info& type;
    std::string name;
  } cases[] = {
      {typeid(cfg::PBLoginRequest), "Velotra.Common.Config.PBLoginRequest"},
      {typeid(cfg::PBMsgEmpty), "Velotra.Common.Config.PBMsgEmpty"},
      {typeid(cfg::PBTableRecordPlayerInfo), "Velotra.Common.Config.PBTableRecordPlayerInfo"},
      // Not the classes of the schema: a dynamic message over one's descriptor, the library's own
      // classes, any other type.
      {typeid(*dynamic), ""},
      {typeid(google::protobuf::FileDescriptorProto), ""},
      {typeid(int), ""},
  };
  for (const auto& c : cases) {
    // The name is taken from the mangled type name: N7Velotra6Common6Config14PBLoginRequestE loses
    // its N and E, and the parts of 7, 6, 6 and 14 characters are joined with dots. A type that is
    // not in the table gives the empty text.
    EXPECT_EQ(SchemaClassName(c.type), c.name) << c.type.name();
  }
}

// The order inside the child matters: the file's state is sampled before the message is used,
// again after coding, and last after TextForm, which does read the descriptor. The parent sees
// only the exit code, so every finding is folded into `ok`. The server id is 7 because a default
// of 0 would not be written and could not prove the round trip.
TEST(WireFormatTest, OnlyTheFilesOfTheMessagesUsedAreBuilt) {
  // This style starts the test program anew for the child instead of merely forking, so
  // descriptors already built in this process are not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const google::protobuf::DescriptorPool* pool =
            google::protobuf::DescriptorPool::generated_pool();
        const auto built = [pool](const char* name) {
          // Only asks whether the file has been built. Looking the file up by name in the pool
          // would build it and spoil the measurement.
          return pool->InternalIsFileLoaded(std::string("schema/proto/") + name + ".proto");
        };
        const bool before = built("login_messages");
        cfg::PBLoginRequest request;
        request.set_serverid(7);
        std::string out;
        const bool coded = Encode(request, &out).ok() && Normalize(request).ok() &&
                           Decode(out, &request).ok() && request.serverid() == 7;
        const bool afterCoding = built("login_messages") || built("shared_records");
        const bool named = TextForm(request) == "Velotra.Common.Config.PBLoginRequest";
        const bool ok = !before && coded && !afterCoding && named && built("login_messages") &&
                        !built("cowboy_messages") && !built("turntable_messages");
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(WireFormatTest, EveryClassDecodesZeroBytesAndEncodesBack) {
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(SchemaClasses().empty());
  for (const Message* prototype : SchemaClasses()) {
    // Reading the full name builds the descriptors of the class's file, so after this loop they
    // exist for the rest of the process.
    SCOPED_TRACE(prototype->GetDescriptor()->full_name());
    std::unique_ptr<Message> m(prototype->New());
    ASSERT_EQ(CodeOf<Code>(Decode("", m.get())), Code::kOk);
    std::string once;
    // Not always empty: required numbers, booleans and enumerations are written at their defaults,
    // even though nothing was received.
    ASSERT_EQ(CodeOf<Code>(Encode(*m, &once)), Code::kOk);
    std::unique_ptr<Message> again(prototype->New());
    // Only classes whose start values are valid round-trip; the seat-position record does not.
    if (Decode(once, again.get()).ok()) {
      // A second pass over the decoded bytes must change nothing: the encoded form is already the
      // normal form.
      std::string twice;
      ASSERT_EQ(CodeOf<Code>(Encode(*again, &twice)), Code::kOk);
      EXPECT_EQ(once, twice);
    } else {
      // Its start values encode to 20 00 28 00 30 00, and the last pair is seat position 0, which
      // Decode refuses as undeclared. A new class that lands here also has a start value its own
      // check rejects.
      EXPECT_EQ(prototype->GetDescriptor()->name(), "PBTableRecordPlayerInfo");
    }
  }
}

// Covers the forms that do not go through the row printer: the two localisation records, the class
// without a text, and the full type name as the fallback.
TEST(WireFormatTest, TextForms) {
  cfg::PBLocalText text;
  text.set_text_id(7);
  text.set_text("Call");
  EXPECT_EQ(TextForm(text), "[PBLocalText]{text_id:7, text:Call, path:}");

  cfg::PBLocalTextList list;
  list.set_language_type("English");
  // A list without elements still prints its brackets, unlike an unset text, which leaves nothing
  // after the colon.
  EXPECT_EQ(TextForm(list), "[PBLocalTextList]{language_type:English, texts:[]}");
  *list.add_texts() = text;
  list.add_texts()->set_text_id(5);
  // Index 1 is the element added on the line before; the copy of `text` is at index 0.
  list.mutable_texts(1)->set_text("Fold");
  EXPECT_EQ(TextForm(list),
            "[PBLocalTextList]{language_type:English, texts:[[PBLocalText]{text_id:7, text:Call, "
            "path:}, [PBLocalText]{text_id:5, text:Fold, path:}]}");

  // No value at all, which differs from an empty text; a caller has to test for it before using
  // the result.
  EXPECT_EQ(TextForm(cfg::PBMsgEmpty()), std::nullopt);
  // The class is not marked as row-shaped, so its fields are not printed, whatever they hold.
  EXPECT_EQ(TextForm(cfg::PBMailData()), "Velotra.Common.Config.PBMailData");
}

}  // namespace
}  // namespace schema
