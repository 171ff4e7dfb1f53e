// devserver: a local game server for the demo. Listens on 127.0.0.1, serves one connection at a
// time and answers the login, the ping and the time sync (tools/devserver/devserver.h).
//
//   devserver [--port N] [--drop-after SECONDS] [--seconds SECONDS]
//     --port        the port to listen on (default 9100)
//     --drop-after  close the first logged-in connection that many seconds after its login answer
//     --seconds     stop after that many seconds (default: run until killed)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devserver/devserver.h"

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
  std::optional<double> runFor;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const double value = std::strtod(argv[i + 1], nullptr);
    if (flag == "--port")
      port = static_cast<int>(value);
    else if (flag == "--drop-after")
      dropAfter = value;
    else if (flag == "--seconds")
      runFor = value;
    else {
      std::fprintf(stderr, "devserver: unknown option %s\n", argv[i]);
      return 2;
    }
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
  while (!expired()) {
    pollfd waitAccept{listener, POLLIN, 0};
    if (::poll(&waitAccept, 1, 200) <= 0) continue;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    std::printf("devserver: connection accepted\n");
    devserver::DevServer server(NowMs);
    std::optional<Clock::time_point> dropAt;
    char buf[4096];
    while (!expired()) {
      if (dropAt && Clock::now() >= *dropAt) {
        std::printf("devserver: dropping the connection\n");
        dropped = true;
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
          ok = ok && SendAll(client, devserver::DevServer::Frame(answer));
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
