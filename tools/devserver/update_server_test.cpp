#include "tools/devserver/update_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;

constexpr const char* kZip = "/res/1000/10000001/DataPC.7z";

std::string Payload() {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

class UpdateServerTest : public ::testing::Test {
 protected:
  UpdateServerTest() {
    fs::create_directories(m_dir / "1000/10000001");
    std::ofstream(m_dir / "1000/10000001/DataPC.7z", std::ios::binary) << Payload();
    std::ofstream(m_dir / "secret.txt") << "outside the package folders";
    fs::create_directories(m_dir / "www");
  }

  UpdateConfig Config(std::vector<Fault> faults = {}) const {
    UpdateConfig c;
    c.root = m_dir.str();
    c.steps = {{10000000, 10000001}, {10000001, 10000002}};
    c.cdnSteps = {{10000001, 3}};
    c.gamePort = 9123;
    c.faults = std::move(faults);
    return c;
  }

  // A client that trusts the test certificate, as the game client is set up to.
  static httplib::Client Trusting(const UpdateServer& s) {
    httplib::Client c(s.BaseUrl());
    c.set_ca_cert_path(testing_support::kTestCertFile);
    c.enable_server_certificate_verification(true);
    return c;
  }

  testing_support::TempDir m_dir{"update_server"};
};

TEST_F(UpdateServerTest, ServesTheStartUpContractOverHttps) {
  UpdateServer server(Config(), testing_support::kTestCertFile, testing_support::kTestKeyFile);
  ASSERT_TRUE(server.valid());
  ASSERT_TRUE(server.Start());
  httplib::Client client = Trusting(server);

  auto addr = client.Post("/api/get-server-addr", R"({"game_id":100034})", "application/json");
  ASSERT_TRUE(addr) << httplib::to_string(addr.error());
  const auto a = nlohmann::json::parse(addr->body);
  EXPECT_EQ(a["code"], 0);
  EXPECT_EQ(a["data"]["server_addr"], "127.0.0.1");
  EXPECT_EQ(a["data"]["server_port"], "9123");
  EXPECT_EQ(a["data"]["http_port"], std::to_string(server.port()));

  auto conf = client.Get("/client/config?keys=cfg_alpha_update");
  ASSERT_TRUE(conf);
  const std::string xml = nlohmann::json::parse(conf->body)["data"]["cfg_alpha_update"];
  EXPECT_EQ(xml, server.UpdateControlXml());
  for (const std::string& part : std::vector<std::string>{
           "client_version=\"1000\" is_force=\"0\"",
           "data_addr=\"" + server.BaseUrl() + "/res/1000\"",
           "<res_info from_version=\"10000000\" to_version=\"10000001\"/>",
           "<cdn_version>\n      <res_info from_version=\"10000001\" to_version=\"3\"/>"}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  }

  // The archive whole, its size without a body, and its tail from an offset (a resumed
  // download).
  auto whole = client.Get(kZip);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, Payload());
  auto head = client.Head(kZip);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), "5000");
  EXPECT_TRUE(head->body.empty());
  auto tail = client.Get(kZip, {{"Range", "bytes=4000-"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, Payload().substr(4000));
  EXPECT_EQ(server.Count(kZip), 3);

  // Nothing outside the served folder, and no escape from it.
  for (const char* path : {"/res/../secret.txt", "/res/%2e%2e/secret.txt", "/res/1000//x",
                           "/res/1000/10000001/missing.7z"}) {
    auto r = client.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }

  // A client with only the system's trust store refuses the test certificate.
  httplib::Client plain(server.BaseUrl());
  plain.enable_server_certificate_verification(true);
  EXPECT_FALSE(plain.Get(kZip));
}

TEST_F(UpdateServerTest, InjectsFaultsPerPathAndCount) {
  struct Case {
    const char* fault;
    int status;  // 0: the transfer fails
    std::size_t size;
    bool samePayload;
  } cases[] = {
      {"refuse", 503, 7, false},       {"refuse:404", 404, 7, false},
      {"truncate:1000", 0, 0, false},  {"wrongcrc", 200, 5000, false},
      {"wrongsize", 200, 5001, false}, {"delay:50", 200, 5000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Fault f;
    ASSERT_TRUE(ParseFault(std::string(kZip) + "=" + c.fault + "@1", &f));
    UpdateServer server(Config({f}));
    ASSERT_TRUE(server.Start());
    httplib::Client client(server.BaseUrl());
    auto first = client.Get(kZip);
    if (c.status == 0) {
      EXPECT_FALSE(first);
    } else {
      ASSERT_TRUE(first);
      EXPECT_EQ(first->status, c.status);
      EXPECT_EQ(first->body.size(), c.size);
      EXPECT_EQ(first->body == Payload(), c.samePayload);
    }
    // Once only: the next request of the path gets the file.
    auto second = client.Get(kZip);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, Payload());
    EXPECT_EQ(server.Count(kZip), 2);
  }
}

TEST_F(UpdateServerTest, ATruncatedDownloadResumesToTheWholeFile) {
  Fault f;
  ASSERT_TRUE(ParseFault(std::string(kZip) + "=truncate:1234", &f));
  f.times = 1;
  UpdateServer server(Config({f}));
  ASSERT_TRUE(server.Start());
  httplib::Client client(server.BaseUrl());
  std::string got;
  auto first = client.Get(kZip, [&](const char* data, std::size_t n) {
    got.append(data, n);
    return true;
  });
  EXPECT_FALSE(first);
  EXPECT_EQ(got, Payload().substr(0, 1234));
  auto rest = client.Get(kZip, {{"Range", "bytes=" + std::to_string(got.size()) + "-"}});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->status, 206);
  EXPECT_EQ(got + rest->body, Payload());
}

TEST_F(UpdateServerTest, AddressAnswerCodesAndADocumentFromAFile) {
  UpdateConfig c = Config();
  c.addrCode = -9999;
  c.addrMessage = R"({"title":"Maintenance","content":"Back soon"})";
  c.updateControlFile = (m_dir / "uc.xml").string();
  std::ofstream(c.updateControlFile) << "<update_control version=\"7\"/>";
  UpdateServer server(c);
  ASSERT_TRUE(server.Start());
  httplib::Client client(server.BaseUrl());
  auto addr = client.Post("/api/get-server-addr", R"({"game_id":100034})", "application/json");
  ASSERT_TRUE(addr);
  const auto a = nlohmann::json::parse(addr->body);
  EXPECT_EQ(a["code"], -9999);
  EXPECT_EQ(a["msg"], c.addrMessage);
  EXPECT_FALSE(a.contains("data"));
  auto conf = client.Get("/client/config?keys=cfg_alpha_update");
  ASSERT_TRUE(conf);
  EXPECT_EQ(nlohmann::json::parse(conf->body)["data"]["cfg_alpha_update"],
            "<update_control version=\"7\"/>");
}

TEST(UpdateServerFaults, ParseFault) {
  struct Case {
    const char* text;
    bool ok;
    Fault::Kind kind;
    long value;
    int times;
  } cases[] = {
      {"/a=refuse", true, Fault::Kind::kRefuse, 503, -1},
      {"/a=refuse:500@2", true, Fault::Kind::kRefuse, 500, 2},
      {"/a=delay:250", true, Fault::Kind::kDelay, 250, -1},
      {"/res/x.7z=truncate:4096@1", true, Fault::Kind::kTruncate, 4096, 1},
      {"/a=wrongcrc", true, Fault::Kind::kWrongCrc, 0, -1},
      {"/a=wrongsize@3", true, Fault::Kind::kWrongSize, 0, 3},
      {"/a=refuse:200", false, {}, 0, 0},
      {"/a=wrongcrc:1", false, {}, 0, 0},
      {"/a=truncate:-1", false, {}, 0, 0},
      {"/a=delay:x", false, {}, 0, 0},
      {"/a=drop", false, {}, 0, 0},
      {"/a=refuse@0", false, {}, 0, 0},
      {"a=refuse", false, {}, 0, 0},
      {"/a", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fault f;
    ASSERT_EQ(ParseFault(c.text, &f), c.ok);
    if (c.ok) {
      EXPECT_EQ(f.kind, c.kind);
      EXPECT_EQ(f.value, c.value);
      EXPECT_EQ(f.times, c.times);
    }
  }
}

}  // namespace
}  // namespace devserver
