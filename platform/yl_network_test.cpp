#include "platform/yl_network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

class YLNetworkTest : public testing_support::EngineTest {
 protected:
  YLNetworkTest() {
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    m_server.routes().Post("/post", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(m_mutex);
        m_body = req.body;
        m_contentType = req.get_header_value("Content-Type");
      }
      res.set_content(m_reply, "application/json");
    });
    m_server.routes().Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(m_reply, "application/octet-stream");
    });
    m_server.routes().Get(
        "/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    m_server.Start();
  }
  ~YLNetworkTest() override { engine::Application::Reset(); }

  YLDataResult Post(const std::string& path, std::optional<YLValue> content) {
    std::optional<YLDataResult> got;
    YLNetwork::Instance()->POST(m_server.Url(path), content,
                                [&](const YLDataResult& r) { got = r; });
    EXPECT_TRUE(StepUntil([&] { return got.has_value(); }));
    return got.value_or(YLDataResult());
  }
  YLResult Download(const std::string& path, const std::string& file) {
    std::optional<YLResult> got;
    YLNetwork::Instance()->Download(m_server.Url(path), file, [&](const YLResult& r) { got = r; });
    EXPECT_TRUE(StepUntil([&] { return got.has_value(); }));
    return got.value_or(YLResult());
  }

  testing_support::LoopbackServer m_server;
  std::string m_reply;  // set before each request; read by the server after it arrives
  std::mutex m_mutex;
  std::string m_body, m_contentType;
};

TEST_F(YLNetworkTest, PostReadsTheEnvelope) {
  struct Case {
    const char* reply;
    int code;
    const char* message;
    const char* data;  // the JSON of Data, "" for none
  } cases[] = {
      {R"({"code":0,"msg":"ok","data":{"a":1},"payload":"p"})", 0, "ok", R"({"a":1})"},
      {R"({"msg":"x"})", 10000, "x", ""},
      {R"({"code":3,"data":[1,2]})", 3, "Net error", ""},
      {R"([1,2,3])", 10000, "Net error", ""},  // not an object
      {"not json", 10000, "Net error", ""},
  };
  for (const Case& c : cases) {
    m_reply = c.reply;
    YLDataResult r = Post("/post", YLValue{{"game_id", 7}});
    EXPECT_EQ(r.Code, c.code) << c.reply;
    EXPECT_EQ(r.Message, c.message) << c.reply;
    EXPECT_EQ(r.Data ? r.Data->dump() : "", c.data) << c.reply;
  }
  std::lock_guard lock(m_mutex);
  EXPECT_EQ(m_body, R"({"game_id":7})");
  EXPECT_EQ(m_contentType, "application/json");
  EXPECT_EQ(log().Count("[YLSDK] [HTTP] response : {\"code\":0"), 1);
}

TEST_F(YLNetworkTest, PostFailures) {
  // An HTTP error and a closed port answer "Net error".
  YLDataResult http = Post("/fail", std::nullopt);
  EXPECT_EQ(http.Code, 10000);
  EXPECT_EQ(http.Message, "Net error");

  // Without a network nothing is sent and the answer comes at once.
  engine::Application::set_internetReachability(engine::NetworkReachability::NotReachable);
  std::optional<YLDataResult> got;
  YLNetwork::Instance()->POST(m_server.Url("/post"), std::nullopt,
                              [&](const YLDataResult& r) { got = r; });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->Code, 10000);
  EXPECT_EQ(got->Message, "Net error");
}

TEST_F(YLNetworkTest, DownloadWritesOnlyWhatIsAFile) {
  testing_support::TempDir dir;
  struct Case {
    const char* reply;
    int code;
    const char* message;
    bool written;
  } cases[] = {
      {"plain bytes", 0, "Success", true},
      {R"({"code":5,"msg":"no"})", 5, "no", false},
      {R"({"code":0,"v":1})", 0, "Success", true},
      {"", 10005, "Unknown error", false},
  };
  int i = 0;
  for (const Case& c : cases) {
    m_reply = c.reply;
    std::string file = dir.path().string() + "/sub" + std::to_string(i++) + "/f.bin";
    YLResult r = Download("/file", file);
    EXPECT_EQ(r.Code, c.code) << c.reply;
    EXPECT_EQ(r.Message, c.message) << c.reply;
    ASSERT_EQ(std::filesystem::exists(file), c.written) << c.reply;
    if (c.written) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream got;
      got << in.rdbuf();
      EXPECT_EQ(got.str(), c.reply);
    }
  }
  EXPECT_EQ(Download("/fail", dir.path().string() + "/x").Code, 10000);
  EXPECT_FALSE(std::filesystem::exists(dir.path().string() + "/x"));
}

TEST_F(YLNetworkTest, ReachabilityIsReportedEverySecond) {
  std::vector<YLReachable> seen;
  YLNetwork::Instance()->ObserveReachable([&](YLReachable r) { seen.push_back(r); });
  StepFrames(10, 0.25);  // 2.5 s
  engine::Application::set_internetReachability(
      engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  StepFrames(4, 0.25);
  engine::Application::set_internetReachability(engine::NetworkReachability::NotReachable);
  StepFrames(4, 0.25);
  EXPECT_EQ(seen, (std::vector<YLReachable>{YLReachable::Wifi, YLReachable::Wifi, YLReachable::WWAN,
                                            YLReachable::None}));
  EXPECT_EQ(YLNetwork::Instance()->gameObject()->name(), "YLNetwork");
}

TEST(YLUtilsTest, GZipRoundTripAndBadInput) {
  std::vector<std::uint8_t> text(10000, 'a');
  auto packed = YLUtils::GZip(text);
  ASSERT_GE(packed.size(), 18u);
  EXPECT_EQ(packed[0], 0x1f);
  EXPECT_EQ(packed[1], 0x8b);
  EXPECT_EQ(YLUtils::DeGZip(packed), text);
  EXPECT_EQ(YLUtils::DeGZip(YLUtils::GZip({})), std::vector<std::uint8_t>{});

  auto truncated = packed;
  truncated.resize(packed.size() / 2);
  EXPECT_FALSE(YLUtils::DeGZip(truncated).has_value());
  EXPECT_FALSE(YLUtils::DeGZip({1, 2, 3}).has_value());
}

TEST(YLUtilsTest, FileHelpers) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path().string() + "/a/b");
  std::ofstream(dir.path().string() + "/a/b/c.txt") << "abc";
  EXPECT_EQ(YLFileUtils::MD5(dir.path().string() + "/a/b/c.txt"),
            "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(YLFileUtils::MD5(dir.path().string() + "/missing"), "");
  YLFileUtils::Delete(dir.path().string() + "/a");
  EXPECT_FALSE(std::filesystem::exists(dir.path().string() + "/a"));
  YLFileUtils::Delete(dir.path().string() + "/a");  // a missing path does nothing
}

// "wh" is the engine's screen size, width "*" height, as the application's facts give it.
TEST(YLUtilsTest, DeviceExtAttrsCarryTheScreenSize) {
  struct Case {
    int width;
    int height;
    const char* wh;
  };
  const Case cases[] = {{720, 1280, "720*1280"}, {2400, 1080, "2400*1080"}};
  for (const Case& c : cases) {
    engine::ApplicationFacts facts;
    facts.screenWidth = c.width;
    facts.screenHeight = c.height;
    engine::Application::Configure(facts);
    YLValue attrs = YLUtils::DeviceExtAttrs();
    EXPECT_EQ(attrs["device"].size(), 25u);
    EXPECT_EQ(attrs["device"]["wh"], c.wh);
  }
  engine::Application::Reset();
  EXPECT_EQ(YLUtils::DeviceExtAttrs()["device"]["wh"], "1080*1920");  // an unconfigured process
}

// A static is found by its class and method names, exactly; the first registered of a name is
// the one called, with the arguments as given; an unknown class or method calls nothing.
TEST(YLUtilsTest, InvokeStaticCallsTheFirstMethodOfThatName) {
  std::vector<std::string> heard;
  auto record = [&heard](std::string tag) {
    return [&heard, tag](const std::vector<YLValue>& args) {
      heard.push_back(tag + " " + YLValue(args).dump());
    };
  };
  YLUtils::RegisterStatic("Game.Tools", "Ping", record("first"));
  YLUtils::RegisterStatic("Game.Tools", "Ping", record("second"));
  YLUtils::RegisterStatic("Game.Other", "Ping", record("other"));
  YLUtils::RegisterStatic("Game.Tools", "Empty", nullptr);
  struct Case {
    const char* cls;
    const char* method;
    std::vector<YLValue> args;
    const char* heard;  // empty: nothing called
  };
  const std::vector<Case> cases = {
      {"Game.Tools", "Ping", {1, "a"}, "first [1,\"a\"]"},
      {"Game.Other", "Ping", {}, "other []"},
      {"Game.Tools", "ping", {}, ""},
      {"game.tools", "Ping", {}, ""},
      {"Game.Missing", "Ping", {}, ""},
      {"Game.Tools", "Empty", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "." + c.method);
    heard.clear();
    YLUtils::InvokeStatic(c.cls, c.method, c.args);
    EXPECT_EQ(heard, std::string(c.heard).empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.heard});
  }
  YLUtils::ResetStaticsForTesting();
  heard.clear();
  YLUtils::InvokeStatic("Game.Tools", "Ping", {});
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace platform
