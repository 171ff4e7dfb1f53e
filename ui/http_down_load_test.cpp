#include "ui/http_down_load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "testing/closed_port.h"
#include "testing/file_server.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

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

bool WaitDone(const HttpDownLoad& d) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!d.isDone()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// "/pkg" holds `content` (HEAD answers its length, GET honours a range); "/norange" the same,
// but every GET answers the whole content, whatever range was asked for; "/gated" the same, whose
// GETs send their first 3000 bytes, then wait for OpenGate() before the rest; "/missing" answers
// 404, "/broken" 503.
class FileServer : public testing_support::FileServer {
 public:
  explicit FileServer(const std::string& content) {
    for (const char* path : {"/pkg", "/norange", "/gated"}) Put(path, content);
    IgnoreRange("/norange");
    GateAfter("/gated", 3000);
    Fail("/broken", 503);
  }
};

// Keeps what it is fed, as the bytes of the file from its start.
class RecordingDigest : public HttpDownLoad::Digest {
 public:
  void Restart() override {
    bytes.clear();
    ++restarts;
  }
  void Fold(std::span<const std::uint8_t> run) override { bytes.append(run.begin(), run.end()); }
  std::string bytes;
  int restarts = 0;
};

class HttpDownLoadTest : public ::testing::Test {
 protected:
  HttpDownLoadTest() {
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~HttpDownLoadTest() override {
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  testing_support::LogCapture m_log;
  testing_support::TempDir m_dir{"http_down_load"};
  const std::string m_content = Content(10000);
  FileServer m_server{m_content};
};

TEST_F(HttpDownLoadTest, ResumesFromTheBytesAlreadyStored) {
  struct Case {
    const char* name;
    const char* path;
    std::string before;  // the file before the run; "-" for no file
    int gets;
    const char* range;
  };
  const Case cases[] = {
      {"no file, in a folder not made yet", "/pkg", "-", 1, "bytes=0-"},
      {"the first 3000 bytes", "/pkg", m_content.substr(0, 3000), 1, "bytes=3000-"},
      {"complete", "/pkg", m_content, 0, ""},
      // Longer than the content: no prefix of it, so the download starts over.
      {"longer than the content", "/pkg", m_content + "tail", 1, "bytes=0-"},
      // The whole content instead of the rest: written from the start, not after the old bytes.
      {"a server that ignores the range", "/norange", m_content.substr(0, 3000), 1, "bytes=3000-"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path save = m_dir / ("run" + std::to_string(run++)) / "sub" / "pkg.7z";
    if (c.before != "-") {
      std::filesystem::create_directories(save.parent_path());
      WriteFile(save, c.before);
    }
    const int getsBefore = m_server.Count("GET");
    auto digest = std::make_shared<RecordingDigest>();
    HttpDownLoad d;
    d.set_digest(digest);
    d.DownLoad(m_server.Url(c.path), save.string());
    ASSERT_TRUE(WaitDone(d));
    EXPECT_FALSE(d.error());
    EXPECT_EQ(d.downloadProgress(), 1.0f);
    EXPECT_EQ(ReadFile(save), m_content);
    // The digest saw the file's bytes, the part already stored included, and nothing else.
    EXPECT_EQ(digest->bytes, m_content);
    EXPECT_GE(digest->restarts, 1);
    EXPECT_EQ(m_server.Count("GET") - getsBefore, c.gets);
    if (c.gets > 0) EXPECT_EQ(m_server.Ranges().back(), c.range);
  }
}

TEST_F(HttpDownLoadTest, NoLengthEndsInErrorAndTellsAMissingFileFromAPassingFailure) {
  struct Case {
    const char* name;
    std::string url;
    bool reLoad;
  };
  const Case cases[] = {
      {"HEAD 404", m_server.Url("/missing"), false},
      {"HEAD 503", m_server.Url("/broken"), true},
      {"refused", "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/pkg",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path save = m_dir / "none.bin";
    HttpDownLoad d;
    d.DownLoad(c.url, save.string());
    ASSERT_TRUE(WaitDone(d));
    EXPECT_TRUE(d.error());
    EXPECT_EQ(d.reLoad(), c.reLoad);
    EXPECT_FALSE(std::filesystem::exists(save));
  }
  EXPECT_EQ(m_server.Count("GET"), 0);
}

TEST_F(HttpDownLoadTest, StopEndsTheRunInErrorAndTheNextRunResumes) {
  const std::filesystem::path save = m_dir / "gated.bin";
  HttpDownLoad d;
  d.DownLoad(m_server.Url("/gated"), save.string());
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (d.downloadProgress() < 0.3f && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(d.downloadProgress(), 0.3f);
  d.set_isStop(true);
  m_server.OpenGate();
  ASSERT_TRUE(WaitDone(d));
  EXPECT_TRUE(d.error());
  EXPECT_TRUE(d.reLoad());
  const std::string partial = ReadFile(save);
  ASSERT_GE(partial.size(), 3000u);
  ASSERT_LT(partial.size(), m_content.size());
  EXPECT_EQ(partial, m_content.substr(0, partial.size()));
  EXPECT_LT(d.downloadProgress(), 1.0f);

  // The same object again: the flags of the first run are gone at once, the rest is asked for.
  d.set_isStop(false);
  d.DownLoad(m_server.Url("/gated"), save.string());
  EXPECT_FALSE(d.error());
  ASSERT_TRUE(WaitDone(d));
  EXPECT_FALSE(d.error());
  EXPECT_EQ(d.downloadProgress(), 1.0f);
  EXPECT_EQ(ReadFile(save), m_content);
  EXPECT_EQ(m_server.Ranges().back(), "bytes=" + std::to_string(partial.size()) + "-");
}

TEST_F(HttpDownLoadTest, WithoutReachabilityNothingStarts) {
  engine::Application::set_internetReachability(engine::NetworkReachability::NotReachable);
  HttpDownLoad d;
  d.DownLoad(m_server.Url("/pkg"), (m_dir / "x.bin").string());
  EXPECT_TRUE(d.error());
  EXPECT_FALSE(d.isDone());
  EXPECT_EQ(m_server.Count("HEAD"), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir / "x.bin"));
}

TEST_F(HttpDownLoadTest, AnUnwritableSaveFolderLogsTheCheckLine) {
  WriteFile(m_dir / "blocker", "x");
  HttpDownLoad d;
  d.DownLoad(m_server.Url("/pkg"), (m_dir / "blocker" / "sub" / "x.bin").string());
  ASSERT_TRUE(WaitDone(d));
  EXPECT_TRUE(d.error());
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "Update thread error--check file---"), 1);
  EXPECT_EQ(m_server.Count("HEAD"), 0);
}

}  // namespace
}  // namespace ui
