#include "ui/http_down_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/web_transport.h"

namespace ui {

namespace {

void LogCheckFileError(std::string_view what) {
  engine::Debug::LogError("Update thread error--check file---" + std::string(what));
}

void LogDownloadError(std::string_view what) {
  engine::Debug::LogError("Update thread error---download---" + std::string(what));
}

// Bytes on disk over the length; exactly 1 only when the file is complete (a float of a large
// ratio just below 1 would otherwise round up to 1).
float ProgressOf(std::int64_t written, std::int64_t length) {
  if (written >= length) return 1.0f;
  const float ratio =
      static_cast<float>(static_cast<double>(written) / static_cast<double>(length));
  return std::min(ratio, std::nextafter(1.0f, 0.0f));
}

// Closes the file whichever way the transfer ends.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes all of `bytes` at `offset`.
bool WriteAt(int fd, std::string_view bytes, std::int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// Folds the file's first `length` bytes into `digest`.
bool FoldFile(int fd, std::int64_t length, HttpDownLoad::Digest& digest) {
  std::vector<std::uint8_t> buffer(HttpDownLoad::kBlockSize);
  for (std::int64_t at = 0; at < length;) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(length - at, static_cast<std::int64_t>(buffer.size())));
    const ssize_t n = ::pread(fd, buffer.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    digest.Fold(std::span(buffer.data(), static_cast<std::size_t>(n)));
    at += n;
  }
  return true;
}

}  // namespace

HttpDownLoad::~HttpDownLoad() {
  set_isStop(true);
  if (m_thread.joinable()) m_thread.join();
}

void HttpDownLoad::Init() {
  m_progress.store(0, std::memory_order_relaxed);
  m_error.store(false, std::memory_order_relaxed);
  m_isDone.store(false, std::memory_order_release);
}

void HttpDownLoad::DownLoad(const std::string& url, const std::string& savePath) {
  if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
    set_error(true);
    return;
  }
  if (m_thread.joinable()) m_thread.join();
  // The flags of this run are reset before the worker exists, so the owner never reads the done
  // flag of an earlier run after this call.
  Init();
  m_caFile = engine::WebRequest::TrustedCaFile();
  m_thread = std::thread([this, url, savePath, digest = m_digest, then = m_then] {
    Run(url, savePath, digest, then);
  });
}

std::int64_t HttpDownLoad::GetLength(const std::string& url) {
  engine::BlockingWebRequest head(url, "HEAD");
  head.set_caFile(m_caFile);
  head.set_responseTimeoutMs(kTimeoutMs);
  head.set_readWriteTimeoutMs(kReadWriteTimeoutMs);
  switch (head.Perform()) {
    case engine::BlockingWebRequest::Result::Success:
      if (head.responseCode() == 200) return head.contentLength();
      if (head.responseCode() == 304 || head.responseCode() == 404) set_reLoad(false);
      return -1;
    case engine::BlockingWebRequest::Result::ProtocolError: {
      // The server says the file is not there (or not for us): reloading will not help.
      const std::string& text = head.error();
      for (const char* code : {"500", "401", "404"}) {
        std::size_t at = text.find(code);
        if (at != std::string::npos && at > 0) set_reLoad(false);
      }
      return -1;
    }
    default:
      return -1;
  }
}

void HttpDownLoad::Run(std::string url, std::string savePath, std::shared_ptr<Digest> digest,
                       std::function<void(bool complete)> then) {
  Init();
  Transfer(url, savePath, digest.get());
  if (then) then(!error());
  // Published last: whoever sees done sees this run's progress, error and digest.
  m_isDone.store(true, std::memory_order_release);
}

void HttpDownLoad::Transfer(const std::string& url, const std::string& savePath, Digest* digest) {
  const std::filesystem::path path(savePath);
  std::error_code ec;
  if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec)) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      LogCheckFileError(ec.message());
      set_error(true);
      return;
    }
  }
  const std::int64_t length = GetLength(url);
  if (length <= 0) {
    set_error(true);
    return;
  }
  FileDescriptor file{::open(savePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
  if (file.fd < 0) {
    LogCheckFileError(std::strerror(errno));
    set_error(true);
    return;
  }
  std::int64_t offset = ::lseek(file.fd, 0, SEEK_END);
  if (offset < 0) {
    LogCheckFileError(std::strerror(errno));
    set_error(true);
    return;
  }
  if (offset > length) {
    // Longer than the content: not a prefix of it. Start again rather than report a wrong file.
    if (::ftruncate(file.fd, 0) != 0) {
      LogCheckFileError(std::strerror(errno));
      set_error(true);
      return;
    }
    offset = 0;
  }
  if (digest != nullptr) {
    digest->Restart();
    if (!FoldFile(file.fd, offset, *digest)) {
      LogCheckFileError(std::strerror(errno));
      set_error(true);
      return;
    }
  }

  if (offset < length) {
    m_progress.store(ProgressOf(offset, length), std::memory_order_relaxed);
    engine::BlockingWebRequest get(url, "GET");
    get.set_caFile(m_caFile);
    get.set_responseTimeoutMs(kTimeoutMs);
    get.set_readWriteTimeoutMs(kReadWriteTimeoutMs);
    get.set_blockSize(kBlockSize);
    get.set_rangeFrom(offset);
    bool firstPiece = true;
    std::string failure;
    // The pieces are gathered and written (and folded) in runs of up to kWriteBytes, or of what
    // arrived within kWriteAfter: a few large writes on a fast link instead of one per piece,
    // and on a slow one the file still follows the transfer closely.
    std::vector<char> pending;
    // No more than the rest of the content: a small file takes a small buffer.
    pending.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
        length - offset, static_cast<std::int64_t>(kWriteBytes + kBlockSize))));
    std::chrono::steady_clock::time_point pendingSince;
    auto flush = [&] {
      if (pending.empty()) return true;
      const std::string_view bytes(pending.data(), pending.size());
      if (!WriteAt(file.fd, bytes, offset)) {
        failure = std::strerror(errno);
        pending.clear();
        return false;
      }
      if (digest != nullptr) {
        digest->Fold(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      }
      offset += static_cast<std::int64_t>(bytes.size());
      pending.clear();
      return true;
    };
    get.set_sink([&](std::string_view piece) {
      // A stopped run writes nothing more: what arrives after the stop stays for the next run.
      if (isStop()) return false;
      if (firstPiece) {
        firstPiece = false;
        // A server that ignores the range sends the whole content: write it from the start, so
        // old bytes are never followed by the content's beginning.
        if (get.responseCode() == 200 && offset > 0) {
          if (::ftruncate(file.fd, 0) != 0) {
            failure = std::strerror(errno);
            return false;
          }
          offset = 0;
          if (digest != nullptr) digest->Restart();
        }
      }
      const auto received = offset + static_cast<std::int64_t>(pending.size());
      if (received + static_cast<std::int64_t>(piece.size()) > length) {
        failure = "more bytes than the content length " + std::to_string(length);
        return false;
      }
      const auto now = std::chrono::steady_clock::now();
      if (pending.empty()) pendingSince = now;
      pending.insert(pending.end(), piece.begin(), piece.end());
      // Received, not all written yet: 1 only once the file is whole.
      m_progress.store(
          std::min(ProgressOf(received + static_cast<std::int64_t>(piece.size()), length),
                   std::nextafter(1.0f, 0.0f)),
          std::memory_order_relaxed);
      if ((pending.size() >= kWriteBytes || now - pendingSince >= kWriteAfter) && !flush()) {
        return false;
      }
      return !isStop();
    });
    const auto result = get.Perform();
    // What arrived before the end (a stop, a lost connection) is written: the next run resumes
    // after it.
    const bool flushed = flush();
    m_progress.store(ProgressOf(offset, length), std::memory_order_relaxed);
    if (result == engine::BlockingWebRequest::Result::ConnectionError ||
        result == engine::BlockingWebRequest::Result::ProtocolError || !failure.empty() ||
        !flushed) {
      LogDownloadError(failure.empty() ? get.error() : failure);
      set_error(true);
      return;
    }
  } else {
    m_progress.store(1.0f, std::memory_order_relaxed);
  }
  if (::close(std::exchange(file.fd, -1)) != 0) {
    LogDownloadError(std::strerror(errno));
    set_error(true);
    return;
  }
  if (offset != length) set_error(true);
}

}  // namespace ui
