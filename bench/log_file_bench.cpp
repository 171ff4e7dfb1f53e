// The log file writer: what one Log call costs its caller while the writer thread runs, and how
// many lines per second reach the file (100,000 lines queued, then Dispose, which returns once
// all are written), beside the reference of the caller writing each line to the file itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "foundation/async_file_log_sink.h"

namespace {

namespace fs = std::filesystem;

// A line as the log manager hands it over: the payload record as JSON.
const std::string kLine =
    R"({"level":"PLOG_LEVEL_LOG","module":"LogMode_7","content":"[2026-12-30 15:40:01.123][Type7] )"
    R"(the player 10077 joined table 3 with 25000 chips\r\n"})";

std::string Prefix() {
  fs::path dir = fs::temp_directory_path() / ("log_file_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return (dir / "logcache").string();
}

// The caller's cost of one Log; "max_us" is the longest single call of the run.
void BM_AsyncFileLogSink_LogCall(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  foundation::AsyncFileLogSink sink;
  if (!sink.Init(Prefix(), 0)) {
    state.SkipWithError("init failed");
    return;
  }
  double maxUs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    sink.Log(kLine);
    auto t1 = std::chrono::steady_clock::now();
    maxUs = std::max(maxUs, std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  sink.Dispose();
  state.counters["max_us"] = maxUs;
}
BENCHMARK(BM_AsyncFileLogSink_LogCall);

// 100,000 lines handed over, then Dispose waits until the writer has written them all.
void BM_AsyncFileLogSink_100kLinesToDisk(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  const std::string prefix = Prefix();
  for (auto _ : state) {
    foundation::AsyncFileLogSink sink;
    if (!sink.Init(prefix, 0)) {
      state.SkipWithError("init failed");
      return;
    }
    for (int i = 0; i < 100000; ++i) sink.Log(kLine);
    sink.Dispose();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_AsyncFileLogSink_100kLinesToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the caller writing each line to the file itself.
void BM_Reference_WritePerLine(benchmark::State& state) {
  const std::string path = Prefix() + "_reference.log";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  for (auto _ : state) benchmark::DoNotOptimize(::write(fd, kLine.data(), kLine.size()));
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Reference_WritePerLine);

}  // namespace
