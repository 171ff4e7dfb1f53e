#include "foundation/async_file_log_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/log.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

// Writes every byte of `text`; false with errno set when the file refuses them.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ErrnoText(int code) { return std::error_code(code, std::generic_category()).message(); }

}  // namespace

AsyncFileLogSink::~AsyncFileLogSink() { Dispose(); }

bool AsyncFileLogSink::Init(const std::string& logPathPrefix, int queueMaxCount) {
  Dispose();
  m_LastFilePath = logPathPrefix + "_last.log";
  m_LogFilePath = logPathPrefix + "_current.log";

  std::error_code ec;
  std::string failure;
  if (fs::exists(m_LastFilePath, ec) && !fs::remove(m_LastFilePath, ec)) {
    failure = "cannot delete " + m_LastFilePath + ": " + ec.message();
  } else if (fs::exists(m_LogFilePath, ec)) {
    fs::rename(m_LogFilePath, m_LastFilePath, ec);
    if (ec)
      failure = "cannot move " + m_LogFilePath + " to " + m_LastFilePath + ": " + ec.message();
  }
  if (failure.empty()) {
    // Shared for reading and writing by others: nothing on this platform locks the file.
    m_Fd = ::open(m_LogFilePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_Fd < 0) failure = "cannot open " + m_LogFilePath + ": " + ErrnoText(errno);
  }
  if (!failure.empty()) {
    engine::Debug::LogError("AsyncFileLogSink.Init failed: " + failure);
    return false;
  }

  auto queue = std::make_shared<Queue>(queueMaxCount > 0 ? queueMaxCount : 0);
  {
    engine::MutexLock lock(m_QueueLock);
    m_Queue = queue;
  }
  m_Writer = std::thread(&AsyncFileLogSink::WriterLoop, std::move(queue), m_Fd);
  return true;
}

void AsyncFileLogSink::Log(std::string_view logMessage) {
  std::shared_ptr<Queue> queue;
  {
    engine::MutexLock lock(m_QueueLock);
    queue = m_Queue;
  }
  if (queue) queue->Enqueue(std::string(logMessage));
}

void AsyncFileLogSink::Dispose() {
  std::shared_ptr<Queue> queue;
  {
    engine::MutexLock lock(m_QueueLock);
    queue = std::move(m_Queue);
    m_Queue.reset();
  }
  if (m_Writer.joinable()) {
    if (queue) queue->Enqueue(std::nullopt);
    m_Writer.join();
  }
  if (m_Fd >= 0) {
    ::close(m_Fd);
    m_Fd = -1;
  }
}

void AsyncFileLogSink::WriterLoop(std::shared_ptr<Queue> queue, int fd) {
  bool failing = false;  // one error line per run of failed writes
  for (;;) {
    std::optional<std::string> text;
    queue->Dequeue(text);
    if (!text) return;
    // Each text goes to the file in one write, which hands it to the system at once.
    if (WriteAll(fd, *text)) {
      failing = false;
    } else if (!failing) {
      failing = true;
      engine::Debug::LogError(std::string("AsyncFileLogSink write failed: ") + ErrnoText(errno));
    }
  }
}

}  // namespace foundation
