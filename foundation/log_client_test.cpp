#include "foundation/log_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "foundation/flog.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using engine::NetworkReachability;
using nlohmann::ordered_json;

const LogPayload kPayload{{"level", "PLOG_LEVEL_ERROR"}, {"module", "Net"}, {"content", "x"}};
LogPayload Payload(const std::string& content) {
  return {{"level", "PLOG_LEVEL_LOG"}, {"module", "Ui"}, {"content", content}};
}
std::string ContentOf(const std::string& record) {
  return ordered_json::parse(record)["payload"]["content"].get<std::string>();
}

// A log server on loopback that records the "data" field of every post and answers with the
// status and body the test chose.
class LogServer {
 public:
  LogServer() {
    m_server.routes().Post("/log", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_mutex);
      m_records.push_back(req.get_param_value("data"));
      m_contentTypes.push_back(req.get_header_value("Content-Type"));
      res.status = m_status;
      res.set_content(m_body, "application/json");
    });
    m_server.Start();
  }
  void Answer(int status, std::string body) {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_body = std::move(body);
  }
  std::vector<std::string> Records() {
    std::lock_guard lock(m_mutex);
    return m_records;
  }
  std::vector<std::string> ContentTypes() {
    std::lock_guard lock(m_mutex);
    return m_contentTypes;
  }
  std::string Url() const { return m_server.Url("/log"); }

 private:
  testing_support::LoopbackServer m_server;
  std::mutex m_mutex;
  std::vector<std::string> m_records;
  std::vector<std::string> m_contentTypes;
  int m_status = 200;
  std::string m_body = R"({"code":200,"message":"ok"})";
};

class LogClientTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_temp.path().string();
    engine::Application::Configure(facts);
    engine::Application::set_internetReachability(
        NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  // The threaded client as the log manager makes it, with a short interval.
  std::unique_ptr<LogClient> MakeClient(int queueLimit = 1000, int cacheLimit = 1000) {
    return std::make_unique<LogClient>(1, 5000, 10, 15000, cacheLimit, queueLimit);
  }
  fs::path CacheFile() const { return m_temp.path() / "logclient" / "cache.log"; }
  static std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Real waits for the sender thread and the loopback server.
  bool WaitFor(const std::function<bool()>& done) { return StepUntil(done, 20); }

  testing_support::TempDir m_temp{"log_client"};
};

TEST_F(LogClientTest, ClampsItsArguments) {
  struct Case {
    int in[6];
    int out[6];
  };
  for (const Case& c : {Case{{0, 100, 5, 500, -1, 20000}, {1, 1000, 10, 1000, 0, 10000}},
                        Case{{9, 9000, 2000, 70000, 20000, -5}, {4, 8000, 1000, 60000, 10000, 0}},
                        Case{{2, 3000, 60, 15000, 7, 9}, {2, 3000, 60, 15000, 7, 9}}}) {
    LogClient client(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]);
    EXPECT_EQ((std::vector<int>{client.Concurrency(), client.Timeout(), client.Interval(),
                                client.CacheInterval(), client.CacheLimit(), client.QueueLimit()}),
              std::vector<int>(c.out, c.out + 6));
    client.Release();
  }
}

// The record's members, in order, and the form field it travels in.
TEST_F(LogClientTest, PostsTheUploadRecordAsFormField) {
  LogServer server;
  auto client = MakeClient();
  client->SetUp("/" + server.Url() + "/", "app7", nullptr);
  EXPECT_EQ(client->ServerUrl(), server.Url());  // the slashes inside stay
  client->SetQvid("pixel");
  client->SetDeviceID("dev-1");
  const std::int64_t before = LogClient::CurrentTimestampMS();
  client->SendLog("trace",
                  {{"level", "PLOG_LEVEL_ERROR"}, {"module", "Net"}, {"content", "a b+c&d=é"}});
  const std::int64_t after = LogClient::CurrentTimestampMS();
  // Until the client has the server's acceptance: an upload still in flight at Release goes back
  // to the cache.
  ASSERT_TRUE(WaitFor([&] { return client->AcceptedCount() == 1; }));
  ASSERT_EQ(server.Records().size(), 1u);
  EXPECT_TRUE(client->QueuedRecords().empty());

  ordered_json record = ordered_json::parse(server.Records()[0]);
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"msgid", "appid", "qvid", "deviceid", "tsms", "tag",
                                            "payload"}));
  EXPECT_TRUE(
      std::regex_match(record["msgid"].get<std::string>(),
                       std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(record["appid"], "app7");
  EXPECT_EQ(record["qvid"], "pixel");
  EXPECT_EQ(record["deviceid"], "dev-1");
  EXPECT_GE(record["tsms"].get<std::int64_t>(), before);
  EXPECT_LE(record["tsms"].get<std::int64_t>(), after);
  EXPECT_EQ(record["tag"], "trace");
  EXPECT_EQ(record["payload"].dump(),
            R"({"level":"PLOG_LEVEL_ERROR","module":"Net","content":"a b+c&d=é"})");
  EXPECT_EQ(server.ContentTypes()[0], "application/x-www-form-urlencoded");
  client->Release();
  EXPECT_FALSE(fs::exists(CacheFile()));  // nothing left to keep
}

// Only a 200 answer whose "code" is 200 counts as sent; anything else is sent again later.
TEST_F(LogClientTest, SuccessRule) {
  struct Case {
    int status;
    std::string body;
    bool accepted;
  };
  for (const Case& c :
       {Case{200, R"({"code":200,"message":"ok"})", true}, Case{200, R"({"code":500})", false},
        Case{500, R"({"code":200})", false}, Case{200, "", false}, Case{200, "not json", false},
        Case{200, R"({"code":"200"})", false},
        Case{200, R"({"code":200,"message":")" + std::string(3000, 'm') + "\"}", true}}) {
    SCOPED_TRACE(c.body.substr(0, 40));
    LogServer server;
    server.Answer(c.status, c.body);
    auto client = MakeClient();
    client->SetUp(server.Url(), "app", nullptr);
    client->SendLog("trace", kPayload);
    if (c.accepted) {
      ASSERT_TRUE(
          WaitFor([&] { return !server.Records().empty() && client->QueuedRecords().empty(); }));
      EXPECT_EQ(server.Records().size(), 1u);
    } else {
      // Posted again and again, always the same record, which stays queued.
      ASSERT_TRUE(WaitFor([&] { return server.Records().size() >= 3; }));
      std::vector<std::string> records = server.Records();
      for (const std::string& r : records) EXPECT_EQ(r, records[0]);
      // A server that starts accepting takes the record (an attempt answered before the switch
      // may still be failing, so wait for one answered after it).
      server.Answer(200, R"({"code":200,"message":"ok"})");
      const std::size_t switched = server.Records().size();
      ASSERT_TRUE(WaitFor(
          [&] { return server.Records().size() > switched && client->QueuedRecords().empty(); }));
    }
    client->Release();
    // A reply still in flight at Release is put back and cached; each case starts afresh.
    fs::remove(CacheFile());
  }
}

// The client's own failure lines, logged through the log manager while the net output is on,
// are not uploaded by the client itself: a failing server only ever sees the records it failed.
TEST_F(LogClientTest, OwnFailureLinesAreNotUploaded) {
  LogServer server;
  server.Answer(200, "not json");  // each attempt logs an exception line on module -1
  LogManager::outputFactories.Fill(
      {[](bool, const LogClientOptions&) -> std::unique_ptr<ILogClient> {
         return std::make_unique<LogClient>(1, 5000, 10, 15000, 1000, 1000);
       },
       {}});
  ASSERT_TRUE(
      LogManager::Instance()->ManualInit("Poker", server.Url(), "app", nullptr, nullptr, false));
  auto* client = static_cast<LogClient*>(LogManager::Instance()->LogClient());
  ASSERT_NE(client, nullptr);
  FLog::LogError(5, "the one line");
  ASSERT_TRUE(WaitFor([&] { return server.Records().size() >= 4; }));
  // Lines of other threads still go to the client.
  std::thread([] { FLog::LogError(6, "from a worker"); }).join();
  ASSERT_TRUE(WaitFor([&] {
    std::vector<std::string> records = server.Records();
    return std::any_of(records.begin(), records.end(), [](const std::string& r) {
      return ContentOf(r).find("from a worker") != std::string::npos;
    });
  }));
  const std::vector<std::string> records = server.Records();
  for (const std::string& r : records) {
    std::string content = ContentOf(r);
    EXPECT_TRUE(content.find("[Type5] the one line") != std::string::npos ||
                content.find("[Type6] from a worker") != std::string::npos)
        << content;
  }
  EXPECT_EQ(std::set<std::string>(records.begin(), records.end()).size(), 2u);  // two records
  LogManager::ResetForTesting();  // releases the client before the server goes
}

// While the internet cannot be reached nothing is sent and the queue keeps the newest records.
TEST_F(LogClientTest, QueueKeepsTheNewestRecordsWhileUnreachable) {
  LogServer server;
  engine::Application::set_internetReachability(NetworkReachability::NotReachable);
  auto client = MakeClient(/*queueLimit=*/3);
  client->SetUp(server.Url(), "app", nullptr);
  for (int i = 1; i <= 5; ++i) client->SendLog("trace", Payload("r" + std::to_string(i)));
  StepFrames(3);
  std::vector<std::string> contents;
  for (const std::string& r : client->QueuedRecords()) contents.push_back(ContentOf(r));
  EXPECT_EQ(contents, (std::vector<std::string>{"r3", "r4", "r5"}));
  EXPECT_TRUE(server.Records().empty());

  // The watcher copies the state every frame: reachable again, the records go out in order.
  engine::Application::set_internetReachability(
      NetworkReachability::ReachableViaCarrierDataNetwork);
  ASSERT_TRUE(WaitFor([&] { return server.Records().size() == 3; }));
  EXPECT_EQ(ContentOf(server.Records()[0]), "r3");
  EXPECT_EQ(ContentOf(server.Records()[2]), "r5");
  client->Release();
}

// Records still queued at Release survive in the cache file, newest first, and a later client
// queues them again in file order; after Release nothing more is queued.
TEST_F(LogClientTest, CacheFileCarriesUnsentRecordsToTheNextRun) {
  engine::Application::set_internetReachability(NetworkReachability::NotReachable);
  {
    auto client = MakeClient();
    ASSERT_NE(engine::GameObject::Find("LogClient"), nullptr);
    client->SetUp("http://127.0.0.1:1/log", "app", nullptr);
    for (const char* c : {"a", "b", "c"}) client->SendLog("trace", Payload(c));
    client->Release();
    EXPECT_EQ(engine::GameObject::Find("LogClient"), nullptr);
    client->SendLog("trace", Payload("late"));
    EXPECT_EQ(client->QueuedRecords().size(), 3u);
  }
  std::vector<std::string> lines = Lines(CacheFile());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(ContentOf(lines[0]), "c");
  EXPECT_EQ(ContentOf(lines[2]), "a");

  // The next run: blank lines are skipped, at most the cache limit of lines is read.
  { std::ofstream(CacheFile(), std::ios::app) << "\n   \n"; }
  auto next = MakeClient(1000, /*cacheLimit=*/2);
  ASSERT_TRUE(WaitFor([&] { return next->QueuedRecords().size() == 2; }));
  EXPECT_EQ(next->QueuedRecords(), (std::vector<std::string>{lines[0], lines[1]}));
  next->Release();

  // A cache limit of 0: the cache thread neither reads nor writes the file.
  auto off = MakeClient(1000, /*cacheLimit=*/0);
  StepFrames(3);
  EXPECT_TRUE(off->QueuedRecords().empty());
  off->Release();
}

// Records the texts the log manager hands its file output.
class RecordingSink : public ILogFileSink {
 public:
  explicit RecordingSink(std::shared_ptr<std::vector<std::string>> texts)
      : m_Texts(std::move(texts)) {}
  bool Init(const std::string&, int) override { return true; }
  void Log(std::string_view text) override { m_Texts->emplace_back(text); }
  void Dispose() override {}

 private:
  std::shared_ptr<std::vector<std::string>> m_Texts;
};

// A missing address or id: an error line through the log manager, and no address is kept.
TEST_F(LogClientTest, SetUpRefusesMissingAddressOrId) {
  auto texts = std::make_shared<std::vector<std::string>>();
  LogManager::outputFactories.Fill({{}, [texts]() -> std::unique_ptr<ILogFileSink> {
                                      return std::make_unique<RecordingSink>(texts);
                                    }});
  ASSERT_TRUE(LogManager::Instance()->ManualInit("Poker", "", "", nullptr, nullptr, false));
  LogManager::Instance()->OnSetting({}, LogManager::kAllLevels, LogOutput_Mode_File, false);
  struct Case {
    std::string url, appid, error;
  };
  for (const Case& c : {Case{"", "app", "serverUrl must be valid"},
                        Case{"http://127.0.0.1:1/log", "", "appid must be valid"}}) {
    texts->clear();
    LogClient threaded(1, 1000, 10, 1000, 0, 10);
    threaded.SetUp(c.url, c.appid, nullptr);
    EXPECT_EQ(threaded.ServerUrl(), "");
    threaded.Release();
    LogClient_NoThread plain;
    plain.SetUp(c.url, c.appid, nullptr);
    plain.SendLog("trace", kPayload);  // no address: nothing is started
    EXPECT_EQ(engine::GameObject::Find("LogClient_NoThread"), nullptr);
    ASSERT_EQ(texts->size(), 2u) << c.error;
    for (const std::string& t : *texts) {
      ordered_json line = ordered_json::parse(t);
      EXPECT_EQ(line["level"], "PLOG_LEVEL_ERROR");
      EXPECT_EQ(line["module"], "LogMode_Type_Engine");
      EXPECT_NE(line["content"].get<std::string>().find("[Type-1] " + c.error), std::string::npos);
    }
  }
}

TEST_F(LogClientTest, NoThreadClientPostsEachRecordFromTheMainThread) {
  LogServer server;
  LogClient_NoThread client;
  client.SetUp(server.Url() + "/", "app7", nullptr);
  client.SetQvid("pixel");
  client.SendLog("", kPayload);  // no tag: nothing
  client.SendLog("trace", {});   // no payload: nothing
  EXPECT_EQ(engine::GameObject::Find("LogClient_NoThread"), nullptr);
  client.SendLog("trace", Payload("main"));
  ASSERT_NE(engine::GameObject::Find("LogClient_NoThread"), nullptr);
  // A line of another thread is handed to the main thread and posted there.
  std::thread([&] { client.SendLog("trace", Payload("worker")); }).join();
  ASSERT_TRUE(WaitFor([&] { return server.Records().size() == 2; }));
  std::vector<std::string> contents;
  for (const std::string& r : server.Records()) contents.push_back(ContentOf(r));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"main", "worker"}));
  EXPECT_EQ(ordered_json::parse(server.Records()[0])["qvid"], "pixel");
  client.Release();
  EXPECT_EQ(engine::GameObject::Find("LogClient_NoThread"), nullptr);
}

}  // namespace
}  // namespace foundation
