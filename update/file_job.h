// FileJob: one piece of file work (a switch of staged files, say) on a worker thread, so that no
// frame of the main thread carries it. The main thread starts it and polls done() once per frame;
// once done, status() holds the work's answer.
//
//   m_job = std::make_unique<FileJob>();
//   if (!m_job->Start([folders] { return Work(folders); })) ... no worker ...
//   while (!m_job->done()) co_await engine::NextFrame{};
//
// Threads: Start, done, status and the destructor are the owner's calls; the work runs on the
// worker and must not touch engine objects. The answer is written before done is published
// (release; done reads with acquire). The destructor waits for work still running. Owned by the
// component that runs the work.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/result.h"

namespace update {

class FileJob {
 public:
  FileJob() = default;
  ~FileJob();
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;

  // Starts the worker; false (nothing run) when a thread cannot be made.
  bool Start(std::function<engine::Status()> work);
  bool done() const { return m_state->done.load(std::memory_order_acquire); }
  // The work's answer, valid once done().
  const engine::Status& status() const { return m_state->status; }

 private:
  struct State {
    std::atomic<bool> done{false};
    engine::Status status;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;
};

}  // namespace update
