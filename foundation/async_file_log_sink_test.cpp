#include "foundation/async_file_log_sink.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AsyncFileLogSinkTest : public ::testing::Test {
 protected:
  testing_support::LogCapture m_log;
  testing_support::TempDir m_dir{"file_log_sink"};
  std::string m_prefix = (m_dir.path() / "logcache").string();
  fs::path Current() const { return m_prefix + "_current.log"; }
  fs::path Last() const { return m_prefix + "_last.log"; }
};

// Texts land exactly as given, back to back, and Dispose writes everything queued before it.
TEST_F(AsyncFileLogSinkTest, WritesQueuedTextsBeforeDisposeReturns) {
  AsyncFileLogSink sink;
  sink.Log("before init");  // dropped: not initialised
  ASSERT_TRUE(sink.Init(m_prefix, 0));
  EXPECT_EQ(sink.LogFilePath(), Current().string());
  sink.Log("{\"a\":1}");
  sink.Log("{\"b\":\"\xC3\xA9\"}");
  sink.Log("{\"c\":3}");
  sink.Dispose();
  EXPECT_EQ(Read(Current()), "{\"a\":1}{\"b\":\"\xC3\xA9\"}{\"c\":3}");
  sink.Log("after dispose");  // dropped
  sink.Dispose();             // a second run finds nothing to do
  EXPECT_EQ(Read(Current()), "{\"a\":1}{\"b\":\"\xC3\xA9\"}{\"c\":3}");
}

// Each initialisation keeps exactly one previous file.
TEST_F(AsyncFileLogSinkTest, RotatesCurrentToLast) {
  for (const char* run : {"first", "second"}) {
    AsyncFileLogSink sink;
    ASSERT_TRUE(sink.Init(m_prefix, 0));
    sink.Log(run);
  }
  {
    AsyncFileLogSink sink;  // a third run, disposed by its destructor with nothing written
    ASSERT_TRUE(sink.Init(m_prefix, 0));
    EXPECT_EQ(Read(Last()), "second");
    EXPECT_EQ(Read(Current()), "");
    // Initialising the running sink again starts a new file over the same prefix.
    sink.Log("third");
    ASSERT_TRUE(sink.Init(m_prefix, 0));
    EXPECT_EQ(Read(Last()), "third");
  }
  EXPECT_EQ(Read(Current()), "");
}

// Files that cannot be prepared: one error line, false, and later texts are dropped.
TEST_F(AsyncFileLogSinkTest, FailedInitDropsLaterTexts) {
  const std::string missing = (m_dir.path() / "no_such_folder" / "logcache").string();
  AsyncFileLogSink sink;
  EXPECT_FALSE(sink.Init(missing, 0));
  EXPECT_EQ(m_log.Count(LogType::Error, "AsyncFileLogSink.Init failed"), 1);
  sink.Log("lost");
  sink.Dispose();
  EXPECT_FALSE(fs::exists(missing + "_current.log"));
}

// Many producers through a queue of one: nothing is lost or interleaved.
TEST_F(AsyncFileLogSinkTest, BoundedQueueKeepsEveryTextOfEveryThread) {
  AsyncFileLogSink sink;
  ASSERT_TRUE(sink.Init(m_prefix, 1));
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&sink, t] {
      for (int i = 0; i < kLines; ++i)
        sink.Log("<" + std::to_string(t) + ":" + std::to_string(i) + ">");
    });
  }
  for (std::thread& th : threads) th.join();
  sink.Dispose();
  std::string text = Read(Current());
  std::vector<int> next(kThreads, 0);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('>', pos);
    ASSERT_NE(end, std::string::npos);
    std::string item = text.substr(pos + 1, end - pos - 1);
    int t = std::stoi(item.substr(0, item.find(':')));
    int i = std::stoi(item.substr(item.find(':') + 1));
    EXPECT_EQ(i, next[t]) << "thread " << t << " out of order";
    next[t] = i + 1;
    pos = end + 1;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

// A write the file refuses is reported once and the writer goes on: later texts still arrive.
TEST_F(AsyncFileLogSinkTest, WriterSurvivesAFailedWrite) {
  AsyncFileLogSink sink;
  ASSERT_TRUE(sink.Init(m_prefix, 0));
  sink.Log("12345");

  // Limit the process's file size to what is written: the next text fails with EFBIG.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Wait until the first text is on disk (real I/O on the writer thread).
  for (int i = 0; i < 10000 && fs::file_size(Current()) < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(fs::file_size(Current()), 5u);
  rlimit limited = old;
  limited.rlim_cur = 5;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  sink.Log("refused");
  for (int i = 0; i < 10000 && m_log.Count(LogType::Error, "AsyncFileLogSink write failed") == 0;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(m_log.Count(LogType::Error, "AsyncFileLogSink write failed"), 1);

  sink.Log("abc");
  sink.Dispose();
  EXPECT_EQ(Read(Current()), "12345abc");
}

}  // namespace
}  // namespace foundation
