// The package loader's unloading: one package, the gradual pass with its budgets, the total
// unload and the AutoClear routine.
#include <chrono>
#include <string>

#include "assets/ab_loader.h"
#include "assets/ab_loader_detail.h"
#include "engine/log.h"

namespace assets {

using detail::Alive;
using detail::CurrentFrame;

namespace {

// Frames a package must stay unused (and, in the cache path, marked idle) before it may go.
constexpr int kIdleFrames = 30;
// Bounds UnloadUnusedTotal. One step frees one link of a dependency chain, so a chain of 102
// packages still has 2 loaded at the limit.
constexpr int kMaxTotalUnloadSteps = 100;

// Accumulates the time between Start and Stop; Start on a running watch changes nothing.
class Stopwatch {
 public:
  using Clock = std::chrono::steady_clock;
  void Start() {
    if (!m_running) {
      m_running = true;
      m_start = Clock::now();
    }
  }
  void Stop() {
    if (m_running) {
      m_running = false;
      m_elapsed += Clock::now() - m_start;
    }
  }
  // Counts a run that is still going, so the watch can be read without stopping it.
  long long ElapsedMilliseconds() const {
    auto total = m_elapsed + (m_running ? Clock::now() - m_start : Clock::duration::zero());
    return std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
  }

 private:
  bool m_running = false;
  Clock::time_point m_start;
  Clock::duration m_elapsed = Clock::duration::zero();
};

}  // namespace

// Does not check references: both callers filter with HasAbRef first. Returns false, with nothing
// changed, for a package that is not loaded or has an asset load under way.
bool AbLoader::UnloadAb(const std::string& abPath) {
  auto it = loadedAbs.find(abPath);
  if (it == loadedAbs.end() || loadingAssetAbs.count(abPath) != 0) return false;
  // A copy of the pointer, because the erase below invalidates `it` while the record is still
  // needed.
  AbInfoPtr record = it->second;
  if (record->loadedAssets) {
    for (auto& [name, asset] : *record->loadedAssets)
      if (engine::Object* object = asset.get()) m_assetRefManager->DestroyRef(object);
    record->loadedAssets.reset();
  }
  engine::AssetBundle* package = record->package();
  if (package) m_bundleRefManager->DestroyRef(package);
  // Lets go of the dependencies. They can only be picked by a later pass, since the caller's list
  // is already collected.
  if (record->dependRefs) {
    record->dependRefs->ClearRef();
    record->dependRefs.reset();
  }
  loadedAbs.erase(it);
  if (package) package->Unload(true);
  record->set_package(nullptr);
  // Closed after the package is unloaded, as an open package may still read from its stream.
  if (record->stream) {
    record->stream->Close();
    record->stream.reset();
  }
  if (!released && OUTPUT_LOG) {
    engine::Debug::Log("<color='red'>[unload ab:" + abPath + "," + std::to_string(CurrentFrame()) +
                       "</color>");
  }
  return true;
}

// A limit of zero or less is no limit; the time is in milliseconds. Returns true only if no budget
// ended the pass: 12 candidates with a count of 5 give false, false, true.
bool AbLoader::UnloadUnused(int maxUnload, float autoBreakTime) {
  unloadList.clear();
  const int frame = CurrentFrame();
  // Twice the count leaves spares for candidates that UnloadAb refuses: 5 collects up to 10.
  const std::size_t maxCandidates =
      maxUnload > 0 ? 2 * static_cast<std::size_t>(maxUnload) : static_cast<std::size_t>(-1);
  for (auto& [path, record] : loadedAbs) {
    if (unloadList.size() >= maxCandidates) break;
    if (frame - record->lastUseFrame < kIdleFrames) continue;
    if (HasAbRef(*record)) continue;
    if (!checkCache || checkCache(path)) {
      // Zero means unmarked. A package marked at frame 130 passes the next check from frame 160
      // on.
      if (record->idleSinceFrame == 0) record->idleSinceFrame = frame;
      if (frame - record->idleSinceFrame < kIdleFrames) continue;
      if (m_lruCache->Contains(path)) continue;
    }
    // Only collected here, because UnloadAb erases from the map this loop walks.
    unloadList.push_back(path);
  }

  Stopwatch watch;
  int unloaded = 0;
  bool throughAll = true;
  for (const std::string& path : unloadList) {
    watch.Start();
    if (!UnloadAb(path)) continue;
    watch.Stop();
    ++unloaded;
    // Tested after an unload, so even a tiny time budget frees one package per pass.
    if ((maxUnload > 0 && unloaded >= maxUnload) ||
        (autoBreakTime > 0 && static_cast<float>(watch.ElapsedMilliseconds()) > autoBreakTime)) {
      throughAll = false;
      break;
    }
  }
  unloadList.clear();
  return throughAll;
}

// Ignores idle frames, marks and the cache. Packages with a running asset load are left out, as
// UnloadAb would refuse them and the result could not become true.
bool AbLoader::UnloadUnusedStep() {
  unloadList.clear();
  for (auto& [path, record] : loadedAbs)
    if (!HasAbRef(*record) && loadingAssetAbs.count(path) == 0) unloadList.push_back(path);
  const bool none = unloadList.empty();
  for (const std::string& path : unloadList) UnloadAb(path);
  unloadList.clear();
  return none;
}

void AbLoader::UnloadUnusedTotal() {
  for (int step = 0; step < kMaxTotalUnloadSteps; ++step)
    if (UnloadUnusedStep()) return;
  engine::Debug::LogError("too many unload unued step:" + std::to_string(kMaxTotalUnloadSteps));
}

engine::Routine AbLoader::AutoClear() { return AutoClearLoop(m_life); }

// Holds the loader weakly and looks it up again after each wait, since it may be destroyed
// meanwhile. A pass cut short by its budget resumes on the next frame.
engine::Routine AbLoader::AutoClearLoop(std::weak_ptr<AbLoader*> life) {
  for (;;) {
    AbLoader* self = Alive(life);
    if (!self) co_return;
    if (self->UnloadUnused(self->autoUnloadMaxCount, self->autoUnloadMaxMilliSecUse)) {
      // Nothing more to do for now: the next pass comes after a pause of real time.
      engine::WaitForSecondsRealtime pause{self->autoUnloadFullUnloadInterval};
      co_await pause;
    } else {
      co_await engine::NextFrame{};
    }
  }
}

}  // namespace assets
