#include "testing/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace testing_support {

LoopbackServer::LoopbackServer(Scheme scheme) : m_tls(scheme == kTls) {
  if (m_tls) {
    m_server = std::make_unique<httplib::SSLServer>(kTestCertFile, kTestKeyFile);
    if (!m_server->is_valid()) ADD_FAILURE() << "the test certificate cannot be loaded";
  } else {
    m_server = std::make_unique<httplib::Server>();
  }
  m_server->set_tcp_nodelay(true);
  m_server->set_keep_alive_timeout(1);
  m_server->set_read_timeout(0, 200000);
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Start() {
  if (m_thread.joinable()) return;
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) {
    ADD_FAILURE() << "the loopback server found no free port";
    return;
  }
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // A stop that comes before the server listens is lost, and requests sent earlier would find
  // nothing: wait until it runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!m_server->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the loopback server did not start listening";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackServer::Stop() {
  if (!m_thread.joinable()) return;
  m_server->stop();
  m_thread.join();
}

std::string LoopbackServer::BaseUrl() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

}  // namespace testing_support
