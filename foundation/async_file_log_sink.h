// AsyncFileLogSink: the file output of the log manager. Callers hand it finished texts from any
// thread; one writer thread appends them, UTF-8 bytes exactly as given and nothing between them,
// to "<prefix>_current.log". Each Init keeps the previous run's file as "<prefix>_last.log".
//
// Threads: Log from any thread; Init and Dispose from one owning thread (the log manager's main
// thread). A write that fails is reported on the engine's console and the writer goes on with the
// next text, so a full or failing disk loses only the texts it refused. Owned by its creator (the
// log manager); the destructor disposes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/thread_annotations.h"
#include "foundation/concurrent_queue.h"
#include "foundation/log_outputs.h"

namespace foundation {

class AsyncFileLogSink final : public ILogFileSink {
 public:
  AsyncFileLogSink() = default;
  ~AsyncFileLogSink() override;
  AsyncFileLogSink(const AsyncFileLogSink&) = delete;
  AsyncFileLogSink& operator=(const AsyncFileLogSink&) = delete;

  // Prefix + "_current.log"; empty before Init.
  const std::string& LogFilePath() const { return m_LogFilePath; }

  // Rotates the files, opens the current one for appending, creates the queue (bounded when
  // queueMaxCount > 0) and starts the writer. False, after one engine error line, when the files
  // cannot be prepared; later Log calls are then dropped. A sink already running is disposed
  // first.
  bool Init(const std::string& logPathPrefix, int queueMaxCount) override;
  // Queues the text (waits while a bounded queue is full); dropped unless Init succeeded.
  void Log(std::string_view logMessage) override;
  // Writes what was queued before, stops the writer and closes the file. A second call does
  // nothing.
  void Dispose() override;

 private:
  // An empty optional is the end marker.
  using Queue = ConcurrentQueue<std::optional<std::string>>;

  static void WriterLoop(std::shared_ptr<Queue> queue, int fd);

  std::string m_LogFilePath;
  std::string m_LastFilePath;
  int m_Fd = -1;
  std::thread m_Writer;
  mutable engine::Mutex m_QueueLock;
  std::shared_ptr<Queue> m_Queue HOST_GUARDED_BY(m_QueueLock);
};

}  // namespace foundation
