// UnpackJob: one unpack of a 7z archive into a folder on a new worker thread, as the update
// package and the first-install copy run it. The main thread starts it and polls, once per
// frame, the extractor's result (0 while it runs, then 1 or a failure code, never 0) and the
// count of files written so far. Work that belongs to the unpack can go before it on the same
// worker (waiting for the archive and checking it) and follow it (checking what it wrote), before
// the result is published.
//
// Threads: Start, result, unpacking, progress and the destructor are main-thread calls; the
// worker runs the work before, the extractor and the work after: the extractor writes the progress
// counter while it works, and the worker publishes unpacking once the work before has passed and
// the result once at its end (release), read with acquire, so a reader that sees the result also
// sees the final count and the answers. The worker never touches engine objects. The destructor
// waits for a worker still running (the extractor cannot be stopped part-way; work before that
// waits for something must be given a way to stop waiting). Owned by the component that runs the
// unpack.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/result.h"

namespace update {

class UnpackJob {
 public:
  UnpackJob() = default;
  ~UnpackJob();
  UnpackJob(const UnpackJob&) = delete;
  UnpackJob& operator=(const UnpackJob&) = delete;

  // Runs on the worker after the extraction, with its result; its answer is kept as check().
  using Then = std::function<engine::Status(int lzres)>;
  // Runs on the worker before the extraction; a failure ends the job there, with result()
  // kNotUnpacked and the failure as check().
  using Before = std::function<engine::Status()>;
  static constexpr int kNotUnpacked = -100;

  // Starts the worker; false (nothing started) when a thread cannot be made.
  bool Start(const std::string& archivePath, const std::string& targetFolder, Then then = {},
             Before before = {});
  // Whether the work before the extraction passed (at once without any): the extraction runs.
  bool unpacking() const { return m_state->unpacking.load(std::memory_order_acquire); }
  // 0 while the unpack runs; afterwards the extractor's result (1 on success).
  int result() const { return m_state->lzres.load(std::memory_order_acquire); }
  // Files written so far.
  int progress() const { return m_state->progress.load(std::memory_order_relaxed); }
  // Seconds the extraction took, valid once result() is not 0.
  double seconds() const { return m_state->seconds.load(std::memory_order_relaxed); }
  // The answer of the work that followed the extraction (success without one), valid once
  // result() is not 0.
  const engine::Status& check() const { return m_state->check; }

 private:
  struct State {
    std::atomic<int> lzres{0};
    std::atomic<bool> unpacking{false};
    std::atomic<int> progress{0};
    std::atomic<double> seconds{0};
    engine::Status check;  // written by the worker before lzres
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;
};

}  // namespace update
