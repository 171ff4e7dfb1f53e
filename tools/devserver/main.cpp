// devserver: a local game server for the demo. Listens on 127.0.0.1, serves one connection at a
// time and answers the login, the ping and the time sync (tools/devserver/devserver.h); with an
// HTTP or HTTPS port it also serves the start-up contract (tools/devserver/update_server.h).
//
//   devserver [--port N] [--drop-after SECONDS] [--kick-after SECONDS] [--delay MS]
//             [--seconds SECONDS]
//             [--http-port N] [--https-port N] [--cert FILE] [--key FILE] [--root DIR]
//             [--update-control FILE] [--client-version N] [--force 0|1] [--data-version N]
//             [--step FROM:TO]... [--cdn-step FROM:TO]... [--addr-code N] [--addr-msg TEXT]
//             [--fault PATH=KIND[:VALUE][@TIMES]]...
//     --port        the game server's port (default 9100), also answered as "server_port"
//     --drop-after  close the first logged-in connection that many seconds after its login answer
//     --kick-after  push a kick-out (result code -10009) that many seconds after the first login
//                   answer, once
//     --delay       hold every game-server answer that many milliseconds before sending it
//     --seconds     stop after that many seconds (default: run until killed)
//     --http-port, --https-port  serve the start-up contract there (0: a free port, printed);
//                   the address answer names the HTTPS port when there is one
//     --cert, --key the HTTPS certificate and key (default: the build's test certificate)
//     --root        the folder served under /res/ (package folders, CDN lists)
//     --update-control  serve this update-control document instead of the made one
//     --client-version, --force, --data-version, --step, --cdn-step  the made document
//     --addr-code, --addr-msg  the server-address answer's code and message (e.g. -9999)
//     --fault       a failure for a path: refuse[:STATUS], delay:MS, truncate:BYTES, wrongcrc,
//                   wrongsize; @TIMES for the first requests only
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/devserver/devserver.h"
#include "tools/devserver/update_server.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 9100;
  std::optional<double> dropAfter;
  std::optional<double> kickAfter;
  double delayMs = 0;
  std::optional<double> runFor;
  std::optional<int> httpPort;
  std::optional<int> httpsPort;
  std::string cert = DEVSERVER_DEFAULT_CERT;
  std::string key = DEVSERVER_DEFAULT_KEY;
  devserver::UpdateConfig config;
  auto steps = [](const char* text, std::vector<std::pair<int, int>>* out) {
    int from = 0;
    int to = 0;
    char sep = 0;
    if (std::sscanf(text, "%d%c%d", &from, &sep, &to) != 3 || sep != ':') return false;
    out->emplace_back(from, to);
    return true;
  };
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "devserver: %s needs a value\n", argv[i]);
      return 2;
    }
    const char* text = argv[i + 1];
    const double value = std::strtod(text, nullptr);
    bool ok = true;
    if (flag == "--port")
      port = static_cast<int>(value);
    else if (flag == "--drop-after")
      dropAfter = value;
    else if (flag == "--kick-after")
      kickAfter = value;
    else if (flag == "--delay")
      delayMs = value;
    else if (flag == "--seconds")
      runFor = value;
    else if (flag == "--http-port")
      httpPort = static_cast<int>(value);
    else if (flag == "--https-port")
      httpsPort = static_cast<int>(value);
    else if (flag == "--cert")
      cert = text;
    else if (flag == "--key")
      key = text;
    else if (flag == "--root")
      config.root = text;
    else if (flag == "--update-control")
      config.updateControlFile = text;
    else if (flag == "--client-version")
      config.clientVersion = static_cast<int>(value);
    else if (flag == "--force")
      config.force = value != 0;
    else if (flag == "--data-version")
      config.dataVersion = static_cast<int>(value);
    else if (flag == "--step")
      ok = steps(text, &config.steps);
    else if (flag == "--cdn-step")
      ok = steps(text, &config.cdnSteps);
    else if (flag == "--addr-code")
      config.addrCode = static_cast<int>(value);
    else if (flag == "--addr-msg")
      config.addrMessage = text;
    else if (flag == "--fault") {
      devserver::Fault fault;
      ok = devserver::ParseFault(text, &fault);
      if (ok) config.faults.push_back(std::move(fault));
    } else {
      std::fprintf(stderr, "devserver: unknown option %s\n", argv[i]);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "devserver: bad value for %s: %s\n", argv[i], text);
      return 2;
    }
  }
  config.gamePort = port;

  // The HTTP side runs on threads of its own; lines of all threads go out whole.
  static std::mutex printLock;
  auto say = [](const std::string& line) {
    std::lock_guard<std::mutex> lock(printLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  std::unique_ptr<devserver::UpdateServer> https;
  std::unique_ptr<devserver::UpdateServer> http;
  if (httpsPort) {
    https = std::make_unique<devserver::UpdateServer>(config, cert, key, say);
    if (!https->valid() || !https->Start(*httpsPort)) {
      std::fprintf(stderr, "devserver: cannot serve HTTPS on 127.0.0.1:%d (certificate %s)\n",
                   *httpsPort, cert.c_str());
      return 1;
    }
    say("devserver: HTTPS on " + https->BaseUrl());
    config.httpPort = https->port();
  }
  if (httpPort) {
    http = std::make_unique<devserver::UpdateServer>(config, say);
    if (!http->Start(*httpPort)) {
      std::fprintf(stderr, "devserver: cannot serve HTTP on 127.0.0.1:%d\n", *httpPort);
      return 1;
    }
    say("devserver: HTTP on " + http->BaseUrl());
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 4) != 0) {
    std::fprintf(stderr, "devserver: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("devserver: listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);

  const Clock::time_point start = Clock::now();
  auto expired = [&] {
    return runFor && std::chrono::duration<double>(Clock::now() - start).count() > *runFor;
  };
  bool dropped = false;
  bool kicked = false;
  while (!expired()) {
    pollfd waitAccept{listener, POLLIN, 0};
    if (::poll(&waitAccept, 1, 200) <= 0) continue;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    std::printf("devserver: connection accepted\n");
    devserver::DevServer server(NowMs);
    std::optional<Clock::time_point> dropAt;
    std::optional<Clock::time_point> kickAt;
    char buf[4096];
    while (!expired()) {
      if (dropAt && Clock::now() >= *dropAt) {
        std::printf("devserver: dropping the connection\n");
        dropped = true;
        break;
      }
      if (kickAt && Clock::now() >= *kickAt) {
        std::printf("devserver: kicking the player out\n");
        std::fflush(stdout);
        kicked = true;
        kickAt.reset();
        if (!SendAll(client,
                     devserver::DevServer::Frame(devserver::DevServer::KickoutPush(-10009))))
          break;
      }
      pollfd waitRead{client, POLLIN, 0};
      if (::poll(&waitRead, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) {
        std::printf("devserver: the client closed the connection\n");
        break;
      }
      std::vector<std::string> bodies;
      if (!server.Feed(std::string_view(buf, static_cast<std::size_t>(n)), &bodies)) {
        std::printf("devserver: a frame over the size limit, closing\n");
        break;
      }
      bool ok = true;
      for (const std::string& body : bodies) {
        std::string line;
        for (const std::string& answer : server.Answer(body, &line)) {
          if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delayMs));
          ok = ok && SendAll(client, devserver::DevServer::Frame(answer));
          if (line.rfind("devserver: login request", 0) == 0 && kickAfter && !kicked && !kickAt)
            kickAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(*kickAfter));
          if (line.rfind("devserver: login request", 0) == 0 && dropAfter && !dropped && !dropAt)
            dropAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(*dropAfter));
        }
        std::printf("%s\n", line.c_str());
      }
      std::fflush(stdout);
      if (!ok) break;
    }
    ::close(client);
    std::fflush(stdout);
  }
  ::close(listener);
  return 0;
}
