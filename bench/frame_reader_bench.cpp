// Splitting received game-server bytes into frames: 1 MiB of back-to-back 200-byte frames (4-byte
// length, 196-byte body) taken through the frame reader the way the socket worker takes them,
// each receive asking for at most the bytes still missing; beside it a plain memcpy of the same
// bytes, the same receives' copies without the reader, and the reader followed by loading each body
// into a pooled receive stream as the worker does before queueing it (the stream takes the frame's
// buffer from the reader in exchange for its own, which sets its data and rewinds it; nothing is
// cleared or copied); and the worker's whole share per frame: that, the traffic counters, the
// receive queue and its pool under their lock.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine/thread_annotations.h"
#include "net/bit_mem_stream.h"
#include "net/frame_reader.h"
#include "net/game_socket_client.h"

namespace {

constexpr int kFrameSize = 200;
constexpr int kFrames = (1 << 20) / kFrameSize;

const std::vector<std::uint8_t>& Received() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b;
    b.reserve(static_cast<std::size_t>(kFrames) * kFrameSize);
    for (int f = 0; f < kFrames; ++f) {
      const std::uint32_t n = kFrameSize - 4;
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
      for (std::uint32_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(f + i));
    }
    return b;
  }();
  return bytes;
}

// The reader lives on the heap, as in the socket client. (On the stack its fields' addresses moved
// with the stack's random placement: a field whose address shares its low 12 bits with bytes just
// received waits for those stores on every reload, which made the same binary take from 64 to
// 135 us from one process to the next.)
std::unique_ptr<net::FrameReader> NewReader() {
  return std::make_unique<net::FrameReader>(net::GameSocketClient::MAX_RECV_MSG_SIZE,
                                            net::GameSocketClient::kMaxFrameLength);
}

// Feeds `bytes` to the reader as successive receives; calls onFrame for each body.
template <class OnFrame>
int Split(net::FrameReader& reader, const std::vector<std::uint8_t>& bytes, OnFrame onFrame) {
  int frames = 0;
  // Held apart from the vector, so that the copies' stores do not make them reread each time.
  const std::uint8_t* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  while (pos < size) {
    const auto n = std::min(static_cast<std::size_t>(reader.BytesLeft()), size - pos);
    std::memcpy(reader.ReceiveBuffer() + reader.ReceivePos(), data + pos, n);
    pos += n;
    if (reader.Received(static_cast<int>(n)) == net::FrameReader::Step::kFrame) {
      onFrame(reader.Body());
      ++frames;
    }
  }
  return frames;
}

void BM_FrameReaderSplit200ByteFrames(benchmark::State& state) {
  const auto& bytes = Received();
  const auto owned = NewReader();
  net::FrameReader& reader = *owned;
  for (auto _ : state) {
    const int frames = Split(reader, bytes, [](std::span<const std::uint8_t> body) {
      benchmark::DoNotOptimize(body.data());
    });
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FrameReaderSplit200ByteFrames);

void BM_MemcpySameBytes(benchmark::State& state) {
  const auto& bytes = Received();
  std::vector<std::uint8_t> out(bytes.size());
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes);

// The receives alone: the same copies, a length then a body per frame, into one buffer, with no
// reader deciding their sizes.
void BM_TheSameReceivesAlone(benchmark::State& state) {
  const auto& bytes = Received();
  std::vector<std::size_t> pieces;
  for (int f = 0; f < kFrames; ++f) {
    pieces.push_back(4);
    pieces.push_back(kFrameSize - 4);
  }
  std::vector<std::uint8_t> buffer(net::GameSocketClient::MAX_RECV_MSG_SIZE);
  for (auto _ : state) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      std::memcpy(buffer.data() + (i % 2) * 4, bytes.data() + pos, pieces[i]);
      pos += pieces[i];
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_TheSameReceivesAlone);

void BM_FrameReaderSplitIntoPooledStreams(benchmark::State& state) {
  const auto& bytes = Received();
  // The reader and a pooled receive stream taking each frame's buffer, in one heap object as in
  // the socket client.
  struct Receiver {
    net::FrameReader reader{net::GameSocketClient::MAX_RECV_MSG_SIZE,
                            net::GameSocketClient::kMaxFrameLength};
    net::BitMemStream stream{net::MemStream::kHeaderSize, true};
  };
  const auto receiver = std::make_unique<Receiver>();
  net::FrameReader& reader = receiver->reader;
  net::BitMemStream& stream = receiver->stream;
  for (auto _ : state) {
    const int frames = Split(reader, bytes, [&](std::span<const std::uint8_t> /*body*/) {
      stream.TakeFrame(reader);
      benchmark::DoNotOptimize(stream.Buffer().data());
    });
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FrameReaderSplitIntoPooledStreams);

// The worker's whole share per frame, as net/game_socket_client.cpp does it: each receive adds to
// the two traffic counters (a load and a store, as only the worker adds to them); a completed frame
// goes into the idle stream taken at the last frame, which is queued while the next idle stream is
// taken from the pool, in one hold of the receive lock. The main thread's drain is folded in: every
// 100 frames the queued streams go back to the pool in one hold of the lock.
void BM_FrameReaderIntoTheWorkersQueue(benchmark::State& state) {
  using Stream = std::unique_ptr<net::BitMemStream>;
  const auto& bytes = Received();
  const auto owned = NewReader();
  net::FrameReader& reader = *owned;
  engine::Mutex lock;
  std::deque<Stream> queue;
  std::vector<Stream> pool;
  std::atomic<int> queuedCount{0};
  std::atomic<std::int64_t> queuedBytes{0};
  std::atomic<int> rawBytes{0};
  std::atomic<int> traffic{0};
  for (int i = 0; i < net::GameSocketClient::RECV_QUEUE_SIZE; ++i) {
    pool.push_back(std::make_unique<net::BitMemStream>(net::MemStream::kHeaderSize, true));
  }
  Stream next;
  const std::uint8_t* const data = bytes.data();
  const std::size_t size = bytes.size();
  for (auto _ : state) {
    int frames = 0;
    std::size_t pos = 0;
    while (pos < size) {
      const auto n = std::min(static_cast<std::size_t>(reader.BytesLeft()), size - pos);
      std::memcpy(reader.ReceiveBuffer() + reader.ReceivePos(), data + pos, n);
      pos += n;
      rawBytes.store(rawBytes.load(std::memory_order_relaxed) + static_cast<int>(n),
                     std::memory_order_release);
      traffic.store(traffic.load(std::memory_order_relaxed) + static_cast<int>(n) + 40,
                    std::memory_order_release);
      if (reader.Received(static_cast<int>(n)) != net::FrameReader::Step::kFrame) continue;
      Stream stream = std::exchange(next, nullptr);
      if (stream == nullptr) {
        engine::MutexLock hold(lock);
        stream = std::move(pool.back());
        pool.pop_back();
      }
      stream->TakeFrame(reader);
      {
        engine::MutexLock hold(lock);
        const auto length = static_cast<std::int64_t>(stream->LengthR());
        queue.push_back(std::move(stream));
        queuedCount.store(queuedCount.load(std::memory_order_relaxed) + 1);
        queuedBytes.store(queuedBytes.load(std::memory_order_relaxed) + length);
        if (!pool.empty()) {
          next = std::move(pool.back());
          pool.pop_back();
        }
      }
      if (next != nullptr && !next->IsReading()) next->Invert();
      if (++frames % 100 == 0) {
        engine::MutexLock hold(lock);
        while (!queue.empty()) {
          pool.push_back(std::move(queue.front()));
          queue.pop_front();
        }
        queuedCount.store(0);
        queuedBytes.store(0);
      }
    }
    benchmark::DoNotOptimize(frames);
  }
  benchmark::DoNotOptimize(rawBytes.load() + traffic.load());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FrameReaderIntoTheWorkersQueue);

}  // namespace
