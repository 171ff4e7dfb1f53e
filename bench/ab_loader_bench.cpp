// Package loader: opening a package of 1,000 entries through the loader (beside a plain read of
// its header and entry table from the same file) and loading one 1 MiB asset through the loader
// from a package it opens (beside a plain read of the same bytes from the same file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "engine/log.h"
#include "engine/package_format.h"
#include "engine/text_asset.h"

namespace {

namespace fs = std::filesystem;
using assets::AbLoader;
using assets::AbTestRoot;
using engine::package::ObjectType;

// One root: "many.bundle" (1,000 entries of 4 KiB) and "big.bundle" (one 1 MiB entry).
AbTestRoot& Root() {
  static AbTestRoot* root = [] {
    auto* r = new AbTestRoot("bench");
    AbTestRoot::Package many{"many.bundle", {}, {}};
    for (int i = 0; i < 1000; ++i)
      many.objects.push_back({"assets/ui/many/icon_" + std::to_string(i) + ".txt",
                              std::string(4096, 'x'), ObjectType::TextAsset});
    r->Add(std::move(many));
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31);
    r->Add(AbTestRoot::Package{
        "big.bundle", {}, {{"assets/data/big.bytes", big, ObjectType::TextAsset}}});
    r->Write();
    return r;
  }();
  return *root;
}

std::unique_ptr<AbLoader> MakeLoader() {
  engine::Debug::SetEcho(false);
  auto loader = std::make_unique<AbLoader>();
  loader->Init(Root().path(), 25);
  return loader;
}

void BM_AbLoaderOpenPackage1000Entries(benchmark::State& state) {
  auto loader = MakeLoader();
  for (auto _ : state) {
    assets::AssetHandle h = loader->LoadAssetBundle("many.bundle");
    benchmark::DoNotOptimize(h.asset());
    state.PauseTiming();
    loader->UnloadUnusedTotal();
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = double(fs::file_size(Root().FullPath("many.bundle")));
  loader->Release();
}
BENCHMARK(BM_AbLoaderOpenPackage1000Entries);

// Reference: open the same file and read its header and entry table.
void BM_PlainReadHeaderAndTableOfThePackage(benchmark::State& state) {
  std::string path = Root().FullPath("many.bundle");
  std::vector<std::uint8_t> header(engine::package::kHeaderSize);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::pread(fd, header.data(), header.size(), 0));
    std::uint32_t tableSize =
        header[8] | (header[9] << 8) | (header[10] << 16) | (std::uint32_t(header[11]) << 24);
    std::vector<std::uint8_t> table(tableSize);
    benchmark::DoNotOptimize(::pread(fd, table.data(), table.size(), header.size()));
    ::close(fd);
  }
}
BENCHMARK(BM_PlainReadHeaderAndTableOfThePackage);

// Open, load the 1 MiB asset with its record, unload: all timed.
void BM_AbLoaderLoadAsset1MiB(benchmark::State& state) {
  auto loader = MakeLoader();
  for (auto _ : state) {
    assets::AssetHandle h = loader->LoadFromAb("big.bundle", "assets/data/big.bytes", nullptr);
    benchmark::DoNotOptimize(static_cast<engine::TextAsset*>(h.asset())->bytes().data());
    loader->UnloadUnusedTotal();
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
  loader->Release();
}
BENCHMARK(BM_AbLoaderLoadAsset1MiB);

// Reference: open the same file and read the same 1 MiB into a new buffer.
void BM_PlainRead1MiBOfThePackage(benchmark::State& state) {
  std::string path = Root().FullPath("big.bundle");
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
BENCHMARK(BM_PlainRead1MiBOfThePackage);

}  // namespace
