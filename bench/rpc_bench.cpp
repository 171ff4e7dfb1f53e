// The RPC payload codec beside msgpack-cxx on the same 2 KiB map, and two-way quests over loopback
// against a small echo server (answers per second, 256 quests in flight per round).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <msgpack.hpp>
#include <mutex>
#include <string>
#include <thread>

#include "rpc/client_engine.h"
#include "rpc/msg_packer.h"
#include "rpc/msg_unpacker.h"
#include "rpc/tcp_client.h"

namespace {

// About 2 KiB: 48 entries of numbers, texts, a float and small lists.
rpc::Map Map2K() {
  rpc::Map m;
  for (int i = 0; i < 48; ++i) {
    const std::string key = "field_" + std::to_string(i);
    switch (i % 4) {
      case 0:
        m.emplace(rpc::Value(key), rpc::Value(std::int64_t{1} << (i % 40)));
        break;
      case 1:
        m.emplace(rpc::Value(key), rpc::Value("value text number " + std::to_string(i)));
        break;
      case 2:
        m.emplace(rpc::Value(key), rpc::Value(0.5 * i));
        break;
      default:
        m.emplace(rpc::Value(key), rpc::Value(rpc::List{rpc::Value(i), rpc::Value(-i),
                                                        rpc::Value("x"), rpc::Value(true)}));
        break;
    }
  }
  return m;
}

rpc::Bytes Map2KBytes() {
  rpc::Bytes b;
  rpc::MsgPacker::Pack(b, rpc::Value(Map2K()));
  return b;
}

void BM_RpcPackMap2K(benchmark::State& state) {
  const rpc::Value v(Map2K());
  rpc::Bytes out;
  for (auto _ : state) {
    out.clear();
    rpc::MsgPacker::Pack(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_RpcPackMap2K);

void BM_MsgpackCxxPackMap2K(benchmark::State& state) {
  const rpc::Bytes bytes = Map2KBytes();
  const msgpack::object_handle oh =
      msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  msgpack::sbuffer out;
  for (auto _ : state) {
    out.clear();
    msgpack::pack(out, oh.get());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_MsgpackCxxPackMap2K);

void BM_RpcUnpackMap2K(benchmark::State& state) {
  const rpc::Bytes bytes = Map2KBytes();
  for (auto _ : state) {
    auto m = rpc::MsgUnpacker::Unpack(bytes);
    benchmark::DoNotOptimize(m.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RpcUnpackMap2K);

void BM_MsgpackCxxUnpackMap2K(benchmark::State& state) {
  const rpc::Bytes bytes = Map2KBytes();
  for (auto _ : state) {
    msgpack::object_handle oh =
        msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    benchmark::DoNotOptimize(oh.get().type);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MsgpackCxxUnpackMap2K);

// Both ways, as a connection does for a request and its answer.
void BM_RpcRoundTripMap2K(benchmark::State& state) {
  const rpc::Value v(Map2K());
  rpc::Bytes out;
  for (auto _ : state) {
    out.clear();
    rpc::MsgPacker::Pack(out, v);
    auto m = rpc::MsgUnpacker::Unpack(out);
    benchmark::DoNotOptimize(m.ok());
  }
}
BENCHMARK(BM_RpcRoundTripMap2K);

void BM_MsgpackCxxRoundTripMap2K(benchmark::State& state) {
  const rpc::Bytes bytes = Map2KBytes();
  const msgpack::object_handle source =
      msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  msgpack::sbuffer out;
  for (auto _ : state) {
    out.clear();
    msgpack::pack(out, source.get());
    msgpack::object_handle oh = msgpack::unpack(out.data(), out.size());
    benchmark::DoNotOptimize(oh.get().type);
  }
}
BENCHMARK(BM_MsgpackCxxRoundTripMap2K);

// Answers every two-way quest with its own payload.
class EchoServer {
 public:
  EchoServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed bind leaves port 0, which the test then fails to reach.
    (void)::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    ::listen(m_listen, 4);
    m_thread = std::thread([this] { Serve(); });
  }
  ~EchoServer() {
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    m_thread.join();
  }
  int port() const { return m_port; }

 private:
  static bool ReadAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t r = ::recv(fd, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  void Serve() {
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) return;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string body;
    while (true) {
      char h[12];
      if (!ReadAll(fd, h, 12)) break;
      std::uint32_t length = 0;
      std::memcpy(&length, h + 8, 4);
      const auto ss = static_cast<std::uint8_t>(h[7]);
      body.resize(length + ss + 4);
      if (!ReadAll(fd, body.data(), body.size())) break;
      std::string out("KIRN\x01\x80\x02\x00", 8);
      out.append(h + 8, 4);
      out.append(body, 0, 4);
      out.append(body, 4 + ss, std::string::npos);
      (void)!::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  }
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

void BM_RpcTwoWayLoopback(benchmark::State& state) {
  constexpr int kInFlight = 256;
  EchoServer server;
  auto client = rpc::TCPClient::Create("127.0.0.1", server.port());
  if (!client->SyncConnect()) {
    state.SkipWithError("no connection");
    return;
  }
  std::mutex mutex;
  std::condition_variable cv;
  int answered = 0;
  auto callback = std::make_shared<rpc::AnswerDelegateCallback>(
      [&](std::shared_ptr<rpc::Answer>, std::int32_t) {
        std::lock_guard<std::mutex> lock(mutex);
        if (++answered == kInFlight) cv.notify_all();
      });
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      answered = 0;
    }
    for (int i = 0; i < kInFlight; ++i) {
      auto q = std::make_shared<rpc::Quest>("echo");
      (void)q->Param("n", i);
      client->SendQuest(q, callback);
    }
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return answered == kInFlight; });
  }
  state.SetItemsProcessed(state.iterations() * kInFlight);
  client->Close();
}
BENCHMARK(BM_RpcTwoWayLoopback)->UseRealTime();

}  // namespace
