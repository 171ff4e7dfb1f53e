// GameServerFixture: a loopback game server for one test. It listens on 127.0.0.1 (a free port)
// and speaks the game-server frames (a 4-byte little-endian body length, then the body) with an
// envelope encoding of its own, written field by field here, so the tests check the client's
// bytes against an independent reader and writer.
//
//   testing_support::GameServerFixture server;                 // accepts connections
//   server.SetResponder([](const ServerFrame& f, GameServerFixture& s) { s.Push(f.id, {}); });
//   ... client connects to 127.0.0.1:server.port() ...
//   auto frame = server.NextFrame();                           // what the client sent
//   server.Push(0xB00132, payload);                            // a push to the client
//   server.SendBytes(garbage); server.Close(); server.Drop();  // scripted misbehaviour
//
// One thread of the fixture owns the sockets: it accepts (unless made with kNeverAccept), reads
// the client's frames, runs the responder for each, and writes what the test queued, in order
// (an action may wait a delay after the one before it). A new connection replaces the previous
// one. The test's thread queues actions and waits for frames; the responder runs on the fixture's
// thread. The destructor stops the thread and closes everything.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/tcp_listener.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// The few Protocol Buffers wire pieces the envelope needs, written by hand.
class ProtoWriter {
 public:
  // Varint field (negative values take ten bytes).
  ProtoWriter& Varint(int field, std::int64_t value);
  // Length-delimited field.
  ProtoWriter& Bytes(int field, std::span<const std::uint8_t> value);
  ProtoWriter& Text(int field, std::string_view value);
  const testing_support::Bytes& bytes() const { return m_bytes; }

 private:
  void Raw(std::uint64_t v);
  testing_support::Bytes m_bytes;
};

// One decoded field of a message: a varint value or a length-delimited block.
struct ProtoField {
  int number = 0;
  int wireType = 0;
  std::uint64_t varint = 0;
  testing_support::Bytes bytes;
};
// The fields of a message in order; none when the bytes are not a well-formed message.
std::optional<std::vector<ProtoField>> ReadProtoFields(std::span<const std::uint8_t> bytes);

// RawPacket{rawAny: RawAny{uri, raw, passThrough}}: the id as decimal text, the payload when
// given, the pass-through text when `passThrough`.
Bytes EncodeEnvelope(int id, const std::optional<Bytes>& raw, bool passThrough = true);
// The 4-byte little-endian length, then the body.
Bytes Frame(std::span<const std::uint8_t> body);
// ErrorResponse{code, message, data} (data absent when none).
Bytes EncodeErrorResponse(std::int32_t code, std::string_view message,
                          const std::optional<std::string>& data);

// One frame the client sent, as the fixture reads it.
struct ServerFrame {
  Bytes body;
  bool decoded = false;  // body held a RawPacket with a RawAny whose uri is a decimal id
  int id = 0;
  std::string uri;
  std::optional<std::string> passThrough;
  std::optional<Bytes> raw;
};
// The fixture's reading of one envelope body.
ServerFrame DecodeEnvelope(std::span<const std::uint8_t> body);

class GameServerFixture {
 public:
  enum class Mode { kAccept, kNeverAccept };
  using Responder = std::function<void(const ServerFrame& frame, GameServerFixture& server)>;

  explicit GameServerFixture(Mode mode = Mode::kAccept);
  ~GameServerFixture();
  GameServerFixture(const GameServerFixture&) = delete;
  GameServerFixture& operator=(const GameServerFixture&) = delete;

  int port() const { return m_listener.port(); }

  // Runs for every frame the client sends (on the fixture's thread), after it is recorded.
  void SetResponder(Responder responder);

  // Actions, done in order on the current connection; each waits `delayMs` after the one before.
  // A push: Frame(EncodeEnvelope(id, raw, false)).
  void Push(int id, const std::optional<Bytes>& raw, int delayMs = 0);
  void SendFrame(std::span<const std::uint8_t> body, int delayMs = 0);
  // Any bytes (garbage, a split or partial frame).
  void SendBytes(std::span<const std::uint8_t> bytes, int delayMs = 0);
  // Closes the connection in order (after what was queued before) / resets it at once.
  void Close(int delayMs = 0);
  void Drop(int delayMs = 0);
  // Stops or resumes reading the client's bytes (the client's sends then back up).
  void SetReading(bool reading);

  // The next frame the client sent, waiting up to `seconds`; none on time-out.
  std::optional<ServerFrame> NextFrame(double seconds = 10);
  // Waits up to `seconds` until `count` connections were accepted / the current one has ended
  // (closed by the client or by an action).
  bool WaitForConnections(int count, double seconds = 10);
  bool WaitForClientGone(double seconds = 10);
  int Connections() const;
  // Bytes read from the client so far, over all connections.
  std::int64_t BytesReceived() const;
  // Whether every queued action has been done.
  bool WaitForActionsDone(double seconds = 10);

 private:
  enum class Kind { kSend, kClose, kDrop };
  struct Action {
    Kind kind;
    Bytes bytes;
    int delayMs;
    std::chrono::steady_clock::time_point queued;
  };

  void Enqueue(Action action);
  void Run();
  void Wake();
  void CloseClient(bool reset);

  Mode m_mode;
  TcpListener m_listener;  // its own accepts are the fixture thread's, connections its own
  int m_wake[2] = {-1, -1};
  std::thread m_thread;

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_stop = false;
  bool m_reading = true;
  Responder m_responder;
  std::deque<Action> m_actions;
  std::deque<ServerFrame> m_frames;
  int m_connections = 0;
  bool m_clientOpen = false;
  std::int64_t m_bytesReceived = 0;
  bool m_busy = false;  // an action is under way

  // The fixture thread's own.
  int m_client = -1;
  Bytes m_inbox;
  std::size_t m_sent = 0;  // bytes of the front send action written so far
  std::chrono::steady_clock::time_point m_lastDone;
};

// Drains a socket client (anything with ProcessNewMessages(), as the frame loop does) until
// `done` holds or `seconds` of real time have passed (loopback I/O on the client's worker).
template <class Client>
bool DrainUntil(Client& client, const std::function<bool()>& done, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    client.ProcessNewMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testing_support
