// AsyncSocket: a TCP stream socket whose connect, send and receive either complete at once or
// complete later on the socket completion thread ("KIRN.Socket"), one epoll loop shared by every
// socket of the process. A Start... call returns kCompleted with the result in *done, kPending
// (the handler gets the result later), kDisposed (the socket was closed) or kInvalidOperation (the
// same kind of operation is already pending). A buffer handed to a pending operation must stay
// valid until its completion. Close drops pending operations without completing them;
// CancelConnect completes a pending connect with OperationAborted on the completion thread.
// Any thread; the handler runs on the completion thread, never under the socket's lock.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/thread_annotations.h"

namespace rpc {

enum class SocketError {
  Success,
  OperationAborted,
  ConnectionRefused,
  ConnectionReset,
  ConnectionAborted,
  TimedOut,
  HostNotFound,
  NetworkUnreachable,
  HostUnreachable,
  Shutdown,
  SocketError,
};
// The error's name ("ConnectionRefused").
std::string_view SocketErrorName(SocketError error);

enum class SocketOperation { None, Connect, Disconnect, Receive, Send };
// The operation's name ("Receive").
std::string_view SocketOperationName(SocketOperation op);

struct SocketCompletion {
  SocketOperation op = SocketOperation::None;
  SocketError error = SocketError::Success;
  std::size_t bytes = 0;
};

enum class StartResult { kCompleted, kPending, kDisposed, kInvalidOperation };

class AsyncSocket : public std::enable_shared_from_this<AsyncSocket> {
 public:
  using Handler = std::function<void(const SocketCompletion&)>;

  static std::shared_ptr<AsyncSocket> Create(Handler handler);
  ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Resolves `host` (a name or a numeric address) and connects to it.
  StartResult ConnectAsync(const std::string& host, int port, SocketCompletion* done);
  // Sends the pieces (the system's own gather list) in order with one system call (a completion may
  // report fewer bytes than their sum). Started on the completion thread, a send is tried at once;
  // started on any other thread it is handed to the completion thread (kPending), so that frames
  // queued meanwhile by the caller go out together with the next send instead of one system call
  // each. The pieces' bytes must stay valid until the completion; the list itself is copied.
  StartResult SendAsync(std::span<const iovec> pieces, SocketCompletion* done);
  // Receives up to `length` bytes. A small receive reads as much as has arrived into the socket's
  // read-ahead and is served from there; later receives take what is left before reading again.
  StartResult ReceiveAsync(std::uint8_t* data, std::size_t length, SocketCompletion* done);
  void CancelConnect();
  // Whether a connect succeeded and the socket is not closed.
  bool Connected();
  // Shuts both directions down (nothing when closed).
  void Shutdown();
  void Close();
  bool Disposed();
  // The native handle once a connect started, 0 before.
  std::int64_t Handle();

  // For the completion loop.
  void OnReady(std::uint32_t events);
  void Complete(const SocketCompletion& c) {
    if (m_handler) m_handler(c);
  }
  std::uint64_t id() const { return m_id; }

 private:
  AsyncSocket(Handler handler, std::uint64_t id) : m_handler(std::move(handler)), m_id(id) {}
  void Rearm() HOST_REQUIRES(m_mutex);
  bool TrySend(SocketCompletion* done) HOST_REQUIRES(m_mutex);
  bool TryReceive(SocketCompletion* done) HOST_REQUIRES(m_mutex);
  void CloseLocked() HOST_REQUIRES(m_mutex);

  const Handler m_handler;
  const std::uint64_t m_id;
  engine::Mutex m_mutex;
  int m_fd HOST_GUARDED_BY(m_mutex) = -1;
  std::int64_t m_handle HOST_GUARDED_BY(m_mutex) = 0;
  bool m_disposed HOST_GUARDED_BY(m_mutex) = false;
  bool m_connected HOST_GUARDED_BY(m_mutex) = false;
  bool m_connectPending HOST_GUARDED_BY(m_mutex) = false;
  std::vector<iovec> m_sendPieces HOST_GUARDED_BY(m_mutex);
  bool m_sendPending HOST_GUARDED_BY(m_mutex) = false;
  // Bytes read from the socket ahead of the receives that will ask for them: one system call
  // serves many small frames.
  static constexpr std::size_t kReadAheadSize = 64 * 1024;
  std::unique_ptr<std::uint8_t[]> m_readAhead HOST_GUARDED_BY(m_mutex);
  std::size_t m_readBegin HOST_GUARDED_BY(m_mutex) = 0;
  std::size_t m_readEnd HOST_GUARDED_BY(m_mutex) = 0;
  std::uint8_t* m_recvData HOST_GUARDED_BY(m_mutex) = nullptr;
  std::size_t m_recvLength HOST_GUARDED_BY(m_mutex) = 0;
  bool m_recvPending HOST_GUARDED_BY(m_mutex) = false;
};

}  // namespace rpc
