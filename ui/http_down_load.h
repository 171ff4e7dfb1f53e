// HttpDownLoad: downloads one URL into one file on a background thread and resumes: when the file
// already holds the first bytes of the content, only the rest is asked for (a HEAD for the
// length, then a GET with a range from the file's length; the pieces are written as they arrive,
// gathered into runs of up to 1 MiB).
// A digest given before the start sees every byte of the file in order on the worker, the part an
// earlier run left first, so the caller need not read the file again to check it.
//
//   ui::HttpDownLoad download;
//   download.DownLoad(url, savePath);
//   ... each frame: download.downloadProgress(), until download.isDone() ...
//   if (download.error()) { if (!download.reLoad()) /* not on the server */ }
//
// Threads: DownLoad, Init and the destructor are called from one owning thread (the main thread);
// the worker writes progress, done, error and reLoad (and feeds the digest), the owner reads them
// and writes isStop.
// The flags are single atomic words: the worker publishes isDone after its last write of progress
// and error of a run (release), and isDone() reads it with acquire, so an owner that sees done
// also sees that run's final progress and error. Owned by the caller; the destructor stops the
// transfer after its current block and waits for the worker.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

namespace ui {

class HttpDownLoad {
 public:
  // What the worker folds the file's bytes into, from its first byte on: Restart whenever the
  // file is (again) written from byte 0, Fold for each run of bytes in order.
  class Digest {
   public:
    virtual ~Digest() = default;
    virtual void Restart() = 0;
    virtual void Fold(std::span<const std::uint8_t> bytes) = 0;
  };

  // The largest piece the transfer hands over at once.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // The pieces are written (and handed to the digest) in runs of this many bytes at most, or of
  // what arrived within kWriteAfter, whichever ends first (unflushed); what arrived before a run
  // ends (a stop, a lost connection) is written then.
  static constexpr std::size_t kWriteBytes = 1024 * 1024;
  static constexpr std::chrono::milliseconds kWriteAfter{100};
  // Time-outs of the ranged GET: for the answer, and for every read and write.
  static constexpr long kTimeoutMs = 6000;
  static constexpr long kReadWriteTimeoutMs = 6000;

  HttpDownLoad() = default;
  ~HttpDownLoad();
  HttpDownLoad(const HttpDownLoad&) = delete;
  HttpDownLoad& operator=(const HttpDownLoad&) = delete;

  // Progress 0, done and error false.
  void Init();
  // When the device reports the internet reachable, starts a worker that downloads `url` into
  // `savePath`; otherwise only sets the error flag. A worker of an earlier run is waited for
  // first.
  void DownLoad(const std::string& url, const std::string& savePath);
  // The digest of the next runs (none: no digest); set before DownLoad. When a run ends without
  // an error it has seen exactly the bytes of the file.
  void set_digest(std::shared_ptr<Digest> digest) { m_digest = std::move(digest); }
  // Called on the worker at the end of each next run, with whether it ended without an error,
  // just before done is published: it hands the file on without waiting for the owner's next
  // look. Not called when DownLoad starts no worker. Set before DownLoad; keep it short.
  void set_then(std::function<void(bool complete)> then) { m_then = std::move(then); }

  // Bytes received divided by the content length, 0..1; 1 only once all are in the file.
  float downloadProgress() const { return m_progress.load(std::memory_order_relaxed); }
  bool isDone() const { return m_isDone.load(std::memory_order_acquire); }
  void set_isDone(bool value) { m_isDone.store(value, std::memory_order_release); }
  bool error() const { return m_error.load(std::memory_order_relaxed); }
  void set_error(bool value) { m_error.store(value, std::memory_order_relaxed); }
  bool isStop() const { return m_isStop.load(std::memory_order_relaxed); }
  // Stops the transfer after the current block.
  void set_isStop(bool value) { m_isStop.store(value, std::memory_order_relaxed); }
  // True at creation; cleared when the server said the file is not there, so that a missing file
  // can be told from a passing failure.
  bool reLoad() const { return m_reLoad.load(std::memory_order_relaxed); }
  void set_reLoad(bool value) { m_reLoad.store(value, std::memory_order_relaxed); }

  // The content length from a HEAD request; -1 when there is none (clears reLoad when the server
  // answers 304, 404, 401 or 500). Any thread: it blocks for the request.
  std::int64_t GetLength(const std::string& url);

 private:
  void Run(std::string url, std::string savePath, std::shared_ptr<Digest> digest,
           std::function<void(bool complete)> then);
  // The worker's transfer.
  void Transfer(const std::string& url, const std::string& savePath, Digest* digest);

  std::atomic<float> m_progress{0};
  std::atomic<bool> m_isDone{false};
  std::atomic<bool> m_error{false};
  std::atomic<bool> m_isStop{false};
  std::atomic<bool> m_reLoad{true};
  std::thread m_thread;
  std::shared_ptr<Digest> m_digest;
  std::function<void(bool complete)> m_then;
  // The trusted certificates of this run, read on the main thread before the worker starts.
  std::string m_caFile;
};

}  // namespace ui
