#include "phone/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/log_capture.h"

namespace phone {
namespace {

class UrlOpenerTest : public ::testing::Test {
 protected:
  UrlOpenerTest() { UrlOpener::Reset(); }
  ~UrlOpenerTest() override { UrlOpener::Reset(); }
};

// Every address is logged and kept in order, an empty one too; past the bound the oldest go.
TEST_F(UrlOpenerTest, KeepsAndLogsWhatItOpens) {
  testing_support::LogCapture log;
  UrlOpener::OpenURL("market://details?id=poker");
  UrlOpener::OpenURL("");
  EXPECT_EQ(UrlOpener::Opened(), (std::vector<std::string>{"market://details?id=poker", ""}));
  EXPECT_EQ(log.Count(engine::LogType::Log, "open URL market://details?id=poker"), 1);
  EXPECT_EQ(log.Count("open URL"), 2);

  UrlOpener::Reset();
  for (std::size_t i = 0; i < UrlOpener::kMaxKept + 2; ++i)
    UrlOpener::OpenURL("https://a/" + std::to_string(i));
  ASSERT_EQ(UrlOpener::Opened().size(), UrlOpener::kMaxKept);
  EXPECT_EQ(UrlOpener::Opened().front(), "https://a/2");
  EXPECT_EQ(UrlOpener::Opened().back(), "https://a/" + std::to_string(UrlOpener::kMaxKept + 1));
}

}  // namespace
}  // namespace phone
