// LoopbackServer: an HTTP server for one test, bound to 127.0.0.1 on a free port and run on a
// thread of its own (cpp-httplib).
//
//   testing_support::LoopbackServer server;
//   server.routes().Get("/text", [](const httplib::Request&, httplib::Response& res) {...});
//   server.Start();
//   auto req = engine::WebRequest::Get(server.Url("/text"));
//
// LoopbackServer(kTls) serves HTTPS with the build's test certificate (kTestCertFile, for
// 127.0.0.1 and localhost; a client trusts it by taking that file as its CA file).
//
// Add the routes and options on routes() before Start(); Start() returns once the server
// listens. The handlers run on the server's threads, so what they share with the test needs a
// lock or an atomic. The destructor stops the server and joins its thread. Idle kept-alive
// connections close after a second, so stopping does not wait long. Owned by the test; the
// methods are called from the test's thread.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

// The build's test certificate and its key (PEM), made by the openssl program at build time.
inline constexpr const char* kTestCertFile = HOST_TEST_CERT;
inline constexpr const char* kTestKeyFile = HOST_TEST_KEY;

class LoopbackServer {
 public:
  enum Scheme { kHttp, kTls };
  explicit LoopbackServer(Scheme scheme = kHttp);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The server, to add routes and options to before Start().
  httplib::Server& routes() { return *m_server; }

  // Binds a free loopback port, starts the server's thread and waits until it listens.
  void Start();
  // Stops the server and joins its thread; the destructor does it when the test has not.
  void Stop();

  int port() const { return m_port; }
  // "http://127.0.0.1:<port>" ("https://..." with kTls), and that followed by `path` ("/text").
  std::string BaseUrl() const;
  std::string Url(std::string_view path) const { return BaseUrl() + std::string(path); }

 private:
  bool m_tls = false;
  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
};

}  // namespace testing_support
