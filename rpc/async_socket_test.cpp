// The socket's connect against loopback listeners.
#include "rpc/async_socket.h"

#include <gtest/gtest.h>
#include <sys/epoll.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/full_listener.h"

namespace rpc {
namespace {

using namespace std::chrono_literals;

// Records the completions the socket hands its handler.
class Completions {
 public:
  AsyncSocket::Handler Handler() {
    return [this](const SocketCompletion& c) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_got.push_back(c);
    };
  }
  std::vector<SocketCompletion> Got() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_got;
  }

 private:
  std::mutex m_mutex;
  std::vector<SocketCompletion> m_got;
};

// A readiness event older than the socket's state (a socket that has not begun to connect reads
// as hung up) must not end a connect still waiting for its answer.
TEST(AsyncSocketTest, AStaleEventDoesNotEndAPendingConnect) {
  testing_support::FullListener listener;
  ASSERT_TRUE(listener.full());
  const std::uint32_t cases[] = {EPOLLHUP, EPOLLOUT, EPOLLHUP | EPOLLOUT};
  for (const std::uint32_t events : cases) {
    Completions completions;
    auto socket = AsyncSocket::Create(completions.Handler());
    SocketCompletion done;
    ASSERT_EQ(socket->ConnectAsync("127.0.0.1", listener.port(), &done), StartResult::kPending)
        << events;
    socket->OnReady(events);
    EXPECT_TRUE(completions.Got().empty()) << events;
    EXPECT_FALSE(socket->Connected()) << events;

    // Still pending: a cancel ends it as aborted.
    socket->CancelConnect();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (completions.Got().empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
    const auto got = completions.Got();
    ASSERT_EQ(got.size(), 1u) << events;
    EXPECT_EQ(got[0].op, SocketOperation::Connect);
    EXPECT_EQ(got[0].error, SocketError::OperationAborted) << events;
  }
}

}  // namespace
}  // namespace rpc
