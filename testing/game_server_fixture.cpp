#include "testing/game_server_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

bool ReadVarint(std::span<const std::uint8_t> bytes, std::size_t& pos, std::uint64_t& out) {
  out = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos >= bytes.size()) return false;
    const std::uint8_t b = bytes[pos++];
    out |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

std::string ToText(const Bytes& b) { return std::string(b.begin(), b.end()); }

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

void ProtoWriter::Raw(std::uint64_t v) {
  while (v >= 0x80) {
    m_bytes.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  m_bytes.push_back(static_cast<std::uint8_t>(v));
}

ProtoWriter& ProtoWriter::Varint(int field, std::int64_t value) {
  Raw(static_cast<std::uint64_t>(field) << 3);
  Raw(static_cast<std::uint64_t>(value));
  return *this;
}

ProtoWriter& ProtoWriter::Bytes(int field, std::span<const std::uint8_t> value) {
  Raw(static_cast<std::uint64_t>(field) << 3 | 2);
  Raw(value.size());
  m_bytes.insert(m_bytes.end(), value.begin(), value.end());
  return *this;
}

ProtoWriter& ProtoWriter::Text(int field, std::string_view value) {
  return Bytes(field, {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
}

std::optional<std::vector<ProtoField>> ReadProtoFields(std::span<const std::uint8_t> bytes) {
  std::vector<ProtoField> fields;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::uint64_t key = 0;
    if (!ReadVarint(bytes, pos, key) || (key >> 3) == 0 || (key >> 3) > 0x1FFFFFFF) {
      return std::nullopt;
    }
    ProtoField f;
    f.number = static_cast<int>(key >> 3);
    f.wireType = static_cast<int>(key & 7);
    switch (f.wireType) {
      case 0:
        if (!ReadVarint(bytes, pos, f.varint)) return std::nullopt;
        break;
      case 1:
      case 5: {
        const std::size_t n = f.wireType == 1 ? 8 : 4;
        if (bytes.size() - pos < n) return std::nullopt;
        pos += n;
        break;
      }
      case 2: {
        std::uint64_t n = 0;
        if (!ReadVarint(bytes, pos, n) || n > bytes.size() - pos) return std::nullopt;
        f.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                       bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        break;
      }
      default:
        return std::nullopt;
    }
    fields.push_back(std::move(f));
  }
  return fields;
}

Bytes EncodeEnvelope(int id, const std::optional<Bytes>& raw, bool passThrough) {
  const std::string text = std::to_string(id);
  ProtoWriter any;
  any.Text(1, text);
  if (raw) any.Bytes(2, *raw);
  if (passThrough) any.Text(3, text);
  ProtoWriter packet;
  packet.Bytes(20, any.bytes());
  return packet.bytes();
}

Bytes Frame(std::span<const std::uint8_t> body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  Bytes out{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes EncodeErrorResponse(std::int32_t code, std::string_view message,
                          const std::optional<std::string>& data) {
  ProtoWriter w;
  if (code != 0) w.Varint(1, code);
  if (!message.empty()) w.Text(2, message);
  if (data) w.Text(3, *data);
  return w.bytes();
}

ServerFrame DecodeEnvelope(std::span<const std::uint8_t> body) {
  ServerFrame frame;
  frame.body.assign(body.begin(), body.end());
  const auto packet = ReadProtoFields(body);
  if (!packet) return frame;
  const ProtoField* anyField = nullptr;
  for (const ProtoField& f : *packet) {
    if (f.number == 20 && f.wireType == 2) anyField = &f;
  }
  if (anyField == nullptr) return frame;
  const auto any = ReadProtoFields(anyField->bytes);
  if (!any) return frame;
  for (const ProtoField& f : *any) {
    if (f.wireType != 2) continue;
    if (f.number == 1) frame.uri = ToText(f.bytes);
    if (f.number == 2) frame.raw = f.bytes;
    if (f.number == 3) frame.passThrough = ToText(f.bytes);
  }
  const char* end = frame.uri.data() + frame.uri.size();
  const auto [ptr, ec] = std::from_chars(frame.uri.data(), end, frame.id);
  frame.decoded = !frame.uri.empty() && ec == std::errc() && ptr == end;
  return frame;
}

GameServerFixture::GameServerFixture(Mode mode) : m_mode(mode), m_listener({.nonBlocking = true}) {
  if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) m_wake[0] = m_wake[1] = -1;
  m_lastDone = Clock::now();
  m_thread = std::thread([this] { Run(); });
}

GameServerFixture::~GameServerFixture() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  Wake();
  m_thread.join();
  if (m_client >= 0) ::close(m_client);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

void GameServerFixture::Wake() {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
}

void GameServerFixture::SetResponder(Responder responder) {
  std::lock_guard lock(m_mutex);
  m_responder = std::move(responder);
}

void GameServerFixture::Enqueue(Action action) {
  action.queued = Clock::now();
  {
    std::lock_guard lock(m_mutex);
    m_actions.push_back(std::move(action));
  }
  Wake();
}

void GameServerFixture::Push(int id, const std::optional<Bytes>& raw, int delayMs) {
  SendFrame(EncodeEnvelope(id, raw, false), delayMs);
}

void GameServerFixture::SendFrame(std::span<const std::uint8_t> body, int delayMs) {
  Enqueue({Kind::kSend, Frame(body), delayMs, {}});
}

void GameServerFixture::SendBytes(std::span<const std::uint8_t> bytes, int delayMs) {
  Enqueue({Kind::kSend, Bytes(bytes.begin(), bytes.end()), delayMs, {}});
}

void GameServerFixture::Close(int delayMs) { Enqueue({Kind::kClose, {}, delayMs, {}}); }
void GameServerFixture::Drop(int delayMs) { Enqueue({Kind::kDrop, {}, delayMs, {}}); }

void GameServerFixture::SetReading(bool reading) {
  {
    std::lock_guard lock(m_mutex);
    m_reading = reading;
  }
  Wake();
}

std::optional<ServerFrame> GameServerFixture::NextFrame(double seconds) {
  std::unique_lock lock(m_mutex);
  if (!m_cv.wait_for(lock, Seconds(seconds), [this] { return !m_frames.empty(); })) {
    return std::nullopt;
  }
  ServerFrame frame = std::move(m_frames.front());
  m_frames.pop_front();
  return frame;
}

bool GameServerFixture::WaitForConnections(int count, double seconds) {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, Seconds(seconds), [&] { return m_connections >= count; });
}

bool GameServerFixture::WaitForClientGone(double seconds) {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, Seconds(seconds), [&] { return m_connections > 0 && !m_clientOpen; });
}

bool GameServerFixture::WaitForActionsDone(double seconds) {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, Seconds(seconds), [&] { return m_actions.empty() && !m_busy; });
}

int GameServerFixture::Connections() const {
  std::lock_guard lock(m_mutex);
  return m_connections;
}

std::int64_t GameServerFixture::BytesReceived() const {
  std::lock_guard lock(m_mutex);
  return m_bytesReceived;
}

void GameServerFixture::CloseClient(bool reset) {
  if (m_client < 0) return;
  if (reset) {
    linger l{1, 0};
    ::setsockopt(m_client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  } else {
    ::shutdown(m_client, SHUT_RDWR);
  }
  ::close(m_client);
  m_client = -1;
  m_inbox.clear();
  m_sent = 0;
  std::lock_guard lock(m_mutex);
  m_clientOpen = false;
  m_cv.notify_all();
}

void GameServerFixture::Run() {
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    bool reading = true;
    const Action* front = nullptr;
    Clock::time_point due{};
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) return;
      reading = m_reading;
      if (!m_actions.empty()) {
        front = &m_actions.front();
        due = std::max(front->queued, m_lastDone) + std::chrono::milliseconds(front->delayMs);
      }
    }
    // The front action stays in place until it is done; only this thread pops it.
    const Clock::time_point now = Clock::now();
    const bool actionDue =
        front != nullptr && now >= due && (m_client >= 0 || front->kind != Kind::kSend);
    int timeoutMs = -1;
    if (front != nullptr && !actionDue) {
      timeoutMs = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1);
      if (m_client < 0) timeoutMs = std::max(timeoutMs, 5);
    }
    if (actionDue) timeoutMs = 0;

    pollfd fds[3];
    int n = 0;
    fds[n++] = {m_wake[0], POLLIN, 0};
    const int listenIdx = m_mode == Mode::kAccept ? n : -1;
    if (listenIdx >= 0) fds[n++] = {m_listener.fd(), POLLIN, 0};
    const int clientIdx = m_client >= 0 ? n : -1;
    if (clientIdx >= 0) {
      short events = reading ? POLLIN : 0;
      if (actionDue && front->kind == Kind::kSend) events |= POLLOUT;
      fds[n++] = {m_client, events, 0};
    }
    if (::poll(fds, static_cast<nfds_t>(n), timeoutMs) < 0 && errno != EINTR) return;

    if (fds[0].revents & POLLIN) {
      char sink[64];
      while (::read(m_wake[0], sink, sizeof sink) > 0) {
      }
    }
    if (listenIdx >= 0 && (fds[listenIdx].revents & POLLIN)) {
      const int fd = ::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        CloseClient(false);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_client = fd;
        std::lock_guard lock(m_mutex);
        ++m_connections;
        m_clientOpen = true;
        m_cv.notify_all();
        continue;
      }
    }
    if (clientIdx >= 0 && m_client >= 0 &&
        (fds[clientIdx].revents & (POLLIN | POLLHUP | POLLERR)) && reading) {
      const ssize_t got = ::recv(m_client, chunk.data(), chunk.size(), 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        CloseClient(false);
        continue;
      }
      if (got > 0) {
        m_inbox.insert(m_inbox.end(), chunk.begin(), chunk.begin() + got);
        {
          std::lock_guard lock(m_mutex);
          m_bytesReceived += got;
        }
        std::size_t pos = 0;
        while (m_inbox.size() - pos >= 4) {
          const std::uint8_t* b = m_inbox.data() + pos;
          const std::uint32_t len =
              b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
          if (m_inbox.size() - pos - 4 < len) break;
          ServerFrame frame = DecodeEnvelope({b + 4, len});
          pos += 4 + len;
          Responder responder;
          {
            std::lock_guard lock(m_mutex);
            responder = m_responder;
          }
          if (responder) responder(frame, *this);
          std::lock_guard lock(m_mutex);
          m_frames.push_back(std::move(frame));
          m_cv.notify_all();
        }
        m_inbox.erase(m_inbox.begin(), m_inbox.begin() + static_cast<std::ptrdiff_t>(pos));
      }
    }
    if (!actionDue) continue;
    bool done = false;
    switch (front->kind) {
      case Kind::kSend: {
        if (m_client < 0) break;
        {
          std::lock_guard lock(m_mutex);
          m_busy = true;
        }
        const ssize_t put = ::send(m_client, front->bytes.data() + m_sent,
                                   front->bytes.size() - m_sent, MSG_NOSIGNAL);
        if (put > 0) m_sent += static_cast<std::size_t>(put);
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
          CloseClient(false);
          done = true;
        }
        if (m_sent == front->bytes.size()) done = true;
        break;
      }
      case Kind::kClose:
        CloseClient(false);
        done = true;
        break;
      case Kind::kDrop:
        CloseClient(true);
        done = true;
        break;
    }
    if (done) {
      m_sent = 0;
      m_lastDone = Clock::now();
      std::lock_guard lock(m_mutex);
      m_actions.pop_front();
      m_busy = false;
      m_cv.notify_all();
    }
  }
}

}  // namespace testing_support
