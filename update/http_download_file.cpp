#include "update/http_download_file.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/log.h"
#include "engine/web_transport.h"

namespace update {
namespace {

// The server says the file is not there (or not for us): trying again will not help.
bool NamesAFinalStatus(const std::string& error) {
  for (const char* code : {"500", "401", "404"}) {
    if (error.find(code) != std::string::npos) return true;
  }
  return false;
}

// Resets the position when the download ends, whichever way.
struct PositionReset {
  std::atomic<std::int64_t>& position;
  ~PositionReset() { position.store(0, std::memory_order_relaxed); }
};

}  // namespace

void HttpDownloadFile::Update() {
  {
    std::lock_guard<std::mutex> lock(m_tickMutex);
    mTick.fetch_add(1, std::memory_order_relaxed);
  }
  m_tickChanged.notify_all();
}

void HttpDownloadFile::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_tickMutex);
    mIsPause.store(true, std::memory_order_relaxed);
  }
  m_tickChanged.notify_all();
}

bool HttpDownloadFile::Throttle(bool isLimit) {
  ++mReadIndex;
  if (mReadIndex < kThrottlePieces) return true;
  if (isLimit) {
    // Waits for the next tick (at most kThrottleMaxWaitMs), or for a stop.
    std::unique_lock<std::mutex> lock(m_tickMutex);
    m_tickChanged.wait_for(lock, std::chrono::milliseconds(kThrottleMaxWaitMs), [this] {
      return mTick.load(std::memory_order_relaxed) != mStartTick ||
             mIsPause.load(std::memory_order_relaxed);
    });
  }
  mReadIndex = 0;
  mStartTick = mTick.load(std::memory_order_relaxed);
  return true;
}

bool HttpDownloadFile::Download(const std::string& url, const std::string& localFile,
                                std::uint32_t fileSize, bool& isReload, bool isLimit,
                                bool isResume) {
  isReload = true;
  PositionReset reset{mCurPosition};
  if (url.empty()) {
    isReload = false;
    return false;
  }

  engine::BlockingWebRequest head(url, "HEAD");
  head.set_caFile(m_caFile);
  head.set_responseTimeoutMs(kTimeoutMs);
  head.set_readWriteTimeoutMs(kReadWriteTimeoutMs);
  switch (head.Perform()) {
    case engine::BlockingWebRequest::Result::Success:
      break;
    case engine::BlockingWebRequest::Result::ProtocolError:
      if (NamesAFinalStatus(head.error())) isReload = false;
      return false;
    default:
      // No answer at all (refused, timed out): a passing failure.
      return false;
  }
  if (head.responseCode() == 304 || head.responseCode() == 404) {
    isReload = false;
    return false;
  }
  if (head.responseCode() != 200) return false;
  const std::int64_t length = head.contentLength();
  if (length != static_cast<std::int64_t>(fileSize)) return false;

  std::error_code ec;
  const std::filesystem::path path(localFile);
  if (!isResume) std::filesystem::remove(path, ec);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* file = std::fopen(localFile.c_str(), "ab");
  if (file == nullptr) {
    engine::Debug::LogWarning("HttpDownloadFile error---" + std::string(std::strerror(errno)));
    return false;
  }
  // The pieces go to the file through a buffer of a few transfer pieces, never flushed one by one.
  std::setvbuf(file, nullptr, _IOFBF, kWriteBufferSize);
  std::int64_t offset = ftello(file);
  if (offset < 0) {
    engine::Debug::LogWarning("HttpDownloadFile error---" + std::string(std::strerror(errno)));
    std::fclose(file);
    return false;
  }
  if (offset >= length) {
    // Nothing left to fetch.
    std::fclose(file);
    isReload = false;
    return false;
  }

  mCurPosition.store(offset, std::memory_order_relaxed);
  engine::BlockingWebRequest get(url, "GET");
  get.set_caFile(m_caFile);
  get.set_responseTimeoutMs(kTimeoutMs);
  get.set_readWriteTimeoutMs(kReadWriteTimeoutMs);
  if (offset > 0) get.set_rangeFrom(offset);
  bool firstPiece = true;
  bool failed = false;
  get.set_sink([&](std::string_view piece) {
    if (firstPiece) {
      firstPiece = false;
      if (get.responseCode() == 200 && offset > 0) {
        if (ftruncate(fileno(file), 0) != 0) {
          failed = true;
          return false;
        }
        offset = 0;
        mCurPosition.store(0, std::memory_order_relaxed);
      }
    }
    while (!piece.empty()) {
      if (mIsPause.load(std::memory_order_relaxed)) return false;
      const std::size_t n = std::min(piece.size(), btAtty.size());
      std::memcpy(btAtty.data(), piece.data(), n);
      engine::Debug::LogWarning(std::to_string(get.responseCode()));
      Throttle(isLimit);
      const std::int64_t next =
          mCurPosition.load(std::memory_order_relaxed) + static_cast<std::int64_t>(n);
      if (next > length || std::fwrite(btAtty.data(), 1, n, file) != n) {
        failed = true;
        return false;
      }
      mCurPosition.store(next, std::memory_order_relaxed);
      piece.remove_prefix(n);
    }
    return true;
  });
  const auto result = get.Perform();
  const bool closed = std::fclose(file) == 0;
  if (result == engine::BlockingWebRequest::Result::ProtocolError) {
    if (NamesAFinalStatus(get.error())) isReload = false;
    return false;
  }
  if (result != engine::BlockingWebRequest::Result::Success || failed || !closed) return false;
  return mCurPosition.load(std::memory_order_relaxed) == length;
}

}  // namespace update
