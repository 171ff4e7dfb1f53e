// CRC-32 and MD5 of a 16 MiB buffer: CRC32 and MD5Helper beside zlib's crc32 and OpenSSL's MD5
// called directly, in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "foundation/crc32.h"
#include "foundation/md5_helper.h"

namespace {

constexpr std::size_t kSize = 16u << 20;

const std::vector<std::uint8_t>& Buffer() {
  static const std::vector<std::uint8_t> buf = [] {
    std::vector<std::uint8_t> b(kSize);
    std::uint32_t x = 0x12345678u;
    for (auto& v : b) {
      x = x * 1664525u + 1013904223u;
      v = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
  }();
  return buf;
}

void BM_CRC32(benchmark::State& state) {
  const auto& buf = Buffer();
  for (auto _ : state) {
    foundation::CRC32 crc;
    crc.update(buf);
    benchmark::DoNotOptimize(crc.getValue());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_CRC32);

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& buf = Buffer();
  for (auto _ : state) {
    uLong c = crc32(0L, buf.data(), static_cast<uInt>(buf.size()));
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ZlibCrc32);

void BM_MD5Helper(benchmark::State& state) {
  const auto& buf = Buffer();
  for (auto _ : state) {
    auto d = foundation::MD5Helper::CreateMD5(buf);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_MD5Helper);

void BM_OpenSslMD5(benchmark::State& state) {
  const auto& buf = Buffer();
  for (auto _ : state) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(buf.data(), buf.size(), md, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_OpenSslMD5);

}  // namespace
