#include "testing/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace testing_support {

TcpListener::TcpListener(Options options) {
  m_fd =
      ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (options.nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (m_fd < 0) return;
  const int one = 1;
  ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set on the listener, the size is inherited by every accepted connection.
  if (options.receiveBuffer > 0) {
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::listen(m_fd, options.backlog) == 0 &&
      ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    m_port = ntohs(addr.sin_port);
  } else {
    ADD_FAILURE() << "the loopback listener found no free port";
  }
}

TcpListener::~TcpListener() {
  for (const int fd : m_accepted) ::close(fd);
  if (m_fd >= 0) ::close(m_fd);
}

int TcpListener::Accept() {
  const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Expected after Shutdown, and on a non-blocking listener with nothing waiting.
    if (!m_shutdown && errno != EAGAIN && errno != EWOULDBLOCK) {
      ADD_FAILURE() << "accept on the loopback listener failed";
    }
    return -1;
  }
  std::lock_guard lock(m_mutex);
  m_accepted.push_back(fd);
  return fd;
}

void TcpListener::Shutdown() {
  m_shutdown = true;
  ::shutdown(m_fd, SHUT_RDWR);
}

void TcpListener::Close(int fd) {
  std::lock_guard lock(m_mutex);
  const auto it = std::find(m_accepted.begin(), m_accepted.end(), fd);
  if (it == m_accepted.end()) return;
  m_accepted.erase(it);
  ::close(fd);
}

}  // namespace testing_support
