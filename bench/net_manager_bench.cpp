// The game-server connection over loopback TCP, per message, in batches of 10,000 (a steady
// stream: the worker's idle wait between batches counts once per batch):
//   - a 200-byte request from SendBuffer (envelope, send stream, queue) to its bytes read by the
//     server;
//   - a received 200-byte frame from the server's write to its Lua handler (worker, queue, the
//     per-frame drain, envelope, dispatch, the Lua call);
// beside the same frames written and read with plain socket calls on the same kind of
// connection; and the main thread's share of each alone: SendBuffer up to the queued stream, and
// one received frame from OnNewMessage to its Lua handler.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/lua_state.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "foundation/log_manager.h"
#include "net/game_socket_client.h"
#include "net/net_manager.h"
#include "schema/envelope.h"

namespace {

constexpr int kBatch = 10000;
constexpr int kPayload = 200;
constexpr int kMsgId = 21003001;  // not a tracked id: nothing waits for an answer

std::vector<std::uint8_t> Payload() { return std::vector<std::uint8_t>(kPayload, 0x5a); }

// The frame a server sends for one message: length, then the envelope of a 200-byte body.
std::vector<std::uint8_t> ServerFrame() {
  std::string packet;
  const std::string body(kPayload, 'b');
  if (!schema::WrapPacket(kMsgId, body, schema::PassThrough::kNone, &packet))
    throw std::runtime_error("envelope");
  std::vector<std::uint8_t> frame(4);
  const auto n = static_cast<std::uint32_t>(packet.size());
  for (int i = 0; i < 4; ++i)
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  frame.insert(frame.end(), packet.begin(), packet.end());
  return frame;
}

std::vector<std::uint8_t> Batch(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> batch;
  batch.reserve(frame.size() * kBatch);
  for (int i = 0; i < kBatch; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
  return batch;
}

// A short wait that leaves the processor to the threads being waited for.
void Wait() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A loopback server for one client: one thread counts what the client sends, another writes
// batches on request.
class LoopbackPeer {
 public:
  LoopbackPeer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 1) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("listen");
    m_port = ntohs(addr.sin_port);
    m_reader = std::thread([this] { Read(); });
  }
  ~LoopbackPeer() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_cv.notify_all();
    if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_reader.joinable()) m_reader.join();
    if (m_writer.joinable()) m_writer.join();
    if (m_client >= 0) ::close(m_client);
    ::close(m_listen);
  }
  int port() const { return m_port; }
  std::int64_t received() const { return m_received.load(std::memory_order_acquire); }
  bool connected() const { return m_connected.load(std::memory_order_acquire); }
  // Queues one write of `bytes` (the writer thread does it).
  void Write(const std::vector<std::uint8_t>* bytes) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pending.push_back(bytes);
    }
    m_cv.notify_all();
  }

 private:
  void Read() {
    m_client = ::accept(m_listen, nullptr, nullptr);
    if (m_client < 0) return;
    int one = 1;
    ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_connected.store(true, std::memory_order_release);
    m_writer = std::thread([this] { WriteLoop(); });
    std::vector<std::uint8_t> buf(1 << 16);
    for (;;) {
      const ssize_t n = ::recv(m_client, buf.data(), buf.size(), 0);
      if (n <= 0) return;
      m_received.fetch_add(n, std::memory_order_acq_rel);
    }
  }
  void WriteLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_cv.wait(lock, [&] { return m_stop || !m_pending.empty(); });
      if (m_stop) return;
      const std::vector<std::uint8_t>* bytes = m_pending.front();
      m_pending.erase(m_pending.begin());
      lock.unlock();
      SendAll(m_client, bytes->data(), bytes->size());
      lock.lock();
    }
  }

  int m_listen = -1;
  int m_client = -1;
  int m_port = 0;
  std::atomic<std::int64_t> m_received{0};
  std::atomic<bool> m_connected{false};
  std::thread m_reader;
  std::thread m_writer;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_stop = false;
  std::vector<const std::vector<std::uint8_t>*> m_pending;
};

// An engine (the connection's clock) and the connection, connected to a loopback peer.
struct World {
  World() {
    engine::Debug::SetEcho(false);
    foundation::LogManager::ResetForTesting();
    net::NetManager::ResetForTesting();
    eng = std::make_unique<engine::Engine>();
    net::GameSocketClient::funcMessageToBytes.Fill([](int id) {
      std::string packet;
      if (!schema::WrapPacket(id, std::nullopt, schema::PassThrough::kNone, &packet))
        return std::vector<std::uint8_t>();
      return std::vector<std::uint8_t>(packet.begin(), packet.end());
    });
    net::NetManager* n = net::NetManager::GetInstance();
    n->Register(-3, net::MsgStreamCallbackDelegate(
                        [this](int, int, net::BitMemStream&) { connected = true; }));
    if (!n->ConnectServer("127.0.0.1", peer.port())) throw std::runtime_error("connect");
    while (!connected || !peer.connected()) {
      n->ProcessNewMessages();
      std::this_thread::yield();
    }
  }
  ~World() {
    net::NetManager::ResetForTesting();
    net::GameSocketClient::funcMessageToBytes.Reset();
    eng.reset();
    foundation::LogManager::ResetForTesting();
  }
  LoopbackPeer peer;
  std::unique_ptr<engine::Engine> eng;
  bool connected = false;
};

void PerMessage(benchmark::State& state) {
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SendBuffer200ByteRequestToTheSocket(benchmark::State& state) {
  World world;
  net::NetManager* n = net::NetManager::GetInstance();
  const std::vector<std::uint8_t> payload = Payload();
  // One request's bytes on the wire, measured once.
  n->SendBuffer(kMsgId, payload, false);
  while (world.peer.received() == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t frameBytes = world.peer.received();
  std::int64_t expected = frameBytes;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) n->SendBuffer(kMsgId, payload, false);
    expected += frameBytes * kBatch;
    while (world.peer.received() < expected) Wait();
  }
  state.counters["frame_bytes"] = static_cast<double>(frameBytes);
  PerMessage(state);
}
BENCHMARK(BM_SendBuffer200ByteRequestToTheSocket)->UseRealTime();

void BM_ReceivedFrameToItsLuaHandler(benchmark::State& state) {
  World world;
  net::NetManager* n = net::NetManager::GetInstance();
  bridge::LuaState lua;
  lua.DoString("handled = 0 function OnMessage(id, retcode, bytes) handled = handled + 1 end");
  lua_State* L = lua.L();
  lua_getglobal(L, "OnMessage");
  n->Register(kMsgId, bridge::LuaFunction(L, -1));
  lua_pop(L, 1);
  const std::vector<std::uint8_t> batch = Batch(ServerFrame());
  auto handled = [&] {
    lua_getglobal(L, "handled");
    const auto v = static_cast<std::int64_t>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
  };
  std::int64_t expected = 0;
  for (auto _ : state) {
    world.peer.Write(&batch);
    expected += kBatch;
    while (handled() < expected) {
      if (n->ProcessNewMessages() == 0) Wait();
    }
  }
  PerMessage(state);
}
BENCHMARK(BM_ReceivedFrameToItsLuaHandler)->UseRealTime();

// The main thread's share of a request: the envelope, a pooled send stream, the queue. Timed in
// runs of 20 requests (the send pool's size), each run once the worker has sent the one before.
void BM_SendBuffer200ByteRequestMainThreadShare(benchmark::State& state) {
  World world;
  net::NetManager* n = net::NetManager::GetInstance();
  const std::vector<std::uint8_t> payload = Payload();
  constexpr int kRun = net::GameSocketClient::SEND_QUEUE_SIZE;
  std::int64_t expected = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRun; ++i) n->SendBuffer(kMsgId, payload, false);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    expected += 231 * kRun;
    while (world.peer.received() < expected) Wait();
  }
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRun,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SendBuffer200ByteRequestMainThreadShare)->UseManualTime()->Iterations(300);

// The main thread's share of a received frame: the envelope, the body as a blob, the dispatch and
// the Lua call with the bytes.
void BM_OnNewMessage200ByteFrameToItsLuaHandler(benchmark::State& state) {
  World world;
  net::NetManager* n = net::NetManager::GetInstance();
  bridge::LuaState lua;
  lua.DoString("handled = 0 function OnMessage(id, retcode, bytes) handled = handled + 1 end");
  lua_State* L = lua.L();
  lua_getglobal(L, "OnMessage");
  n->Register(kMsgId, bridge::LuaFunction(L, -1));
  lua_pop(L, 1);
  const std::vector<std::uint8_t> frame = ServerFrame();
  net::BitMemStream stream(true);
  for (auto _ : state) {
    stream.LoadBytes(frame, 4, static_cast<int>(frame.size()) - 4);
    n->OnNewMessage(stream);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnNewMessage200ByteFrameToItsLuaHandler);

// The reference: the same frames over a plain loopback connection, written by one thread and
// read by another with plain socket calls.
void BM_PlainSocketWrite200ByteFrames(benchmark::State& state) {
  LoopbackPeer peer;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(peer.port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    state.SkipWithError("connect");
    return;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const std::vector<std::uint8_t> frame = ServerFrame();
  std::int64_t expected = 0;
  for (auto _ : state) {
    // One send call per frame, as the worker makes them.
    for (int i = 0; i < kBatch; ++i) SendAll(fd, frame.data(), frame.size());
    expected += static_cast<std::int64_t>(frame.size()) * kBatch;
    while (peer.received() < expected) Wait();
  }
  ::close(fd);
  PerMessage(state);
}
BENCHMARK(BM_PlainSocketWrite200ByteFrames)->UseRealTime();

void BM_PlainSocketRead200ByteFrames(benchmark::State& state) {
  LoopbackPeer peer;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(peer.port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    state.SkipWithError("connect");
    return;
  }
  while (!peer.connected()) std::this_thread::yield();
  const std::vector<std::uint8_t> frame = ServerFrame();
  const std::vector<std::uint8_t> batch = Batch(frame);
  std::vector<std::uint8_t> buf(frame.size());
  for (auto _ : state) {
    peer.Write(&batch);
    // Length, then body, as the worker asks for them.
    for (int i = 0; i < kBatch; ++i) {
      for (const std::size_t want : {std::size_t{4}, frame.size() - 4}) {
        for (std::size_t got = 0; got < want;) {
          const ssize_t n = ::recv(fd, buf.data() + got, want - got, 0);
          if (n <= 0) {
            state.SkipWithError("recv");
            ::close(fd);
            return;
          }
          got += static_cast<std::size_t>(n);
        }
      }
    }
  }
  ::close(fd);
  PerMessage(state);
}
BENCHMARK(BM_PlainSocketRead200ByteFrames)->UseRealTime();

}  // namespace
