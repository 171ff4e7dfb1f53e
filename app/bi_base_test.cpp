#include "app/bi_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/log_capture.h"

namespace app {
namespace {

struct Sent {
  int eventType;
  std::string kind;
  BIBase::Map envelope;
};

class BIBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { BIBase::ResetForTesting(); }
  void TearDown() override { BIBase::ResetForTesting(); }
  BIBase::Sink Recorder() {
    return [this](int type, const std::string& kind, const BIBase::Map& envelope) {
      sent.push_back({type, kind, envelope});
    };
  }
  static std::string Text(const BIBase::Map& map, const std::string& key) {
    return std::any_cast<std::string>(map.at(key));
  }
  std::vector<Sent> sent;
  testing_support::LogCapture log;
};

TEST_F(BIBaseTest, LogBeforeInitSendsAndChangesNothing) {
  BIBase::Map base{{"role_id", std::string("r1")}};
  BIBase::Log("login", std::string("record"), base);
  EXPECT_EQ(base.size(), 1u);
  EXPECT_TRUE(BIBase::getSid().empty());
}

TEST_F(BIBaseTest, EnvelopeCarriesTypePayloadAndTheCompletedBase) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  BIBase::Init("1.2", "3.4", Recorder(), 9);
  BIBase::set_qvid("q-77");
  BIBase::SetServerIp("10.0.0.5");
  BIBase::Map base{{"role_id", std::string("r1")}, {"server_ip", BIBase::server_ip()}};
  BIBase::Log("PBBILoading", 42, base);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].eventType, 9);
  EXPECT_EQ(sent[0].kind, "custom");
  const BIBase::Map& env = sent[0].envelope;
  EXPECT_EQ(Text(env, "msg_type"), "PBBILoading");
  EXPECT_EQ(std::any_cast<int>(env.at("payload")), 42);
  const auto& sentBase = std::any_cast<const BIBase::Map&>(env.at("base"));
  EXPECT_EQ(Text(sentBase, "game_version"), "1.2");
  EXPECT_EQ(Text(sentBase, "res_version"), "3.4");
  EXPECT_EQ(Text(sentBase, "qvid"), "q-77");
  EXPECT_EQ(Text(sentBase, "sid"), BIBase::getSid());
  EXPECT_EQ(Text(sentBase, "role_id"), "r1");
  EXPECT_EQ(Text(sentBase, "server_ip"), "10.0.0.5");
  EXPECT_EQ(Text(base, "sid"), BIBase::getSid());  // the caller's map is completed too
  EXPECT_GE(std::stoll(BIBase::getSid()), before);
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(BIBaseTest, MissingEventTypeFallsBackToTheDefaultOnceWithAnError) {
  BIBase::Init("1", "2", Recorder(), std::nullopt);
  BIBase::Map base;
  BIBase::Log("a", {}, base);
  BIBase::Log("b", {}, base);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].eventType, BIBase::DEFAULT_EVENT_TYPE);
  EXPECT_EQ(sent[1].eventType, 6);
  EXPECT_EQ(log.Count(engine::LogType::Error, "BIBase.eventType not has value return Default 6"),
            1);
}

TEST_F(BIBaseTest, InitWithoutSinkCompletesTheBaseButSendsNothing) {
  BIBase::Init("1", "2", nullptr, std::nullopt);
  BIBase::Map base;
  BIBase::Log("a", {}, base);
  EXPECT_EQ(base.count("game_version"), 1u);
  EXPECT_EQ(log.Lines().size(), 0u);  // no sink: the event type is never needed
}

}  // namespace
}  // namespace app
