#include "net/dns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "net/socket_code.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DnsTest, AnAddressLiteralResolvesToItself) {
  auto answer = Dns::GetHostAddresses("127.0.0.1", 1000);
  ASSERT_TRUE(answer.ok()) << answer.message();
  ASSERT_EQ(answer->size(), 1u);
  EXPECT_EQ((*answer)[0], IPAddress::Loopback());
}

TEST(DnsTest, ALookUpThatDoesNotAnswerInTimeIsATimeOut) {
  // The stand-in look-up blocks until the test lets it go, after the caller has given up.
  auto release = std::make_shared<std::promise<void>>();
  // A shared future can be copied, which std::function asks of the lambda that captures it; a
  // plain future can only be moved.
  auto released = release->get_future().share();
  auto finished = std::make_shared<std::promise<void>>();
  auto finishedFuture = finished->get_future();
  Dns::Resolver slow = [released, finished](const std::string&) {
    released.wait();
    finished->set_value();
    return engine::Result<std::vector<IPAddress>>(std::vector<IPAddress>{IPAddress::Loopback()});
  };
  const auto start = Clock::now();
  auto answer = Dns::GetHostAddresses("game.example", 100, slow);
  const auto waited = Clock::now() - start;
  EXPECT_EQ(engine::CodeOf<SocketCode>(answer.status()), SocketCode::kResolveTimeOut);
  EXPECT_NE(answer.message().find("game.example"), std::string::npos) << answer.message();
  // The lower bound shows that the limit of 100 ms was waited out, the upper one that the caller
  // did not wait for the look-up, which is still blocked here.
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(2));
  // The helper ends on its own once its look-up answers, with nobody left waiting.
  release->set_value();
  EXPECT_EQ(finishedFuture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// The "two" case holds the same address twice and expects 2: duplicates are dropped in
// SystemResolve, not on the way through GetHostAddresses.
TEST(DnsTest, TheLookUpsAnswerIsPassedOn) {
  struct Case {
    const char* name;
    engine::Result<std::vector<IPAddress>> answer;
    SocketCode code;
    size_t count;
  };
  const Case cases[] = {
      {"empty", std::vector<IPAddress>{}, SocketCode::kOk, 0},
      {"two", std::vector<IPAddress>{IPAddress::Loopback(), IPAddress::Loopback()}, SocketCode::kOk,
       2},
      {"failed", engine::Failure(SocketCode::kResolveFailed, "no server"),
       SocketCode::kResolveFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer =
        Dns::GetHostAddresses("host", 2000, [&c](const std::string&) { return c.answer; });
    EXPECT_EQ(engine::CodeOf<SocketCode>(answer.status()), c.code);
    if (answer.ok()) EXPECT_EQ(answer->size(), c.count);
  }
}

}  // namespace
}  // namespace net
