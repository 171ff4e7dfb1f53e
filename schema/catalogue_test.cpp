#include "schema/catalogue.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

namespace schema {
namespace {

namespace cfg = Velotra::Common::Config;

TEST(CatalogueTest, MessageIdText) {
  const std::pair<int32_t, const char*> cases[] = {
      {-1, "MSG_Error"},
      {-2, "MSG_Ping"},
      {-3, "MSG_SocketConnect"},
      {0xA00101, "SC_MSG_Login_Request"},
      {0xA00F09, "SC_MSG_DeleteReadMails_Request"},
      {0xA00F10, "SC_MSG_DeleteReadMails_Response"},
      {0xA00F0A, "10489610"},  // not in the catalogue
      {0x0FFFFFFF, "SC_MSG_ReturnNil"},
      {0x20000101, "SC_MSG_ChangeServerNode_Notify"},
      {20000009, "SC_MSG_LeaveMatch_Request"},
      {22000009, "SC_MSG_Table_Info_Notify"},
      {21000045, "SC_MSG_Table_OnStartGame_CoinNotEnough_Tips_Request"},
      {22005001, "SC_MSG_FriendFocus_Notify"},
      {22120000, "SC_MSG_Item_Change_Notify"},
      {0, "0"},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(MessageIdToText(id), text) << id;
}

// Every declared id and code reads as its first declared name, and an undeclared number as itself,
// whatever its place among the declared ones.
TEST(CatalogueTest, EveryDeclaredNumberHasItsName) {
  struct Case {
    const google::protobuf::EnumDescriptor* e;
    std::string (*text)(int32_t);
  };
  for (const Case& c : {Case{cfg::EMessageId_descriptor(), &MessageIdToText},
                        Case{cfg::EMessageCode_descriptor(), &MessageCodeToText}}) {
    ASSERT_GT(c.e->value_count(), 10);
    int32_t lowest = 0;
    int32_t highest = 0;
    for (int i = 0; i < c.e->value_count(); ++i) {
      const int32_t number = c.e->value(i)->number();
      EXPECT_EQ(c.text(number), c.e->FindValueByNumber(number)->name()) << number;
      lowest = std::min(lowest, number);
      highest = std::max(highest, number);
      for (const int32_t near : {number - 1, number + 1}) {
        if (c.e->FindValueByNumber(near) == nullptr) EXPECT_EQ(c.text(near), std::to_string(near));
      }
    }
    if (lowest > std::numeric_limits<int32_t>::min())
      EXPECT_EQ(c.text(lowest - 1), std::to_string(lowest - 1));
    if (highest < std::numeric_limits<int32_t>::max())
      EXPECT_EQ(c.text(highest + 1), std::to_string(highest + 1));
  }
}

// The texts come without the enumerations' descriptors, which the program otherwise never builds.
// Run in a fresh process, since the descriptors other tests built stay for the process's life.
TEST(CatalogueTest, TheTextsBuildNoDescriptor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const google::protobuf::DescriptorPool* pool =
            google::protobuf::DescriptorPool::generated_pool();
        const bool named = MessageIdToText(0xA00101) == "SC_MSG_Login_Request" &&
                           MessageCodeToText(0) == "CODE_Success" &&
                           RequestPairingKey(0xA00101) == "SC_MSG_Login_";
        const bool ok = named && !pool->InternalIsFileLoaded("schema/proto/message_id.proto") &&
                        !pool->InternalIsFileLoaded("schema/proto/message_code.proto");
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(CatalogueTest, MessageCodeText) {
  EXPECT_EQ(MessageCodeToText(0), "CODE_Success");
  EXPECT_EQ(MessageCodeToText(-9999), "SC_Err_Server_InMaintain");
  EXPECT_EQ(MessageCodeToText(-10009), "SC_ErrSdkSessionKeyErr");
  EXPECT_EQ(MessageCodeToText(-52201), "SC_Err_Coupon_List_Get");
  EXPECT_EQ(MessageCodeToText(2008), "CODE_ErrOtherLocked");
  EXPECT_EQ(MessageCodeToText(-10010), "-10010");
}

TEST(CatalogueTest, PairingKeys) {
  EXPECT_EQ(RequestPairingKey(cfg::SC_MSG_Login_Request), "SC_MSG_Login_");
  EXPECT_EQ(ResponsePairingKey(cfg::SC_MSG_Login_Response), "SC_MSG_Login_");
  EXPECT_EQ(RequestPairingKey(cfg::SC_MSG_PBBIHeartBeatRequest),
            ResponsePairingKey(cfg::SC_MSG_PBBIHeartBeatResponse));
  EXPECT_EQ(RequestPairingKey(cfg::MSG_Ping), ResponsePairingKey(cfg::MSG_Ping));
  EXPECT_EQ(RequestPairingKey(0xA00F09), ResponsePairingKey(0xA00F10));
  EXPECT_NE(RequestPairingKey(0xA00F09), ResponsePairingKey(0xA00F0A));
  EXPECT_EQ(ResponsePairingKey(0xA00F0A), "10489610");
}

// Every request and answer of the range the connection tracks finds its partner by name, and the
// logout notice matches no request.
TEST(CatalogueTest, TrackedRequestsAndAnswersPairByName) {
  const auto* ids = cfg::EMessageId_descriptor();
  std::map<std::string, int> requests;
  std::map<std::string, int> responses;
  for (int i = 0; i < ids->value_count(); ++i) {
    const int id = ids->value(i)->number();
    if (!IsAwaitingAnswerId(id) || id == cfg::MSG_Ping) continue;
    const std::string& name = ids->value(i)->name();
    if (name.find("Request") != std::string::npos) requests[RequestPairingKey(id)] = id;
    if (name.find("Response") != std::string::npos) responses[ResponsePairingKey(id)] = id;
  }
  EXPECT_EQ(requests.size(), 10u);  // login, heartbeat, five mail, two client data, debug
  for (const auto& [key, id] : requests) EXPECT_EQ(responses.count(key), 1u) << key;
  for (const auto& [key, id] : responses) EXPECT_EQ(requests.count(key), 1u) << key;
  EXPECT_EQ(requests.count(ResponsePairingKey(cfg::SC_MSG_BeLogout_Notify)), 0u);
}

TEST(CatalogueTest, AwaitingAnswerRange) {
  const std::pair<int32_t, bool> cases[] = {
      {-2, true},        {-1, false},         {0xA00001, false}, {0xA00002, true},
      {0xA00101, true},  {0xAFFFFF, true},    {0xB00000, false}, {0xB00100, false},
      {20000001, false}, {0x10020004, false},
  };
  for (const auto& [id, tracked] : cases) EXPECT_EQ(IsAwaitingAnswerId(id), tracked) << id;
}

TEST(CatalogueTest, ModuleIndex) {
  EXPECT_EQ(cfg::MOD_Login, 1);
  EXPECT_EQ(cfg::MOD_Editor, 2);
  EXPECT_EQ(cfg::MOD_BI, 3);
  EXPECT_EQ(cfg::MOD_SceneModule, 4098);
  EXPECT_EQ(cfg::MSG_TimeSync_Request, 4098 * 0x10000 + 0 * 0x1000 + 4);
  EXPECT_EQ(cfg::MSG_TimeSync_Response, 4098 * 0x10000 + 1 * 0x1000 + 4);
}

TEST(CatalogueTest, ParseDecimalInt32) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"10486017", 10486017},
      {"-1", -1},
      {"-2", -2},
      {" 42 ", 42},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"1 2", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimalInt32(text), value) << text;
}

}  // namespace
}  // namespace schema
