#include "engine/log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testing/log_capture.h"

namespace engine {
namespace {

TEST(DebugLog, HooksSeeEveryTypeFromAnyThread) {
  testing_support::LogCapture capture;
  Debug::Log("plain");
  Debug::LogWarning("warn");
  Debug::LogError("err");
  Debug::LogException("boom");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([] { Debug::Log("from thread"); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(capture.Count(LogType::Log, "plain"), 1);
  EXPECT_EQ(capture.Count(LogType::Warning, "warn"), 1);
  EXPECT_EQ(capture.Count(LogType::Error, "err"), 1);
  EXPECT_EQ(capture.Count(LogType::Exception, "boom"), 1);
  EXPECT_EQ(capture.Count("from thread"), 4);
}

TEST(DebugLog, HookMayLogAndRemovedHookIsSilent) {
  testing_support::LogCapture capture;
  int calls = 0;
  int id = Debug::AddHook([&](std::string_view m, std::string_view, LogType) {
    ++calls;
    if (m == "outer") Debug::Log("inner");
  });
  Debug::Log("outer");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(capture.Count("inner"), 1);
  Debug::RemoveHook(id);
  Debug::Log("after");
  EXPECT_EQ(calls, 2);
}

// Switched off, the log writes nothing (hooks see no line); switched on again, lines flow.
TEST(DebugLog, ADisabledLogWritesNothing) {
  testing_support::LogCapture capture;
  ASSERT_TRUE(Debug::enabled());
  Debug::SetEnabled(false);
  Debug::Log("muted");
  Debug::LogError("muted error");
  EXPECT_FALSE(Debug::enabled());
  Debug::SetEnabled(true);
  Debug::Log("heard");
  EXPECT_EQ(capture.Count("muted"), 0);
  EXPECT_EQ(capture.Count("heard"), 1);
}

// The switch may be flipped from one thread while others log (the thread sanitizer watches it).
TEST(DebugLog, TheSwitchFlipsSafelyWhileOtherThreadsLog) {
  testing_support::LogCapture capture;
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([] {
      for (int n = 0; n < 200; ++n) Debug::Log("busy");
    });
  for (int n = 0; n < 200; ++n) Debug::SetEnabled(n % 2 == 1);
  for (auto& t : threads) t.join();
  ASSERT_TRUE(Debug::enabled());
  EXPECT_LE(capture.Count("busy"), 600);
  Debug::Log("after");
  EXPECT_EQ(capture.Count("after"), 1);
}

}  // namespace
}  // namespace engine
