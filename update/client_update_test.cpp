#include "update/client_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/resources_setting.h"
#include "engine/object.h"
#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/file_server.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "update/http_download_file.h"

namespace update {
namespace {

std::string Content(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// "/pkg" holds the content (HEAD answers its length, GET honours a range); "/drop" is the same
// content, but its first GET breaks off after 3000 bytes; "/missing" answers 404, "/broken" 503,
// "/failing" 500.
class PackageServer : public testing_support::FileServer {
 public:
  explicit PackageServer(const std::string& content) {
    Put("/pkg", content);
    Put("/drop", content);
    DropNextAfter("/drop", 3000);
    Fail("/broken", 503);
    Fail("/failing", 500);
  }
};

class HttpDownloadFileTest : public ::testing::Test {
 protected:
  testing_support::LogCapture m_log;
  const std::string m_content = Content(10000);
  PackageServer m_server{m_content};
  testing_support::TempDir m_dir{"http_download_file"};
  const std::filesystem::path m_file = m_dir / "sub" / "DataAndroid.7z";
};

TEST_F(HttpDownloadFileTest, AnswersAndRetries) {
  const std::uint32_t size = static_cast<std::uint32_t>(m_content.size());
  struct Case {
    const char* name;
    std::string url;
    std::uint32_t size;
    std::string before;  // the local file before; none when empty
    bool resume;
    bool ok;
    bool reload;
    std::string range;  // of the GET; "-" when no GET is sent
  };
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/pkg";
  const Case cases[] = {
      {"fresh", m_server.Url("/pkg"), size, "", true, true, true, ""},
      {"resumed", m_server.Url("/pkg"), size, m_content.substr(0, 3000), true, true, true,
       "bytes=3000-"},
      {"complete already: nothing fetched, no retry", m_server.Url("/pkg"), size, m_content, true,
       false, false, "-"},
      {"not resuming starts again", m_server.Url("/pkg"), size, "garbage", false, true, true, ""},
      {"another size: retry", m_server.Url("/pkg"), size + 1, "", true, false, true, "-"},
      {"not found: no retry", m_server.Url("/missing"), size, "", true, false, false, "-"},
      {"server error 500: no retry", m_server.Url("/failing"), size, "", true, false, false, "-"},
      {"unavailable: retry", m_server.Url("/broken"), size, "", true, false, true, "-"},
      {"refused: retry", closed, size, "", true, false, true, "-"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(m_file.parent_path());
    if (!c.before.empty()) {
      std::filesystem::create_directories(m_file.parent_path());
      WriteFile(m_file, c.before);
    }
    const std::string path = c.url.substr(c.url.rfind('/'));
    const int getsBefore = m_server.Count("GET", path);
    HttpDownloadFile download;
    bool isReload = false;
    EXPECT_EQ(download.Download(c.url, m_file.string(), c.size, isReload, false, c.resume), c.ok)
        << c.name;
    EXPECT_EQ(isReload, c.reload) << c.name;
    EXPECT_EQ(download.CurDownloadSize(), 0) << c.name;
    if (c.range == "-") {
      EXPECT_EQ(m_server.Count("GET", path), getsBefore) << c.name;
    } else {
      ASSERT_EQ(m_server.Count("GET", path), getsBefore + 1) << c.name;
      EXPECT_EQ(m_server.Ranges(path).back(), c.range) << c.name;
    }
    if (c.ok) EXPECT_EQ(ReadFile(m_file), m_content) << c.name;
  }
}

TEST_F(HttpDownloadFileTest, ADroppedTransferIsContinuedByTheNextAttempt) {
  const auto size = static_cast<std::uint32_t>(m_content.size());
  HttpDownloadFile download;
  bool isReload = false;
  EXPECT_FALSE(
      download.Download(m_server.Url("/drop"), m_file.string(), size, isReload, false, true));
  EXPECT_TRUE(isReload);
  EXPECT_EQ(ReadFile(m_file), m_content.substr(0, 3000));
  EXPECT_TRUE(
      download.Download(m_server.Url("/drop"), m_file.string(), size, isReload, false, true));
  EXPECT_EQ(m_server.Ranges("/drop"), (std::vector<std::string>{"", "bytes=3000-"}));
  EXPECT_EQ(ReadFile(m_file), m_content);
}

TEST_F(HttpDownloadFileTest, TheReadLimitWaitsForTicksButNotForEver) {
  // Nothing ticks: every 26 pieces wait their bounded time, and the download still ends.
  const std::string small = Content(512 * 27);
  PackageServer server(small);
  HttpDownloadFile download;
  bool isReload = false;
  EXPECT_TRUE(download.Download(server.Url("/pkg"), m_file.string(),
                                static_cast<std::uint32_t>(small.size()), isReload, true, false));
  EXPECT_EQ(ReadFile(m_file), small);
}

class ClientUpdateTest : public testing_support::EngineTest {
 protected:
  ClientUpdateTest() { app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android); }
  ~ClientUpdateTest() override { app::ResourcesSetting::Reset(); }

  DataInfo Entry(std::string_view path, std::size_t size) const {
    return {m_server.Url(path), 0, static_cast<std::uint32_t>(size), false};
  }

  const std::string m_content = Content(10000);
  PackageServer m_server{m_content};
  testing_support::TempDir m_dir{"client_update"};
  const std::filesystem::path m_file = m_dir / "down" / "DataAndroid.7z";
};

TEST_F(ClientUpdateTest, QueueFinishesEntriesThatSucceedOrCannotSucceed) {
  ClientUpdate* updater = ClientUpdate::instance();
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(updater->gameObject()->name(), "ClinetUpdate");
  EXPECT_EQ(ClientUpdate::instance(), updater);
  updater->Init((m_dir / "down").string());
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "down"));

  EXPECT_FALSE(updater->AddDownloadFile(nullptr));
  EXPECT_TRUE(updater->isDone());  // nothing started yet
  EXPECT_EQ(updater->downloadProgress(), 1.0f);
  const DataInfo missing = Entry("/missing", m_content.size());
  const DataInfo pkg = Entry("/pkg", m_content.size());
  ASSERT_TRUE(updater->AddDownloadFile(&missing));
  ASSERT_TRUE(updater->AddDownloadFile(&pkg));
  EXPECT_FALSE(updater->Pause(false));
  ASSERT_TRUE(StepUntil([&] { return !updater->IsDownloading(); }, 20));
  EXPECT_EQ(updater->QueuedCount(), 0u);
  EXPECT_FALSE(updater->isDone());
  EXPECT_EQ(m_server.Count("HEAD", "/missing"), 1);  // not tried again
  EXPECT_EQ(ReadFile(m_file), m_content);

  // A new batch gets a new worker; an entry already complete is finished without a transfer.
  ASSERT_TRUE(updater->AddDownloadFile(&pkg));
  updater->Pause(false);
  ASSERT_TRUE(StepUntil([&] { return !updater->IsDownloading(); }, 20));
  EXPECT_EQ(m_server.Count("GET", "/pkg"), 1);
  EXPECT_EQ(updater->QueuedCount(), 0u);
}

TEST_F(ClientUpdateTest, ADroppedDownloadIsRetriedAndResumed) {
  ClientUpdate* updater = ClientUpdate::instance();
  updater->Init((m_dir / "down").string());
  const DataInfo drop = Entry("/drop", m_content.size());
  ASSERT_TRUE(updater->AddDownloadFile(&drop));
  updater->Pause(false);
  ASSERT_TRUE(StepUntil([&] { return !updater->IsDownloading(); }, 20));
  EXPECT_EQ(m_server.Ranges("/drop"), (std::vector<std::string>{"", "bytes=3000-"}));
  EXPECT_EQ(ReadFile(m_file), m_content);
}

TEST_F(ClientUpdateTest, APassingFailureCyclesUntilTheComponentGoes) {
  ClientUpdate* updater = ClientUpdate::instance();
  updater->Init((m_dir / "down").string());
  const DataInfo broken = Entry("/broken", m_content.size());
  ASSERT_TRUE(updater->AddDownloadFile(&broken));
  updater->Pause(false);
  ASSERT_TRUE(StepUntil([&] { return m_server.Count("HEAD", "/broken") >= 2; }, 20));
  EXPECT_TRUE(updater->IsDownloading());
  EXPECT_EQ(updater->QueuedCount(), 1u);
  EXPECT_TRUE(updater->isDone());
  EXPECT_EQ(updater->downloadProgress(), 0.0f);
  // Destroying the component stops the worker; the next use makes a new instance.
  engine::Object::DestroyImmediate(updater->gameObject());
  EXPECT_NE(ClientUpdate::instance(), nullptr);
}

}  // namespace
}  // namespace update
