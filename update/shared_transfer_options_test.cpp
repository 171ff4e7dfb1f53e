// Every libcurl transport of the host takes the same transfer options: the engine's web requests,
// the HTTP engine's workers, the threaded log upload client and the two downloaders all trust the
// profile's CA file, follow redirects over http, and never read a local file a server points
// them to.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/web_request.h"
#include "engine/web_transport.h"
#include "foundation/log_client.h"
#include "foundation/log_manager.h"
#include "net/http_manager.h"
#include "net/http_router.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"
#include "ui/http_down_load.h"
#include "update/http_download_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackServer;

// What every route answers, and what the local file holds: a transport that reads the file
// would look as if it had succeeded.
const std::string kBody = R"({"code":200,"message":"hello poker"})";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The routes of one server: "/text" answers kBody (GET, HEAD and POST), "/to-text" redirects
// there and "/to-file" redirects to `fileUrl`.
void AddRoutes(httplib::Server& server, const std::string& fileUrl) {
  auto text = [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kBody, "application/json");
  };
  auto toText = [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); };
  auto toFile = [fileUrl](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(fileUrl);
  };
  for (const char* path : {"/text", "/to-text", "/to-file"}) {
    const std::string p = path;
    const httplib::Server::Handler handler = p == "/text"      ? httplib::Server::Handler(text)
                                             : p == "/to-text" ? httplib::Server::Handler(toText)
                                                               : httplib::Server::Handler(toFile);
    server.Get(p, handler);
    server.Post(p, handler);
  }
}

class SharedTransferOptionsTest : public testing_support::EngineTest {
 protected:
  SharedTransferOptionsTest() {
    std::ofstream(m_secret, std::ios::binary) << kBody;
    AddRoutes(m_http.routes(), FileUrl());
    AddRoutes(m_https.routes(), FileUrl());
    m_http.Start();
    m_https.Start();
    m_saved = engine::Application::facts();
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~SharedTransferOptionsTest() override { engine::Application::Configure(m_saved); }

  // With a host name, so that the HTTP engine's way of joining its server address and a path
  // keeps the whole file path.
  std::string FileUrl() const { return "file://localhost" + m_secret.string(); }

  void UseProfile(const nlohmann::json& settings) {
    engine::ApplicationFacts facts = m_saved;
    facts.persistentDataPath = m_dir.path().string();
    facts.settings = settings;
    engine::Application::Configure(facts);
  }

  // Each transport fetches `url` and answers whether it got kBody.
  bool ByWebRequest(const std::string& url) {
    auto request = engine::WebRequest::Get(url);
    request->SendWebRequest();
    EXPECT_TRUE(StepUntil([&] { return request->isDone(); }));
    return request->result() == engine::WebRequest::Result::Success && request->text() == kBody;
  }

  bool ByHttpManager(const std::string& url) {
    net::HttpManager manager(1, 0);
    manager.Start();  // reads the profile's CA file
    const std::size_t slash = url.rfind('/');
    manager.MainRouter()->SetServerUrl(url.substr(0, slash));
    bool done = false;
    bool got = false;
    manager.MainRouter()->Get(
        url.substr(slash), nullptr,
        [&](net::HttpRequest&, net::HttpResponse& response) {
          done = true;
          // A local file's bytes would come with no status (ERR_HTTP, code 0): the bytes tell.
          got = response.Data == kBody;
        },
        false, 5000, nullptr);
    EXPECT_TRUE(StepUntil([&] {
      manager.Update();
      return done;
    }));
    manager.Release();
    return got;
  }

  // An upload counts as got when the server's answer (kBody, code 200) was accepted; a refused
  // transfer logs the client's failure line (an error line of the engine's log while no log
  // manager runs).
  bool ByLogClient(const std::string& url) {
    log().Clear();
    foundation::LogClient client(1, 5000, 10, 15000, 0, 100);
    client.SetUp(url, "app", nullptr);
    client.SendLog("trace", {{"level", "PLOG_LEVEL_LOG"}, {"content", "x"}});
    EXPECT_TRUE(StepUntil([&] {
      return client.AcceptedCount() > 0 || !log().Messages(engine::LogType::Error).empty();
    }));
    const bool got = client.AcceptedCount() > 0;
    client.Release();
    return got;
  }

  // The transfer beneath both downloaders, on its own.
  bool ByBlockingTransfer(const std::string& url) {
    engine::BlockingWebRequest request(url);
    request.set_caFile(engine::WebRequest::TrustedCaFile());
    std::string body;
    request.set_sink([&body](std::string_view bytes) {
      body += bytes;
      return true;
    });
    return request.Perform() == engine::BlockingWebRequest::Result::Success && body == kBody;
  }

  bool ByUiDownloader(const std::string& url) {
    const fs::path save = m_dir.path() / "ui.bin";
    fs::remove(save);
    ui::HttpDownLoad download;
    download.DownLoad(url, save.string());  // reads the profile's CA file
    EXPECT_TRUE(StepUntil([&] { return download.isDone(); }));
    return !download.error() && ReadFile(save) == kBody;
  }

  bool ByUpdateDownloader(const std::string& url) {
    const fs::path save = m_dir.path() / "update.bin";
    fs::remove(save);
    update::HttpDownloadFile download;
    download.set_caFile(engine::WebRequest::TrustedCaFile());  // as its owner does
    bool isReload = true;
    const bool ok = download.Download(url, save.string(), static_cast<std::uint32_t>(kBody.size()),
                                      isReload, false, false);
    return ok && ReadFile(save) == kBody;
  }

  testing_support::TempDir m_dir{"shared_transfer_options"};
  const fs::path m_secret = m_dir.path() / "secret.json";
  LoopbackServer m_http;
  LoopbackServer m_https{LoopbackServer::kTls};
  engine::ApplicationFacts m_saved;
};

TEST_F(SharedTransferOptionsTest, EveryTransportTrustsTheCaFileAndNeverFollowsToAFile) {
  using Fetch = std::function<bool(const std::string&)>;
  struct Transport {
    const char* name;
    Fetch fetch;
    // The engine's web requests read a file: address their caller names (packaged and cached
    // files); no other transport does.
    bool readsNamedFiles;
  };
  const Transport transports[] = {
      {"engine web request", [this](const std::string& url) { return ByWebRequest(url); }, true},
      {"HTTP engine", [this](const std::string& url) { return ByHttpManager(url); }, false},
      {"log upload client", [this](const std::string& url) { return ByLogClient(url); }, false},
      {"blocking transfer", [this](const std::string& url) { return ByBlockingTransfer(url); },
       false},
      {"ui downloader", [this](const std::string& url) { return ByUiDownloader(url); }, false},
      {"update downloader", [this](const std::string& url) { return ByUpdateDownloader(url); },
       false},
  };
  const nlohmann::json trusted = {{"Network", {{"CaFile", testing_support::kTestCertFile}}}};
  const nlohmann::json systemStore = nlohmann::json::object();
  struct Case {
    const char* what;
    nlohmann::json settings;
    std::string url;
    bool got;  // for a transport that reads no named file
  };
  const Case cases[] = {
      {"https, the profile's CA file", trusted, m_https.Url("/text"), true},
      {"https, the system's trust store", systemStore, m_https.Url("/text"), false},
      {"https, a CA file that is not there",
       {{"Network", {{"CaFile", "/nonexistent/ca.pem"}}}},
       m_https.Url("/text"),
       false},
      {"a redirect over http", systemStore, m_http.Url("/to-text"), true},
      {"a redirect over https", trusted, m_https.Url("/to-text"), true},
      {"a redirect to a local file", systemStore, m_http.Url("/to-file"), false},
      {"a redirect to a local file over https", trusted, m_https.Url("/to-file"), false},
      {"a file: address", systemStore, FileUrl(), false},
  };
  for (const Transport& t : transports) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t.name) + ": " + c.what);
      UseProfile(c.settings);
      const bool named = c.url.starts_with("file:");
      EXPECT_EQ(t.fetch(c.url), c.got || (named && t.readsNamedFiles));
    }
  }
}

}  // namespace
