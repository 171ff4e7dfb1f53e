// Content packages: opening a package of 1,000 entries (beside a plain read of its header and
// entry table from the same file) and loading one 1 MiB asset (beside a plain read of the same
// bytes from the same file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/asset_bundle.h"
#include "engine/log.h"
#include "engine/package_format.h"
#include "engine/text_asset.h"

namespace {

namespace fs = std::filesystem;
using engine::package::ObjectType;

std::string WritePackage(const std::string& name, const engine::package::PackageWriter& w) {
  fs::path dir = fs::temp_directory_path() / "package_bench";
  fs::create_directories(dir);
  std::string path = (dir / name).string();
  auto bytes = w.Build();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// 1,000 entries of 4 KiB each (a 4 MiB file): opening must not read the data.
const std::string& ThousandEntries() {
  static std::string path = [] {
    engine::package::PackageWriter w("ui/many.bundle");
    std::vector<std::uint8_t> payload(4096, 'x');
    for (int i = 0; i < 1000; ++i)
      w.AddObject("assets/arts/ui/texture/many/icon_" + std::to_string(i) + ".txt",
                  ObjectType::TextAsset, payload);
    return WritePackage("many.bundle", w);
  }();
  return path;
}

const std::string& OneMiB() {
  static std::string path = [] {
    engine::package::PackageWriter w("data/big.bundle");
    std::vector<std::uint8_t> payload(1 << 20);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = std::uint8_t(i * 31);
    w.AddObject("assets/data/big.bytes", ObjectType::TextAsset, payload);
    return WritePackage("big.bundle", w);
  }();
  return path;
}

void BM_OpenPackage1000Entries(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  const std::string& path = ThousandEntries();
  std::vector<engine::AssetBundle*> open;
  for (auto _ : state) {
    engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(path);
    benchmark::DoNotOptimize(b);
    open.push_back(b);
    if (open.size() == 256) {
      state.PauseTiming();
      for (auto* o : open) o->Unload(false);
      open.clear();
      state.ResumeTiming();
    }
  }
  for (auto* o : open) o->Unload(false);
  state.counters["file_bytes"] = double(fs::file_size(path));
}
BENCHMARK(BM_OpenPackage1000Entries);

// Reference: open the same file and read its header and entry table.
void BM_PlainReadHeaderAndTable(benchmark::State& state) {
  const std::string& path = ThousandEntries();
  std::vector<std::uint8_t> buf(engine::package::kHeaderSize);
  std::size_t tableBytes = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::pread(fd, buf.data(), buf.size(), 0));
    std::uint32_t tableSize =
        buf[8] | (buf[9] << 8) | (buf[10] << 16) | (std::uint32_t(buf[11]) << 24);
    std::vector<std::uint8_t> table(tableSize);
    benchmark::DoNotOptimize(::pread(fd, table.data(), table.size(), buf.size()));
    tableBytes = table.size();
    ::close(fd);
  }
  state.counters["table_bytes"] = double(tableBytes);
}
BENCHMARK(BM_PlainReadHeaderAndTable);

// One 1 MiB asset from a freshly opened package (open, load, unload).
void BM_LoadAsset1MiB(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  const std::string& path = OneMiB();
  for (auto _ : state) {
    engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(path);
    auto* t = b->LoadAsset<engine::TextAsset>("assets/data/big.bytes");
    benchmark::DoNotOptimize(t->bytes().data());
    b->Unload(true);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_LoadAsset1MiB);

// Reference: open the same file and read the same 1 MiB into a new buffer.
void BM_PlainRead1MiB(benchmark::State& state) {
  const std::string& path = OneMiB();
  std::uint64_t offset = fs::file_size(path) - (1 << 20);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<std::uint8_t> bytes(1 << 20);
    benchmark::DoNotOptimize(::pread(fd, bytes.data(), bytes.size(), off_t(offset)));
    benchmark::DoNotOptimize(bytes.data());
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_PlainRead1MiB);

}  // namespace
