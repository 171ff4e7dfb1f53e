// The update path of a resource package of 60 MiB in 300 files, served over loopback HTTP by the
// test file server: from the archive's first request (HEAD, then GET) to the installed version
// (download with its CRC-32 and digest, check, unpack, check of the unpacked files, switch), the
// update controller stepped by a 60 Hz frame loop. Beside it, the same archive from the same
// server through the command-line tools: curl's download, 7-Zip's CRC-32 of the archive, its
// extraction and the CRC-32 of the extracted files (7zz). Counters: "max_frame_ms", the longest
// main-thread frame during the update (goal: <= 16 ms), and "frames".
//   goal: the update path <= 1.0x the tools.
// The package's files are random bytes stored without compression, so both sides copy and hash
// rather than decompress.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/package_format.h"
#include "engine/player_prefs.h"
#include "engine/seam.h"
#include "foundation/crc32.h"
#include "testing/file_server.h"
#include "testing/temp_dir.h"
#include "update/data_list_info.h"
#include "update/package_digest.h"
#include "update/service_manager.h"
#include "update/update_controller.h"
#include "update/update_documents.h"
#include "update/update_platform.h"
#include "update/update_support_test.h"

namespace {

namespace fs = std::filesystem;
using update::test_support::Crc;

constexpr int kFiles = 300;
constexpr std::size_t kFileBytes = 200 * 1024;  // 300 files: 60 MiB
constexpr int kOldRes = 10000000;
constexpr double kFrameSeconds = 1.0 / 60;

// The package: the archive's bytes, the new version's file list, the archive's CRC-32 and SHA-256.
struct Package {
  std::string archive;
  update::DataListInfo list;
  std::uint32_t crc = 0;
  std::string sha256;
};

const Package& ThePackage() {
  static const Package package = [] {
    Package p;
    std::mt19937_64 random(44);
    archive* w = archive_write_new();
    archive_write_set_format_7zip(w);
    archive_write_set_format_option(w, "7zip", "compression", "store");
    archive_write_open(
        w, &p.archive, nullptr,
        [](archive*, void* sink, const void* data, size_t size) -> la_ssize_t {
          static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
          return static_cast<la_ssize_t>(size);
        },
        nullptr);
    for (int i = 0; i < kFiles; ++i) {
      std::string data(kFileBytes, '\0');
      for (std::size_t at = 0; at < data.size(); at += 8) {
        const std::uint64_t v = random();
        std::memcpy(data.data() + at, &v, std::min<std::size_t>(8, data.size() - at));
      }
      const std::string name = "res/" + std::to_string(i % 10) + "/file" + std::to_string(i);
      archive_entry* e = archive_entry_new();
      archive_entry_set_pathname(e, name.c_str());
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
      archive_write_header(w, e);
      archive_write_data(w, data.data(), data.size());
      archive_entry_free(e);
      p.list.AddDataInfo(name, Crc(data), static_cast<std::uint32_t>(data.size()));
    }
    archive_write_close(w);
    archive_write_free(w);
    p.crc = Crc(p.archive);
    testing_support::TempDir dir("update_bench_digest");
    std::ofstream(dir / "a.7z", std::ios::binary) << p.archive;
    p.sha256 = update::FileSha256((dir / "a.7z").string()).value_or("");
    return p;
  }();
  return package;
}

// The package folder "/res/<to>/" of the update server: file list bundle, readme, archive.
void Serve(testing_support::FileServer& server, const Package& p) {
  const std::string folder = "/res/" + std::to_string(kOldRes + 1) + "/";
  const std::string json = p.list.ToJson();
  engine::package::PackageWriter w("filelist.bundle");
  w.AddObject("assets/update/filelist.txt", engine::package::ObjectType::TextAsset,
              std::vector<std::uint8_t>(json.begin(), json.end()));
  std::vector<std::uint8_t> bundle = w.Build();
  engine::package::Scramble(bundle, engine::package::kDefaultKey);
  server.Put(folder + "filelist.bundle", std::string(bundle.begin(), bundle.end()));
  server.Put(folder + "readme.xml", "<ReadMeFile><zipSize>" + std::to_string(p.archive.size()) +
                                        "</zipSize><crc>" + std::to_string(p.crc) +
                                        "</crc></ReadMeFile>");
  server.Put(folder + "DataPC.7z", p.archive);
}

std::string Document(const std::string& root, const std::string& sha256) {
  return R"(<update_control version="7"><version_control><available>)"
         R"(<version_info client_version="1000" is_force="0" data_version=")" +
         std::to_string(kOldRes + 1) + R"(" data_addr=")" + root +
         R"("/></available><resource_version><res_info from_version=")" + std::to_string(kOldRes) +
         R"(" to_version=")" + std::to_string(kOldRes + 1) + R"(" sha256=")" + sha256 +
         R"("/></resource_version></version_control>)"
         R"(<client_download><platform key="android" addr="market://poker"/></client_download>)"
         R"(</update_control>)";
}

// A device whose persistent and packaged folders are fresh, the installed version 1.0.0 on it.
void UseDevice(const fs::path& data, const fs::path& app) {
  update::test_support::UseDevice(data, app);
  update::DataListInfo installed;
  const std::string bundle = app::ResourcesPath::localBundlePath();
  fs::create_directories(bundle);
  std::ofstream(bundle + "lua/main.lua") << "print('v1')";
  installed.AddDataInfo("lua/main.lua", Crc("print('v1')"), 11);
  (void)installed.SaveToFile(bundle + "filelist.txt");
  engine::PlayerPrefs::SetInt("ClientVersionKey", 1000);
  engine::PlayerPrefs::SetInt("ResVersionKey", kOldRes);
}

void BM_UpdatePackage_Host(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  const Package& p = ThePackage();
  testing_support::FileServer server;
  Serve(server, p);
  const std::string document = Document(server.Url("/res"), p.sha256);
  double maxFrame = 0;
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<engine::Engine>();
    engine::ResetProcess();
    testing_support::TempDir data("update_bench_data");
    testing_support::TempDir app("update_bench_app");
    UseDevice(data.path(), app.path());
    update::ServiceManager::ResetForTesting();
    update::UpdatePlatform platform;
    platform.freeDiskSize = [] { return std::int64_t{1} << 40; };
    update::platformServices.Fill(platform);
    update::UpdateController::SetConfigChainForTesting([&](std::function<void(int)> done) {
      update::ServiceManager::GetInstance().m_UpdateControl = update::UpdateControl::Load(document);
      engine::PlayerPrefs::SetString(update::ServiceManager::UpdateCtrlKeyRes, document);
      done(0);
    });
    bool ended = false;
    update::UpdateController* controller = update::UpdateController::instance();
    controller->AddCtrlDelegate([&](int s, int, const update::UpdateArgs&) {
      if (s == 9) ended = true;
    });
    controller->BeginUpdate();
    // The run up to the archive's first request (document, file list, readme) is not timed.
    const int headsBefore = server.Count("HEAD");
    while (!ended && server.Count("HEAD") == headsBefore) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine->Step(kFrameSeconds);
    }
    state.ResumeTiming();
    auto next = std::chrono::steady_clock::now();
    int runFrames = 0;
    while (!ended) {
      const auto start = std::chrono::steady_clock::now();
      engine->Step(kFrameSeconds);
      const auto end = std::chrono::steady_clock::now();
      maxFrame = std::max(maxFrame, std::chrono::duration<double, std::milli>(end - start).count());
      ++runFrames;
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(kFrameSeconds));
      if (next > end) std::this_thread::sleep_until(next);
    }
    state.PauseTiming();
    frames += runFrames;
    if (engine::PlayerPrefs::GetInt("ResVersionKey", 0) != kOldRes + 1) {
      state.SkipWithError("the package was not installed");
    }
    update::UpdateController::Free();
    engine->Step(kFrameSeconds);
    engine::ResetProcess();
    engine::PlayerPrefs::Close();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["max_frame_ms"] = maxFrame;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdatePackage_Host)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void BM_UpdatePackage_CurlAnd7z(benchmark::State& state) {
  if (Run("command -v curl") != 0 || Run("command -v 7zz") != 0) {
    state.SkipWithError("curl and 7zz are needed");
    return;
  }
  const Package& p = ThePackage();
  testing_support::FileServer server;
  Serve(server, p);
  const std::string url = server.Url("/res/" + std::to_string(kOldRes + 1) + "/DataPC.7z");
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::TempDir dir("update_bench_tools");
    const std::string archive = (dir / "DataPC.7z").string();
    const std::string target = (dir / "DataPC").string();
    state.ResumeTiming();
    const bool ok = Run("curl -s -f -o " + archive + " " + url) == 0 &&
                    Run("7zz h -scrcCRC32 " + archive) == 0 &&
                    Run("7zz x -y -o" + target + " " + archive) == 0 &&
                    Run("7zz h -scrcCRC32 -r " + target + "/*") == 0;
    if (!ok) state.SkipWithError("a tool failed");
  }
}
BENCHMARK(BM_UpdatePackage_CurlAnd7z)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
