// HttpDownloadFile: downloads one package file of a known size into a local file, continuing a
// file that an earlier attempt left short, and tells the caller whether trying again later can
// help. Used by the download queue of ClientUpdate (update/client_update.h).
//
//   HttpDownloadFile file;
//   bool isReload = true;
//   if (!file.Download(url, "/data/DataAndroid.7z", size, isReload, false, true) && isReload)
//     ... try again later ...
//
// One download: a HEAD asks for the status and the length, which must equal the expected size;
// then a GET (ranged from the local file's length when resuming) fills the file in 512-byte
// pieces. The answer is true when the file then holds exactly the content length. isReload comes
// back false when the server said the file is not there (304, 404, or an error naming 500, 401
// or 404) and when the local file was already complete; a passing failure (no answer, a time-out,
// another size, another status) keeps it true. A server that
// ignores the range and sends the whole content has the file written again from its start, so old
// bytes are never followed by the content's beginning.
//
// Threads: Download blocks its calling thread (a worker); CurDownloadSize and Update may be called
// from any other thread (atomics). Owned by the caller; one Download at a time.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace update {

class HttpDownloadFile {
 public:
  static constexpr std::size_t kReadSize = 512;
  // The file's write buffer.
  static constexpr std::size_t kWriteBufferSize = 64 * 1024;
  // Time allowed for the answer, and for every read and write, in milliseconds.
  static constexpr long kTimeoutMs = 10000;
  static constexpr long kReadWriteTimeoutMs = 10000;
  // With the read limit on, every 26 pieces wait for the next tick of Update, at most this long.
  static constexpr int kThrottlePieces = 26;
  static constexpr int kThrottleMaxWaitMs = 1000;

  bool Download(const std::string& url, const std::string& localFile, std::uint32_t fileSize,
                bool& isReload, bool isLimit, bool isResume);

  // Bytes of the current file counted so far (from the resume offset); 0 between downloads.
  std::int64_t CurDownloadSize() const { return mCurPosition.load(std::memory_order_relaxed); }
  // The read limit's clock; wakes a download that waits for it.
  void Update();
  // Ends the download in flight after its current piece (the answer is then false, with retry).
  void Stop();
  void Resume() { mIsPause.store(false, std::memory_order_relaxed); }
  // The trusted certificates (engine::WebRequest::TrustedCaFile()); set on the main thread before
  // the worker that downloads starts.
  void set_caFile(std::string caFile) { m_caFile = std::move(caFile); }

 private:
  // Waits for the read limit; true to go on.
  bool Throttle(bool isLimit);

  std::array<char, kReadSize> btAtty{};
  std::atomic<std::int64_t> mCurPosition{0};
  std::atomic<bool> mIsPause{false};
  std::atomic<int> mTick{0};
  int mStartTick = 0;
  // What a download waiting for the next tick sleeps on; Update and Stop wake it.
  std::mutex m_tickMutex;
  std::condition_variable m_tickChanged;
  int mReadIndex = 0;
  std::string m_caFile;
};

}  // namespace update
