#include "rpc/async_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

namespace rpc {

namespace {

SocketError FromErrno(int e) {
  switch (e) {
    case 0:
      return SocketError::Success;
    case ECONNREFUSED:
      return SocketError::ConnectionRefused;
    case ECONNRESET:
      return SocketError::ConnectionReset;
    case ECONNABORTED:
      return SocketError::ConnectionAborted;
    case ETIMEDOUT:
      return SocketError::TimedOut;
    case ENETUNREACH:
      return SocketError::NetworkUnreachable;
    case EHOSTUNREACH:
      return SocketError::HostUnreachable;
    case EPIPE:
      return SocketError::Shutdown;
    case ECANCELED:
      return SocketError::OperationAborted;
    default:
      return SocketError::SocketError;
  }
}

bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

// Set on the completion thread.
thread_local bool t_onCompletionThread = false;

// The completion thread: one epoll loop for every socket, plus completions posted to it.
class Loop {
 public:
  // Lives for the whole process (never destroyed): sockets may be closed by other statics'
  // destructors at exit.
  static Loop& Get() {
    static Loop* const loop = new Loop;
    return *loop;
  }

  std::uint64_t NextId() { return m_nextId.fetch_add(1) + 1; }

  // `events`: what to wait for first (none: nothing until a later Arm).
  void Add(const std::shared_ptr<AsyncSocket>& s, int fd, std::uint32_t events) {
    {
      engine::MutexLock lock(m_mutex);
      m_sockets[s->id()] = s;
    }
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = s->id();
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
  }

  void Arm(std::uint64_t id, int fd, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = id;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
  }

  void Remove(std::uint64_t id, int fd) {
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    engine::MutexLock lock(m_mutex);
    m_sockets.erase(id);
  }

  void Post(const std::shared_ptr<AsyncSocket>& s, SocketCompletion c) {
    {
      engine::MutexLock lock(m_mutex);
      m_posted.emplace_back(s, c);
    }
    const std::uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
  }

 private:
  Loop() : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    pthread_setname_np(pthread_self(), "KIRN.Socket");
    t_onCompletionThread = true;
    epoll_event events[64];
    while (true) {
      const int n = epoll_wait(m_epoll, events, 64, -1);
      for (int i = 0; i < n; ++i) {
        // epoll_event is packed: copy its fields out before taking references to them.
        const std::uint64_t id = events[i].data.u64;
        const std::uint32_t ready = events[i].events;
        if (id == 0) {
          std::uint64_t count = 0;
          (void)!read(m_wake, &count, sizeof count);
          continue;
        }
        std::shared_ptr<AsyncSocket> s;
        {
          engine::MutexLock lock(m_mutex);
          const auto it = m_sockets.find(id);
          if (it != m_sockets.end()) s = it->second.lock();
        }
        if (s) s->OnReady(ready);
      }
      std::deque<std::pair<std::weak_ptr<AsyncSocket>, SocketCompletion>> posted;
      {
        engine::MutexLock lock(m_mutex);
        posted.swap(m_posted);
      }
      for (auto& [weak, c] : posted) {
        if (auto s = weak.lock()) s->Complete(c);
      }
    }
  }

  const int m_epoll;
  const int m_wake;
  std::atomic<std::uint64_t> m_nextId{0};
  engine::Mutex m_mutex;
  std::unordered_map<std::uint64_t, std::weak_ptr<AsyncSocket>> m_sockets HOST_GUARDED_BY(m_mutex);
  std::deque<std::pair<std::weak_ptr<AsyncSocket>, SocketCompletion>> m_posted
      HOST_GUARDED_BY(m_mutex);
};

}  // namespace

std::string_view SocketErrorName(SocketError error) {
  switch (error) {
    case SocketError::Success:
      return "Success";
    case SocketError::OperationAborted:
      return "OperationAborted";
    case SocketError::ConnectionRefused:
      return "ConnectionRefused";
    case SocketError::ConnectionReset:
      return "ConnectionReset";
    case SocketError::ConnectionAborted:
      return "ConnectionAborted";
    case SocketError::TimedOut:
      return "TimedOut";
    case SocketError::HostNotFound:
      return "HostNotFound";
    case SocketError::NetworkUnreachable:
      return "NetworkUnreachable";
    case SocketError::HostUnreachable:
      return "HostUnreachable";
    case SocketError::Shutdown:
      return "Shutdown";
    case SocketError::SocketError:
      return "SocketError";
  }
  return "SocketError";
}

std::string_view SocketOperationName(SocketOperation op) {
  switch (op) {
    case SocketOperation::None:
      return "None";
    case SocketOperation::Connect:
      return "Connect";
    case SocketOperation::Disconnect:
      return "Disconnect";
    case SocketOperation::Receive:
      return "Receive";
    case SocketOperation::Send:
      return "Send";
  }
  return "None";
}

std::shared_ptr<AsyncSocket> AsyncSocket::Create(Handler handler) {
  return std::shared_ptr<AsyncSocket>(new AsyncSocket(std::move(handler), Loop::Get().NextId()));
}

AsyncSocket::~AsyncSocket() {
  engine::MutexLock lock(m_mutex);
  CloseLocked();
}

StartResult AsyncSocket::ConnectAsync(const std::string& host, int port, SocketCompletion* done) {
  *done = SocketCompletion{SocketOperation::Connect, SocketError::Success, 0};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (port < 0 || port > 65535 || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 ||
      !found) {
    if (found) freeaddrinfo(found);
    done->error = SocketError::HostNotFound;
    return StartResult::kCompleted;
  }
  engine::MutexLock lock(m_mutex);
  if (m_disposed) {
    freeaddrinfo(found);
    return StartResult::kDisposed;
  }
  if (m_fd >= 0) {
    freeaddrinfo(found);
    return StartResult::kInvalidOperation;
  }
  m_fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    freeaddrinfo(found);
    done->error = FromErrno(errno);
    return StartResult::kCompleted;
  }
  const int one = 1;
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_handle = m_fd;
  // Watched only once the connect started: a socket that has not begun to connect reads as hung
  // up, and that event must not pass for the connect's end.
  const int rc = connect(m_fd, found->ai_addr, found->ai_addrlen);
  const int err = rc == 0 ? 0 : errno;
  freeaddrinfo(found);
  if (rc == 0) {
    m_connected = true;
    Loop::Get().Add(shared_from_this(), m_fd, 0);
    return StartResult::kCompleted;
  }
  if (err == EINPROGRESS) {
    m_connectPending = true;
    Loop::Get().Add(shared_from_this(), m_fd, EPOLLOUT);
    return StartResult::kPending;
  }
  done->error = FromErrno(err);
  return StartResult::kCompleted;
}

bool AsyncSocket::TrySend(SocketCompletion* done) {
  msghdr message{};
  message.msg_iov = m_sendPieces.data();
  message.msg_iovlen = std::min<std::size_t>(m_sendPieces.size(), IOV_MAX);
  const ssize_t n = sendmsg(m_fd, &message, MSG_NOSIGNAL);
  if (n < 0 && WouldBlock(errno)) return false;
  *done = SocketCompletion{SocketOperation::Send, n < 0 ? FromErrno(errno) : SocketError::Success,
                           n < 0 ? 0 : static_cast<std::size_t>(n)};
  return true;
}

bool AsyncSocket::TryReceive(SocketCompletion* done) {
  if (m_readBegin == m_readEnd && m_recvLength < kReadAheadSize) {
    if (!m_readAhead) m_readAhead = std::make_unique<std::uint8_t[]>(kReadAheadSize);
    const ssize_t n = recv(m_fd, m_readAhead.get(), kReadAheadSize, 0);
    if (n < 0 && WouldBlock(errno)) return false;
    if (n <= 0) {
      *done = SocketCompletion{SocketOperation::Receive,
                               n < 0 ? FromErrno(errno) : SocketError::Success, 0};
      return true;
    }
    m_readBegin = 0;
    m_readEnd = static_cast<std::size_t>(n);
  }
  if (m_readBegin < m_readEnd) {
    const std::size_t take = std::min(m_recvLength, m_readEnd - m_readBegin);
    std::memcpy(m_recvData, m_readAhead.get() + m_readBegin, take);
    m_readBegin += take;
    *done = SocketCompletion{SocketOperation::Receive, SocketError::Success, take};
    return true;
  }
  // A receive as large as the read-ahead goes straight into the caller's buffer.
  const ssize_t n = recv(m_fd, m_recvData, m_recvLength, 0);
  if (n < 0 && WouldBlock(errno)) return false;
  *done =
      SocketCompletion{SocketOperation::Receive, n < 0 ? FromErrno(errno) : SocketError::Success,
                       n < 0 ? 0 : static_cast<std::size_t>(n)};
  return true;
}

StartResult AsyncSocket::SendAsync(std::span<const iovec> pieces, SocketCompletion* done) {
  engine::MutexLock lock(m_mutex);
  if (m_disposed || m_fd < 0) return StartResult::kDisposed;
  if (m_sendPending) return StartResult::kInvalidOperation;
  m_sendPieces.assign(pieces.begin(), pieces.end());
  if (t_onCompletionThread && TrySend(done)) return StartResult::kCompleted;
  m_sendPending = true;
  Rearm();
  return StartResult::kPending;
}

StartResult AsyncSocket::ReceiveAsync(std::uint8_t* data, std::size_t length,
                                      SocketCompletion* done) {
  engine::MutexLock lock(m_mutex);
  if (m_disposed || m_fd < 0) return StartResult::kDisposed;
  if (m_recvPending) return StartResult::kInvalidOperation;
  m_recvData = data;
  m_recvLength = length;
  if (TryReceive(done)) return StartResult::kCompleted;
  m_recvPending = true;
  Rearm();
  return StartResult::kPending;
}

void AsyncSocket::Rearm() {
  std::uint32_t events = 0;
  if (m_recvPending) events |= EPOLLIN | EPOLLRDHUP;
  if (m_sendPending || m_connectPending) events |= EPOLLOUT;
  if (events != 0 && m_fd >= 0) Loop::Get().Arm(m_id, m_fd, events);
}

void AsyncSocket::OnReady(std::uint32_t events) {
  std::vector<SocketCompletion> completions;
  {
    engine::MutexLock lock(m_mutex);
    if (m_disposed || m_fd < 0) return;
    const bool broken = (events & (EPOLLERR | EPOLLHUP)) != 0;
    if (m_connectPending && ((events & EPOLLOUT) || broken)) {
      // The event may be older than the socket's state: the connect has ended only when the
      // socket reports an error or has a peer.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
      bool ended = err != 0;
      if (!ended) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
          ended = true;
        } else {
          // No peer and no error: still connecting, unless the socket is hung up by now.
          pollfd now{m_fd, POLLOUT, 0};
          if (poll(&now, 1, 0) == 1 && (now.revents & (POLLHUP | POLLERR)) != 0) {
            err = ENOTCONN;
            ended = true;
          }
        }
      }
      if (ended) {
        m_connectPending = false;
        m_connected = err == 0;
        completions.push_back({SocketOperation::Connect, FromErrno(err), 0});
      }
    }
    SocketCompletion c;
    if (m_sendPending && ((events & EPOLLOUT) || broken) && TrySend(&c)) {
      m_sendPending = false;
      completions.push_back(c);
    }
    if (m_recvPending && ((events & (EPOLLIN | EPOLLRDHUP)) || broken) && TryReceive(&c)) {
      m_recvPending = false;
      completions.push_back(c);
    }
    Rearm();
  }
  for (const auto& c : completions) Complete(c);
}

void AsyncSocket::CancelConnect() {
  {
    engine::MutexLock lock(m_mutex);
    if (!m_connectPending) return;
    m_connectPending = false;
    CloseLocked();
  }
  Loop::Get().Post(shared_from_this(),
                   {SocketOperation::Connect, SocketError::OperationAborted, 0});
}

bool AsyncSocket::Connected() {
  engine::MutexLock lock(m_mutex);
  return m_connected && !m_disposed;
}

void AsyncSocket::Shutdown() {
  engine::MutexLock lock(m_mutex);
  if (!m_disposed && m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

void AsyncSocket::Close() {
  engine::MutexLock lock(m_mutex);
  CloseLocked();
}

void AsyncSocket::CloseLocked() {
  m_disposed = true;
  m_connected = false;
  m_connectPending = m_sendPending = m_recvPending = false;
  m_readBegin = m_readEnd = 0;
  if (m_fd >= 0) {
    Loop::Get().Remove(m_id, m_fd);
    close(m_fd);
    m_fd = -1;
  }
}

bool AsyncSocket::Disposed() {
  engine::MutexLock lock(m_mutex);
  return m_disposed;
}

std::int64_t AsyncSocket::Handle() {
  engine::MutexLock lock(m_mutex);
  return m_handle;
}

}  // namespace rpc
