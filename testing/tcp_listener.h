// TcpListener: a plain TCP socket listening on 127.0.0.1 and a free port, for tests of clients
// of TCP servers. The test (or a server thread of its own) accepts the connections it wants
// and does with them what the case needs: hold them, close them, read and answer.
//
//   testing_support::TcpListener listener;
//   client.Connect("127.0.0.1", listener.port());
//   const int peer = listener.Accept();   // blocks until the client's connection comes
//   ::send(peer, ...);
//
// Options: the accept queue's length, a receive buffer size for the accepted connections (so that
// a client's sends fill up and stop part-way), a non-blocking listening socket for a server's own
// poll loop (fd()). A listener that cannot listen, or an accept that fails unasked, fails the test;
// port() is then 0, which a client fails to reach.
//
// Accepted descriptors stay owned by the listener and are closed with it. Accept may be called on
// one thread while Shutdown, from another, ends it; the rest is for the owning thread.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace testing_support {

class TcpListener {
 public:
  struct Options {
    int backlog = 8;
    int receiveBuffer = 0;  // > 0: SO_RCVBUF of the accepted connections
    bool nonBlocking = false;
  };

  TcpListener() : TcpListener(Options{}) {}
  explicit TcpListener(Options options);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int port() const { return m_port; }
  // The listening socket (owned by the listener).
  int fd() const { return m_fd; }

  // The next connection: blocks until one comes; -1 after Shutdown, or at once on a non-blocking
  // listener with none waiting. Owned by the listener.
  int Accept();
  // Ends a blocked Accept, and refuses connections from then on.
  void Shutdown();
  // Closes an accepted connection before the listener goes (the descriptor is forgotten).
  void Close(int fd);

 private:
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_shutdown{false};
  std::mutex m_mutex;
  std::vector<int> m_accepted;
};

}  // namespace testing_support
