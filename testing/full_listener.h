// FullListener: a loopback listener that never accepts, its accept queue filled by connections of
// its own, so that a connect to it gets no answer (the system drops its SYN) and stays pending
// until the connecting side gives up. full() is false when the queue could not be filled within
// the bound. Any thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "testing/tcp_listener.h"

namespace testing_support {

class FullListener {
 public:
  explicit FullListener(std::chrono::milliseconds bound = std::chrono::seconds(10))
      : m_listener({.backlog = 1}) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(m_listener.port()));
    for (int i = 0; i < 8 && !m_full; ++i) {
      const auto [length, limit] = Queue();
      if (length > limit) {
        m_full = true;
        break;
      }
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      m_fillers.push_back(fd);
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(bound.count())) != 1) break;
      // The handshake's last step reaches the listener's queue a moment after the connect ends.
      const auto until = std::chrono::steady_clock::now() + bound;
      while (Queue().first == length && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  ~FullListener() {
    for (const int fd : m_fillers) ::close(fd);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  int port() const { return m_listener.port(); }
  bool full() const { return m_full; }

 private:
  // A listener's queue length and limit, which the system reports in tcpi_unacked and
  // tcpi_sacked.
  std::pair<std::uint32_t, std::uint32_t> Queue() const {
    tcp_info info{};
    socklen_t n = sizeof info;
    ::getsockopt(m_listener.fd(), IPPROTO_TCP, TCP_INFO, &info, &n);
    return {info.tcpi_unacked, info.tcpi_sacked};
  }

  TcpListener m_listener;
  bool m_full = false;
  std::vector<int> m_fillers;
};

}  // namespace testing_support
