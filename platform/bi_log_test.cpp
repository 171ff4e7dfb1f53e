#include "platform/bi_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/bi_base.h"
#include "schema/proto/analytics_records.pb.h"

namespace platform {
namespace {

using Velotra::Common::Config::PBBILoginProcess;

TEST(BILogTest, LoginProcessRecordsItsActionAndADetailOnlyWhenGiven) {
  app::BIBase::ResetForTesting();
  std::vector<app::BIBase::Map> sent;
  app::BIBase::Init(
      "1.0", "10000000",
      [&sent](int, const std::string&, const app::BIBase::Map& envelope) {
        sent.push_back(envelope);
      },
      6);
  app::BIBase::set_role_id("r-7");
  EXPECT_TRUE(BILog::SetLoginProcessBI("hotfix_xml", ""));
  EXPECT_TRUE(BILog::SetLoginProcessBI("hotfix_download", "V1.0.0.1"));
  ASSERT_EQ(sent.size(), 2u);

  struct Case {
    const char* action;
    bool hasDetail;
    const char* detail;
  } cases[] = {{"hotfix_xml", false, ""}, {"hotfix_download", true, "V1.0.0.1"}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& env = sent[i];
    EXPECT_EQ(std::any_cast<std::string>(env.at("msg_type")), "login_process");
    const auto& record = std::any_cast<const PBBILoginProcess&>(env.at("payload"));
    EXPECT_EQ(record.action(), cases[i].action);
    EXPECT_EQ(record.has_detail(), cases[i].hasDetail);
    EXPECT_EQ(record.detail(), cases[i].detail);
    EXPECT_FALSE(record.has_device_id());  // the SDK has no analytics attributes here
    const auto& base = std::any_cast<const app::BIBase::Map&>(env.at("base"));
    EXPECT_EQ(std::any_cast<std::string>(base.at("role_id")), "r-7");
  }
  app::BIBase::ResetForTesting();
}

}  // namespace
}  // namespace platform
