// Configuration store costs: loading the index of a 100,000-row table group (the rows stay in the
// file: the heap taken by the load is reported beside the file's size), a cached typed look-up by
// id, and an uncached one beside libprotobuf's ParseFromArray of the same row bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/stream.h"
#include "schema/game_config_manager.h"
#include "schema/group_file_writer.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"

// Heap bytes asked for by this binary, to show what a load keeps.
namespace {
std::atomic<std::size_t> g_allocated{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocated.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace cfg = Velotra::Common::Config;
constexpr int kRows = 100000;

// A message-code row with a text of about 150 bytes.
std::string Row(int id) {
  cfg::ConfMsgCode row;
  row.set_id(id);
  row.set_output("result " + std::to_string(id) + ": " + std::string(140, 'x'));
  row.set_type(id % 3);
  return row.SerializeAsString();
}

// The folder holding "conf/data_dat/xmlsheet_group.dat" of kRows rows in the message-code sheet
// and the integer-keyed default sheet, written once per process.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("config_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "app");
    std::filesystem::create_directories(root / "conf/data_dat");
    schema::GroupSheet codes{"sheet_name_message_code", false, {}};
    schema::GroupSheet defaults{"sheet_name_default_key_int", false, {}};
    for (int i = 0; i < kRows; ++i) {
      codes.rows.push_back({static_cast<std::uint32_t>(i), "", 0, Row(i)});
      defaults.rows.push_back({static_cast<std::uint32_t>(i), "", 0, Row(i)});
    }
    for (const auto& [name, sheet] :
         {std::pair{"xmlsheet_group.dat", codes}, std::pair{"xmlsheet_bench.dat", defaults}}) {
      auto bytes = schema::WriteTableGroup(name, {sheet}, {"Velotra.Common.Config.ConfMsgCode"});
      std::ofstream(root / "conf/data_dat" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    auto docs = schema::WriteDocumentGroup("xml_group.dat", {}, {});
    std::ofstream(root / "conf/data_dat/xml_group.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(docs.data()),
               static_cast<std::streamsize>(docs.size()));
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return root;
  }();
  return folder;
}

std::string FilePath() { return (Folder() / "conf/data_dat/xmlsheet_group.dat").string(); }

void BM_LoadIndex100kRows(benchmark::State& state) {
  const std::string path = FilePath();
  auto& db = schema::SheetDatabase::Instance();
  std::size_t kept = 0;
  for (auto _ : state) {
    db.Reset();
    auto stream = std::make_shared<engine::FileStream>(path);
    const std::size_t before = g_allocated.load();
    benchmark::DoNotOptimize(db.AddToDatabase(stream));
    kept = g_allocated.load() - before;
  }
  db.Reset();
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["heap_bytes_of_load"] = static_cast<double>(kept);
}
BENCHMARK(BM_LoadIndex100kRows)->Unit(benchmark::kMillisecond);

// The configuration manager over the bench files, in a fresh engine.
struct Store {
  Store() {
    engine::Debug::SetEcho(false);
    engine::ApplicationFacts facts;
    facts.dataPath = (Folder() / "app").string();
    engine::Application::Configure(facts);
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
    eng = std::make_unique<engine::Engine>();
    schema::GameConfigManager::ResetForTesting();
    config = schema::GameConfigManager::Instance();
    // The "bench" language's table file holds the integer-keyed default sheet.
    if (!config->InitFromFile({"xml_group.dat"}, {"xmlsheet_group.dat"}, "bench").ok()) {
      config = nullptr;
    }
  }
  ~Store() {
    if (config) config->Release();
    schema::GameConfigManager::ResetForTesting();
    eng.reset();
    app::ResourcesSetting::Reset();
    engine::Application::Reset();
  }
  std::unique_ptr<engine::Engine> eng;
  schema::GameConfigManager* config = nullptr;
};

void BM_CachedLookupById(benchmark::State& state) {
  Store store;
  if (!store.config) return state.SkipWithError("the bench configuration did not load");
  for (std::uint32_t id = 0; id < 1000; ++id) store.config->GetISheetById<cfg::ConfMsgCode>(id);
  std::uint32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.config->GetISheetById<cfg::ConfMsgCode>(id));
    id = (id + 1) % 1000;
  }
}
BENCHMARK(BM_CachedLookupById);

// Uncached: every look-up reads and decodes its row (a new id each time, so no cache hit); the
// heap the cache keeps grows by the rows looked up.
void BM_UncachedLookupById(benchmark::State& state) {
  Store store;
  if (!store.config) return state.SkipWithError("the bench configuration did not load");
  std::uint32_t id = 0;
  const std::size_t before = g_allocated.load();
  for (auto _ : state) {
    if (id == kRows) {
      state.PauseTiming();
      store.config->Release();
      schema::GameConfigManager::ResetForTesting();
      store.eng = std::make_unique<engine::Engine>();
      store.config = schema::GameConfigManager::Instance();
      if (!store.config->InitFromFile({"xml_group.dat"}, {"xmlsheet_group.dat"}, "bench").ok())
        return state.SkipWithError("reload failed");
      id = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(store.config->GetISheetById<cfg::ConfMsgCode>(id++));
  }
  state.counters["heap_bytes_per_lookup"] = benchmark::Counter(
      static_cast<double>(g_allocated.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UncachedLookupById);

// The typed read of the index alone (seek, read, decode), no cache.
void BM_IndexTypedRead(benchmark::State& state) {
  auto& db = schema::SheetDatabase::Instance();
  db.Reset();
  auto stream = std::make_shared<engine::FileStream>(FilePath());
  if (!db.AddToDatabase(stream)) return state.SkipWithError("the bench file did not load");
  std::uint32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.GetSheetItem<cfg::ConfMsgCode>("sheet_name_message_code", id));
    id = (id + 1) % kRows;
  }
  db.Reset();
}
BENCHMARK(BM_IndexTypedRead);

// libprotobuf's parse of the same row bytes, for scale.
void BM_ParseFromArraySameRow(benchmark::State& state) {
  const std::string bytes = Row(4242);
  for (auto _ : state) {
    cfg::ConfMsgCode row;
    benchmark::DoNotOptimize(row.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
  }
}
BENCHMARK(BM_ParseFromArraySameRow);

}  // namespace
