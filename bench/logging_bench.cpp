// FLog costs: a call whose level is off, and a formatted line through the manager to a memory
// output beside a plain snprintf of the same line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/application_facts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/seam.h"
#include "foundation/flog.h"
#include "foundation/log_manager.h"

namespace {

using foundation::FLog;
using foundation::LogManager;

// The file output, kept in memory: the last text handed over.
class MemorySink : public foundation::ILogFileSink {
 public:
  bool Init(const std::string&, int) override { return true; }
  void Log(std::string_view text) override {
    last.assign(text);
    benchmark::DoNotOptimize(last.data());
  }
  void Dispose() override {}
  std::string last;
};

struct World {
  World() {
    engine::Debug::SetEcho(false);
    dir = std::filesystem::temp_directory_path() / "logging_bench";
    std::filesystem::create_directories(dir);
    engine::ApplicationFacts facts;
    facts.persistentDataPath = dir.string();
    engine::Application::Configure(facts);
    engine::PlayerPrefs::Open(dir.string());
    LogManager::ResetForTesting();
    engine::ResetSeams();
    eng = std::make_unique<engine::Engine>();
  }
  ~World() {
    LogManager::ResetForTesting();
    eng.reset();
    engine::PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> eng;
};

void BM_FLogLevelOff(benchmark::State& state) {
  World world;
  LogManager::Instance()->EnableLog(LogManager::kAllLevels, false);
  for (auto _ : state) FLog::Log(7, "connected to the game server");
}
BENCHMARK(BM_FLogLevelOff);

void BM_FLogFormattedLevelOff(benchmark::State& state) {
  World world;
  LogManager::Instance()->EnableLog(LogManager::kAllLevels, false);
  int i = 0;
  for (auto _ : state) FLog::LogWarning(7, "msgId = {0}, callback error = {1}", ++i, "text");
}
BENCHMARK(BM_FLogFormattedLevelOff);

void BM_FLogLineToMemoryOutput(benchmark::State& state) {
  World world;
  LogManager::outputFactories.Fill(
      {nullptr, [] { return std::unique_ptr<foundation::ILogFileSink>(new MemorySink()); }});
  LogManager* m = LogManager::Instance();
  m->ManualInit("Bench", "http://127.0.0.1/", "app", nullptr, nullptr, false);
  m->OnSetting({}, LogManager::kAllLevels, foundation::LogOutput_Mode_File, false);
  m->SetLogModeName(7, "Net");
  int i = 0;
  for (auto _ : state) FLog::Log(7, "msgId = {0}, callback error = {1}", ++i, "socket closed");
  m->ClearAllSavedSettings();
}
BENCHMARK(BM_FLogLineToMemoryOutput);

// The reference: the same stamped line with snprintf (local time taken once a second, as the
// manager does), without filters, payload or JSON.
void BM_SnprintfSameLine(benchmark::State& state) {
  char buf[256];
  int i = 0;
  std::time_t last = -1;
  std::tm tm{};
  for (auto _ : state) {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    if (secs != last) {
      localtime_r(&secs, &tm);
      last = secs;
    }
    int n = std::snprintf(buf, sizeof buf,
                          "[%04d-%02d-%02d %02d:%02d:%02d.%03d][Type%d] msgId = %d, callback "
                          "error = %s\r\n",
                          tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, static_cast<int>(ms % 1000), 7, ++i, "socket closed");
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_SnprintfSameLine);

}  // namespace
