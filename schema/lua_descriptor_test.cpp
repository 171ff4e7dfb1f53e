// The scripts load the installed descriptor set with the pb module and must read and write the same
// bytes as the generated classes through the wire-rule layer. The plain Lua encoder writes exactly
// what a table holds, so scripts leave default-valued fields out of their tables and set required
// fields themselves; the cases below pin down both the agreement and those differences.
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "bridge/pb/lua_pb.h"
#include "schema/proto/club_collection_messages.pb.h"
#include "schema/proto/cowboy_messages.pb.h"
#include "schema/proto/friend_messages.pb.h"
#include "schema/proto/hall_debug_messages.pb.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/mail_rank_ad_messages.pb.h"
#include "schema/proto/shared_records.pb.h"
#include "schema/proto/system_messages.pb.h"
#include "schema/wire_format.h"

#include "testing/hex.h"
#include "testing/lua_fixture.h"

namespace schema {
namespace {

namespace cfg = Velotra::Common::Config;
using google::protobuf::Message;

using testing_support::Bytes;
using testing_support::Hex;

using Builder = std::function<std::unique_ptr<Message>()>;

template <class T>
Builder Make(std::function<void(T&)> fill = [](T&) {}) {
  return [fill] {
    auto m = std::make_unique<T>();
    fill(*m);
    return std::unique_ptr<Message>(std::move(m));
  };
}

std::string CppEncode(const Builder& make) {
  std::unique_ptr<Message> m = make();
  std::string out;
  EXPECT_EQ(CodeOf<Code>(Encode(*m, &out)), Code::kOk);
  return out;
}

// A raw Lua state with the pb modules as preloads and the installed descriptor set loaded the way
// the scripts load it (the file's bytes handed to pb.load).
class LuaDescriptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pb);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 2);
    lua_pushstring(L, HOST_SCHEMA_DESCRIPTOR_SET);
    lua_setglobal(L, "schema_path");
    ASSERT_EQ(Eval(R"(
      pb = require 'pb'
      local f = assert(io.open(schema_path, 'rb'))
      local data = f:read('*a')
      f:close()
      local ok, _, err = pb.load(data)
      if not ok then return 'load failed: ' .. tostring(err) end
      return 'ok')"),
              "ok");
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk that returns a string; a Lua error fails the test and gives "<error>".
  std::string Eval(const std::string& chunk) { return testing_support::LuaReturn(L, chunk); }
  void SetBytes(const char* global, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, global);
  }
  std::string LuaEncode(const std::string& type, const std::string& table) {
    return Eval("return pb.encode('" + type + "', " + table + ")");
  }

  lua_State* L = nullptr;
};

constexpr const char* kPackage = "Velotra.Common.Config.";

TEST_F(LuaDescriptorTest, LoadedSetKnowsTheSchemaTypes) {
  // Full names as the scripts use them; the catalogues are enumerations of the same set.
  EXPECT_EQ(Eval(R"(
    local names = {'PBLoginRequest', 'PBRoleHeadData', 'PBHallShowResponse',
                   'PBEveryTimeHallShowResponse', 'PBMsgEmpty'}
    for _, n in ipairs(names) do
      local name, basename, kind = pb.type('Velotra.Common.Config.' .. n)
      if kind ~= 'message' or basename ~= n then return 'missing ' .. n end
    end
    if pb.enum('Velotra.Common.Config.EMessageId', 'SC_MSG_Login_Request') ~= 0xA00101 then
      return 'login id'
    end
    if pb.enum('Velotra.Common.Config.EMessageCode', -10009) ~= 'SC_ErrSdkSessionKeyErr' then
      return 'session code'
    end
    if pb.enum('Velotra.Common.Config.PBRewardType', 'default') ~= 0 then return 'default' end
    local _, _, _, default = pb.field('Velotra.Common.Config.PBActiveRankingRequest', 'rankType')
    if default ~= 'ActiveRank_Hour' then return 'rank default ' .. tostring(default) end
    return 'ok')"),
            "ok");
}

struct SameBytesCase {
  const char* what;
  const char* type;  // without the package
  const char* lua;   // the script's table
  Builder cpp;
  const char* check;  // Lua expression over `t`, the table decoded from the C++ bytes
};

const SameBytesCase kSameBytesCases[] = {
    {"login request with nested properties, device and bind info", "PBLoginRequest",
     "{qvid = '10001', serverid = 3, session_id = 'sess', launch_id = 'l-1',"
     " properties = {app_version = '1.2.0', os = 'Android', lang = 'en', device_id = 'dev-9'},"
     " is_reconnect = true, deviceInfo = {platformType = 'android', deviceToken = 'tok'},"
     " client_time_zone = -5, clientResVersion = 42, bindInfo = {type = 1, key = 'dev-9'}}",
     Make<cfg::PBLoginRequest>([](auto& m) {
       m.set_qvid("10001");
       m.set_serverid(3);
       m.set_session_id("sess");
       m.set_launch_id("l-1");
       m.mutable_properties()->set_app_version("1.2.0");
       m.mutable_properties()->set_os("Android");
       m.mutable_properties()->set_lang("en");
       m.mutable_properties()->set_device_id("dev-9");
       m.set_is_reconnect(true);
       m.mutable_deviceinfo()->set_platformtype("android");
       m.mutable_deviceinfo()->set_devicetoken("tok");
       m.set_client_time_zone(-5);
       m.set_clientresversion(42);
       m.mutable_bindinfo()->set_type(1);
       m.mutable_bindinfo()->set_key("dev-9");
     }),
     "t.qvid == '10001' and t.client_time_zone == -5 and t.bindInfo.key == 'dev-9'"
     " and t.properties.os == 'Android' and t.is_reconnect == true"},
    {"ranking answer with nested head records and asset items", "PBActiveRankingResponse",
     "{errCode = -41101, qvid = '7', rankType = 'ActiveRank_Daily',"
     " rankInfos = {{qvid = '8', name = 'Ann', score = 3000000000, rank = 1,"
     "   headData = {headtype = 'FBHead', fbhead = 'http://pic',"
     "               headFrameData = {id = 5, icon = 'frame'}},"
     "   items = {{rewardType = 1, rewardId = 2, number = 3000000000,"
     "             extra = {{key = 'icon', val = 'a.png'}, {key = 'desc', val = 'b'}}}}}},"
     " selfInfo = {rank = 9, headData = {headtype = 'GuestHead', guesthead = 'g'}}}",
     Make<cfg::PBActiveRankingResponse>([](auto& m) {
       m.set_errcode(-41101);
       m.set_qvid("7");
       m.set_ranktype(cfg::ActiveRank_Daily);
       cfg::PBActiveRankInfo* info = m.add_rankinfos();
       info->set_qvid("8");
       info->set_name("Ann");
       info->set_score(3000000000);
       info->set_rank(1);
       info->mutable_headdata()->set_headtype(cfg::FBHead);
       info->mutable_headdata()->set_fbhead("http://pic");
       info->mutable_headdata()->mutable_headframedata()->set_id(5);
       info->mutable_headdata()->mutable_headframedata()->set_icon("frame");
       cfg::PBAssetItem* item = info->add_items();
       item->set_rewardtype(1);
       item->set_rewardid(2);
       item->set_number(3000000000);
       cfg::PBAssetItemExtraInfo* extra = item->add_extra();
       extra->set_key("icon");
       extra->set_val("a.png");
       extra = item->add_extra();
       extra->set_key("desc");
       extra->set_val("b");
       m.mutable_selfinfo()->set_rank(9);
       // GuestHead is 0: the head type is required, so it is written all the same.
       m.mutable_selfinfo()->mutable_headdata()->set_guesthead("g");
     }),
     "t.rankType == 'ActiveRank_Daily' and t.errCode == -41101"
     " and t.rankInfos[1].headData.headtype == 'FBHead'"
     " and t.rankInfos[1].items[1].number == 3000000000"
     " and t.rankInfos[1].items[1].extra[2].val == 'b'"
     " and t.selfInfo.headData.headtype == 'GuestHead'"},
    {"enumeration field given by number", "PBActiveRankingRequest", "{qvid = '1', rankType = 3}",
     Make<cfg::PBActiveRankingRequest>([](auto& m) {
       m.set_qvid("1");
       m.set_ranktype(cfg::ActiveRank_Week);
     }),
     "t.rankType == 'ActiveRank_Week'"},
    {"int64 account id beyond a double's integers", "PBGMRequest",
     "{qvid = 9007199254740993LL, operationType = 2, content = 'add gold'}",
     Make<cfg::PBGMRequest>([](auto& m) {
       m.set_qvid(9007199254740993LL);
       m.set_operationtype(2);
       m.set_content("add gold");
     }),
     "t.qvid == 2^53 and t.operationType == 2"},
    {"int64 account ids as text, with negative pot types", "PBCowboyTableBetInfoNotify",
     "{gameId = 1, roomId = '#9223372036854775807', tableId = 4, roomType = 2, rid = 3,"
     " cowboyBetPot = {{potType = -1, chips = 500, num = 2}, {potType = -2, chips = 1}},"
     " rankCowboyBetPot = {{qvid = '#-1', chips = 7, totalChips = 7}},"
     " opLeftTime = 15}",
     Make<cfg::PBCowboyTableBetInfoNotify>([](auto& m) {
       m.set_gameid(1);
       m.set_roomid(9223372036854775807LL);
       m.set_tableid(4);
       m.set_roomtype(2);
       m.set_rid(3);
       cfg::PBCowboyBetPot* pot = m.add_cowboybetpot();
       pot->set_pottype(cfg::COWBOY_POT_TYPE_RED);
       pot->set_chips(500);
       pot->set_num(2);
       pot = m.add_cowboybetpot();
       pot->set_pottype(cfg::COWBOY_POT_TYPE_BLUE);
       pot->set_chips(1);
       cfg::PBRankCowboyBetPot* rank = m.add_rankcowboybetpot();
       rank->set_qvid(-1);
       rank->set_chips(7);
       rank->set_totalchips(7);
       m.set_oplefttime(15);
     }),
     "t.roomId == 2^63 and t.cowboyBetPot[2].potType == -2"
     " and t.rankCowboyBetPot[1].qvid == -1"},
    {"required fields written at their zero values by both sides", "PBFeedBackPopWindowNotify",
     "{qvid = '', gameid = 0, scene = 2}", Make<cfg::PBFeedBackPopWindowNotify>([](auto& m) {
       m.set_qvid("");
       m.set_scene(2);
     }),
     "t.qvid == '' and t.gameid == 0 and t.scene == 2"},
    {"floats, doubles and unpacked repeated int64", "PBCollectionSetLookRedDotResponse",
     "{errCode = 1, lookCollectionIdList = {5, 3000000000}, noLookCollectionIdList = {7}}",
     Make<cfg::PBCollectionSetLookRedDotResponse>([](auto& m) {
       m.set_errcode(1);
       m.add_lookcollectionidlist(5);
       m.add_lookcollectionidlist(3000000000);
       m.add_nolookcollectionidlist(7);
     }),
     "#t.lookCollectionIdList == 2 and t.lookCollectionIdList[2] == 3000000000"},
    {"fixed-size float", "PBCollectionBuffData",
     "{source = 'vip', ratio = 1.5, needExpire = true, endTime = 1700000000}",
     Make<cfg::PBCollectionBuffData>([](auto& m) {
       m.set_source("vip");
       m.set_ratio(1.5f);
       m.set_needexpire(true);
       m.set_endtime(1700000000);
     }),
     "t.ratio == 1.5 and t.endTime == 1700000000"},
    {"fixed-size double in a housekeeping record", "PBTimeSyncResponse",
     "{servertime = 1700000000123, time_zone = -3}", Make<cfg::PBTimeSyncResponse>([](auto& m) {
       m.set_servertime(1700000000123.0);
       m.set_time_zone(-3);
     }),
     "t.servertime == 1700000000123 and t.time_zone == -3"},
    {"a lobby answer holding other features' answers", "PBEveryTimeHallShowResponse",
     "{qvId = 12, cowboyInfo = {qvid = 12, cowboyDataList = {{gameId = 1, state = 2}}},"
     " aDRewardList = {qvid = 'q', gameid = 3}, activeRankOpen = true}",
     Make<cfg::PBEveryTimeHallShowResponse>([](auto& m) {
       m.set_qvid(12);
       m.mutable_cowboyinfo()->set_qvid(12);
       cfg::PBCowboyActivityData* data = m.mutable_cowboyinfo()->add_cowboydatalist();
       data->set_gameid(1);
       data->set_state(2);
       m.mutable_adrewardlist()->set_qvid("q");
       m.mutable_adrewardlist()->set_gameid(3);
       m.set_activerankopen(true);
     }),
     "t.cowboyInfo.cowboyDataList[1].state == 2 and t.aDRewardList.gameid == 3"},
};

TEST_F(LuaDescriptorTest, LuaAndGeneratedClassesWriteAndReadTheSameBytes) {
  for (const SameBytesCase& c : kSameBytesCases) {
    SCOPED_TRACE(c.what);
    const std::string type = std::string(kPackage) + c.type;
    const std::string cpp = CppEncode(c.cpp);
    ASSERT_FALSE(cpp.empty());
    const std::string lua = LuaEncode(type, c.lua);
    EXPECT_EQ(Hex(lua), Hex(cpp));

    // The scripts decode what the host writes (64-bit values as numbers), and write it back
    // unchanged (exactly so with 64-bit values as "#" texts).
    SetBytes("cpp_bytes", cpp);
    EXPECT_EQ(Eval("local t = assert(pb.decode('" + type +
                   "', cpp_bytes))\n"
                   "if not (" +
                   c.check +
                   ") then return 'unexpected values' end\n"
                   "pb.option('int64_as_string')\n"
                   "t = assert(pb.decode('" +
                   type +
                   "', cpp_bytes))\n"
                   "pb.option('int64_as_number')\n"
                   "return pb.encode('" +
                   type + "', t)"),
              cpp);

    // The host decodes what the scripts write.
    std::unique_ptr<Message> back(c.cpp()->New());
    ASSERT_EQ(CodeOf<Code>(Decode(lua, back.get())), Code::kOk);
    std::string again;
    ASSERT_EQ(CodeOf<Code>(Encode(*back, &again)), Code::kOk);
    EXPECT_EQ(Hex(again), Hex(cpp));
  }
}

struct EncodeDifferenceCase {
  const char* what;
  const char* type;
  const char* lua;
  const char* lua_hex;  // what the plain encoder writes for the table
  Builder cpp;
  const char* cpp_hex;  // what the wire-rule layer writes
};

// The wire-rule layer leaves out optional fields that hold their default and writes unset required
// numbers; the Lua encoder writes what the table holds and nothing else.
const EncodeDifferenceCase kEncodeDifferenceCases[] = {
    {"optional text at its default", "PBGiftCodeDrawRequest", "{qvid = ''}", "0a 00",
     Make<cfg::PBGiftCodeDrawRequest>([](auto& m) { m.set_qvid(""); }), ""},
    {"optional number at its default", "PBCowboyInfoRequest", "{qvid = 0}", "08 00",
     Make<cfg::PBCowboyInfoRequest>([](auto& m) { m.set_qvid(0); }), ""},
    {"optional enumeration at its non-zero default", "PBActiveRankingRequest",
     "{rankType = 'ActiveRank_Hour'}", "10 01",
     Make<cfg::PBActiveRankingRequest>([](auto& m) { m.set_ranktype(cfg::ActiveRank_Hour); }), ""},
    {"required enumeration left out of the table", "PBRoleHeadData", "{}", "",
     Make<cfg::PBRoleHeadData>(), "08 00"},
    {"required number left out of the table", "PBClubNode", "{type = 'x'}", "0a 01 78",
     Make<cfg::PBClubNode>([](auto& m) { m.set_type("x"); }), "0a 01 78 10 00"},
};

TEST_F(LuaDescriptorTest, EncodersDifferOnlyOnDefaultsAndUnsetRequiredFields) {
  for (const EncodeDifferenceCase& c : kEncodeDifferenceCases) {
    SCOPED_TRACE(c.what);
    const std::string type = std::string(kPackage) + c.type;
    EXPECT_EQ(Hex(LuaEncode(type, c.lua)), c.lua_hex);
    EXPECT_EQ(Hex(CppEncode(c.cpp)), c.cpp_hex);
    // Both forms decode to the same message on the host's side.
    std::unique_ptr<Message> from_lua(c.cpp()->New());
    std::unique_ptr<Message> from_cpp(c.cpp()->New());
    ASSERT_EQ(CodeOf<Code>(Decode(Bytes(c.lua_hex), from_lua.get())), Code::kOk);
    ASSERT_EQ(CodeOf<Code>(Decode(Bytes(c.cpp_hex), from_cpp.get())), Code::kOk);
    std::string a;
    std::string b;
    ASSERT_EQ(CodeOf<Code>(Encode(*from_lua, &a)), Code::kOk);
    ASSERT_EQ(CodeOf<Code>(Encode(*from_cpp, &b)), Code::kOk);
    EXPECT_EQ(Hex(a), Hex(b));
  }
}

TEST_F(LuaDescriptorTest, AbsentFieldsReadTheirDefaultsWhenScriptsAskForThem) {
  cfg::PBActiveRankingResponse cpp;
  ASSERT_EQ(CodeOf<Code>(Decode("", &cpp)), Code::kOk);
  EXPECT_EQ(cpp.ranktype(), cfg::ActiveRank_Hour);
  // Under the default switches a proto2 field that is absent stays nil; with use_default_values
  // the decoded table carries the declared defaults, as the generated class does.
  EXPECT_EQ(Eval(R"(
    local T = 'Velotra.Common.Config.PBActiveRankingResponse'
    local t = assert(pb.decode(T, ''))
    if t.rankType ~= nil then return 'set without the switch' end
    pb.option('use_default_values')
    t = assert(pb.decode(T, ''))
    if t.rankType ~= 'ActiveRank_Hour' then return tostring(t.rankType) end
    if t.qvid ~= '' or t.errCode ~= 0 then return 'zero values' end
    local h = assert(pb.decode('Velotra.Common.Config.PBRoleHeadData', ''))
    return h.headtype)"),
            "GuestHead");
}

TEST_F(LuaDescriptorTest, DecodersDifferOnUndeclaredEnumValuesAndUnknownFields) {
  // The host refuses an enumeration value the enumeration does not declare; the script's decoder
  // keeps the number.
  const std::string undeclared = Bytes("10 07");
  cfg::PBActiveRankingRequest request;
  EXPECT_EQ(CodeOf<Code>(Decode(undeclared, &request)), Code::kUndeclaredEnum);
  SetBytes("undeclared", undeclared);
  EXPECT_EQ(Eval("local t = assert(pb.decode('Velotra.Common.Config.PBActiveRankingRequest',"
                 " undeclared)) return tostring(t.rankType)"),
            "7");

  // A tag the class does not name (tag 5 of a friend record) passes through the host's classes;
  // the script's decoder skips it.
  const std::string with_unknown = Bytes("0a 01 41 28 01 10 01");
  cfg::FriendData friend_data;
  ASSERT_EQ(CodeOf<Code>(Decode(with_unknown, &friend_data)), Code::kOk);
  std::string again;
  ASSERT_EQ(CodeOf<Code>(Encode(friend_data, &again)), Code::kOk);
  EXPECT_EQ(Hex(again), "0a 01 41 10 01 28 01");
  SetBytes("with_unknown", with_unknown);
  EXPECT_EQ(Hex(Eval("local T = 'Velotra.Common.Config.FriendData'\n"
                     "return pb.encode(T, assert(pb.decode(T, with_unknown)))")),
            "0a 01 41 10 01");
}

}  // namespace
}  // namespace schema
