// idle_client: the reference for the host's idle lobby. A plain program that does what the host
// must do while it idles in the lobby and nothing more: one TCP connection to the game server, the
// login, a loop of 30 turns a second (sleeping between turns and reading what has arrived without
// blocking) and a ping every 5 seconds. It prints "idle_client: in the lobby" when the login's
// answer has come, and ends after --seconds of that.
//
//   idle_client --port PORT [--seconds S]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "schema/envelope.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "tools/devserver/devserver.h"

namespace {

namespace cfg = Velotra::Common::Config;
using Clock = std::chrono::steady_clock;

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool SendMessage(int fd, int id, std::string_view body) {
  std::string envelope;
  if (!schema::WrapPacket(id, body, schema::PassThrough::kIdText, &envelope).ok()) return false;
  return SendAll(fd, devserver::DevServer::Frame(envelope));
}

// The message ids of the frames that have arrived; false when the connection is gone.
bool Drain(int fd, std::string* buffer, std::vector<int>* ids) {
  char chunk[4096];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      buffer->append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return false;
  }
  while (buffer->size() >= 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(buffer->data());
    const size_t length = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<size_t>(b[3]) << 24);
    if (length > devserver::DevServer::kMaxFrame) return false;
    if (buffer->size() < 4 + length) break;
    schema::ReceivedPacket packet;
    if (schema::UnwrapPacket(std::string_view(*buffer).substr(4, length), &packet).ok())
      ids->push_back(packet.msg_id);
    buffer->erase(0, 4 + length);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  double seconds = 15;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--port") port = std::atoi(argv[i + 1]);
    if (option == "--seconds") seconds = std::atof(argv[i + 1]);
  }
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "usage: idle_client --port PORT [--seconds S]\n");
    return 2;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "idle_client: cannot connect to port %d\n", port);
    return 1;
  }
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  cfg::PBLoginRequest login;
  login.set_serverid(1);
  login.mutable_bindinfo()->set_type(1);
  login.mutable_bindinfo()->set_key("idle-client");
  if (!SendMessage(fd, cfg::SC_MSG_Login_Request, login.SerializeAsString())) return 1;

  const auto turn = std::chrono::microseconds(1'000'000 / 30);
  const auto pingEvery = std::chrono::seconds(5);
  std::string buffer;
  std::vector<int> ids;
  bool inLobby = false;
  auto next = Clock::now();
  auto end = Clock::time_point::max();
  auto nextPing = Clock::time_point::max();
  while (Clock::now() < end) {
    next += turn;
    std::this_thread::sleep_until(next);
    ids.clear();
    if (!Drain(fd, &buffer, &ids)) {
      std::fprintf(stderr, "idle_client: the server closed the connection\n");
      return 1;
    }
    for (int id : ids) {
      if (id != cfg::SC_MSG_Login_Response || inLobby) continue;
      inLobby = true;
      std::printf("idle_client: in the lobby\n");
      std::fflush(stdout);
      end = Clock::now() +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      nextPing = Clock::now() + pingEvery;
    }
    if (Clock::now() >= nextPing) {
      if (!SendMessage(fd, cfg::MSG_Ping, std::string("\x08\x05", 2))) return 1;
      nextPing += pingEvery;
    }
  }
  ::close(fd);
  return 0;
}
