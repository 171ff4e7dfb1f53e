// Request bookkeeping of one asset-manager frame, the part this library owns: with N requests
// queued, a frame takes the budgeted 5 from the priority queue, completes each with a loaded
// asset (record, the batch's reference, completion event, free list) and returns them to the
// request pool, then queues 5 new ones so the queue stays at N.
//   budget: <= 2 us of bookkeeping per request served, and a frame that does not grow with N
//   (N = 1,000 beside N = 100,000 in the same run).
// The reference beside it is the bare container work of the same frame: a std::deque holding N
// plain structs, 5 popped and 5 pushed. "per_item" is the time per request served.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/asset_request_host.h"
#include "assets/assets_load_batch.h"
#include "assets/priority_queue.h"
#include "engine/log.h"
#include "engine/object.h"

namespace {

constexpr int kServedPerFrame = 5;

benchmark::Counter PerItem(double itemsPerIteration) {
  return benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

class BenchAsset : public engine::Object {
 public:
  BenchAsset() : Object(Kind::Plain, "asset") {}
};

// The asset manager's side reduced to its tables: records of handed-out assets and the free list.
class BenchHost : public assets::AssetRequestHost {
 public:
  BenchHost() { SetCurrent(this); }
  ~BenchHost() override { SetCurrent(nullptr); }
  void StartLoad(assets::AssetLoadRequest*) override {}
  void QueueFree(assets::AssetLoadRequest* req) override { toFree.push_back(req); }
  void RecordAsset(const assets::AssetHandle& handle) override { lastRecorded = handle.asset(); }
  void AddAssetRefToObject(engine::GameObject*, const assets::AssetRefPtr&) override {}
  void WeakCache(const assets::AssetHandle&) override {}
  void FlushFree() {
    for (assets::AssetLoadRequest* r : toFree) assets::AssetLoadRequest::pool().Free(r);
    toFree.clear();
  }
  std::vector<assets::AssetLoadRequest*> toFree;
  engine::Object* lastRecorded = nullptr;
};

void BM_AssetManagerFrameBookkeeping(benchmark::State& state) {
  engine::Debug::SetEcho(false);
  const int queued = static_cast<int>(state.range(0));
  BenchHost host;
  BenchAsset asset;
  BenchAsset package;
  assets::AssetRefManager assetTable("AssetRefManager");
  assets::AssetRefManager packageTable("BundleRefManager");
  assets::AssetRefPtr record = assetTable.GetOrCreateRef(&asset);
  record->linkRef = packageTable.GetOrCreateRef(&package);
  assets::AssetHandle handle(&asset, record);

  assets::PriorityQueue<assets::AssetLoadRequest*> queue;
  auto enqueueOne = [&](int i) {
    assets::AssetLoadRequest* req = assets::AssetLoadRequest::Get(true);
    req->set_path("ui/icons/icon_" + std::to_string(i % 64));
    req->set_priority(i % 3 == 0 ? assets::AssetLoadRequest::Priority_Fast
                                 : assets::AssetLoadRequest::Priority_Common);
    req->AddOnCompleted([](assets::AssetLoadRequest*) {});
    queue.Enqueue(req->priority(), req);
  };
  for (int i = 0; i < queued; ++i) enqueueOne(i);

  int next = queued;
  for (auto _ : state) {
    assets::AssetsLoadBatch batch;
    for (int i = 0; i < kServedPerFrame; ++i) batch.AddRequest(queue.Dequeue());
    batch.Start(nullptr);  // the host starts nothing: the frame completes them below
    for (assets::AssetLoadRequest* req : batch.GetRequests()) {
      req->set_assetHandle(handle);
      req->Complete();
    }
    host.FlushFree();
    for (int i = 0; i < kServedPerFrame; ++i) enqueueOne(next++);
    benchmark::DoNotOptimize(host.lastRecorded);
  }
  state.counters["per_item"] = PerItem(kServedPerFrame);
  while (!queue.IsEmpty()) assets::AssetLoadRequest::pool().Free(queue.Dequeue());
}
BENCHMARK(BM_AssetManagerFrameBookkeeping)->Arg(1000)->Arg(100000);

struct PlainRequest {
  std::string path;
  int priority = 0;
};

void BM_ReferenceDequeFrame(benchmark::State& state) {
  const int queued = static_cast<int>(state.range(0));
  std::deque<PlainRequest> queue;
  for (int i = 0; i < queued; ++i) queue.push_back({"ui/icons/icon_" + std::to_string(i % 64), i});
  int next = queued;
  for (auto _ : state) {
    for (int i = 0; i < kServedPerFrame; ++i) {
      benchmark::DoNotOptimize(queue.front());
      queue.pop_front();
    }
    for (int i = 0; i < kServedPerFrame; ++i) {
      queue.push_back({"ui/icons/icon_" + std::to_string(next % 64), next});
      ++next;
    }
  }
  state.counters["per_item"] = PerItem(kServedPerFrame);
}
BENCHMARK(BM_ReferenceDequeFrame)->Arg(1000)->Arg(100000);

}  // namespace
