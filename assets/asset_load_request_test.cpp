/*
 * Drives requests and batches by hand against a host that records every call. The fixture makes
 * three named objects, links their references to one shared package reference and gives the host
 * their handles by path. A test completes requests through Serve, then reads the host's lists and
 * the reference counts. Freed requests stay in toFree until FlushFree, so a test can still inspect
 * them. The request pool is static and is shared by all the tests.
 */
#include "assets/asset_load_request.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_ref_helper.h"
#include "assets/asset_request_host.h"
#include "assets/assets_load_batch.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

class TestObject : public engine::Object {
 public:
  explicit TestObject(std::string name) : Object(Kind::Plain, std::move(name)) {}
};

// The asset manager's side of requests, recorded: started requests wait in `started` until the
// test completes them (or complete at once with `syncLoads`); freed ones wait in `toFree` until
// FlushFree() returns them to the pool, like the manager's free routine on a later frame.
class FakeHost : public AssetRequestHost {
 public:
  // Requests find their host through Current(), so constructing this object is enough to connect
  // Complete and Free to the lists below.
  FakeHost() { SetCurrent(this); }
  ~FakeHost() override { SetCurrent(nullptr); }

  void StartLoad(AssetLoadRequest* req) override {
    // Recorded before it is served, so the request is already listed when its callbacks run under
    // `syncLoads`.
    started.push_back(req);
    if (syncLoads) Serve(req);
  }
  void QueueFree(AssetLoadRequest* req) override { toFree.push_back(req); }
  void RecordAsset(const AssetHandle& handle) override { recorded.push_back(handle.asset()); }
  void AddAssetRefToObject(engine::GameObject* go, const AssetRefPtr& ref) override {
    // One helper per scene object is reused, so several assets tied to the same owner share it.
    auto* helper = go->GetComponent<AssetRefHelper>();
    if (!helper) helper = go->AddComponent<AssetRefHelper>();
    helper->RefAsset(ref);
  }
  void WeakCache(const AssetHandle& handle) override { weak.AddRef(handle.assetRef()); }

  // Completes req with the asset stored under its path (invalid when none).
  void Serve(AssetLoadRequest* req) {
    auto it = handles.find(req->path());
    // A path without an entry leaves the request's invalid handle in place; that is how the tests
    // play a failed load.
    if (it != handles.end()) req->set_assetHandle(it->second);
    req->Complete();
  }
  void FlushFree() {
    std::vector<AssetLoadRequest*> list;
    // Swapping first keeps the loop on its own list, so a request queued while it runs waits for
    // the next flush and does not disturb the iteration.
    list.swap(toFree);
    for (AssetLoadRequest* r : list) AssetLoadRequest::pool().Free(r);
  }

  bool syncLoads = false;
  std::map<std::string, AssetHandle> handles;
  std::vector<AssetLoadRequest*> started;
  std::vector<AssetLoadRequest*> toFree;
  std::vector<engine::Object*> recorded;
  AssetRefList weak;
};

class LoadRequestTest : public testing_support::EngineTest {
 protected:
  LoadRequestTest() : table("AssetRefManager"), packages("BundleRefManager") {
    for (const char* name : {"a.png", "b.png", "c.png"}) {
      objects.push_back(std::make_unique<TestObject>(name));
      AssetRefPtr r = table.GetOrCreateRef(objects.back().get());
      // All three assets link to the same package, so its count shows whether any of them still
      // holds it.
      r->linkRef = packages.GetOrCreateRef(&package);
      host.handles[name] = AssetHandle(objects.back().get(), r);
    }
  }
  // Runs before the members are destroyed, while the host's list still exists; the queued requests
  // go back to the static pool for later tests.
  ~LoadRequestTest() override { host.FlushFree(); }

  // Use only the names set up in the constructor: operator[] would add an invalid handle for
  // another one, and Serve would then find it.
  AssetRefPtr RefOf(const char* name) { return host.handles[name].assetRef(); }

  AssetRefManager table;
  AssetRefManager packages;
  TestObject package{"ui.bundle"};
  std::vector<std::unique_ptr<TestObject>> objects;
  // Declared last and so destroyed first: its handles and weak list go while the objects and both
  // reference tables still exist.
  FakeHost host;
};

TEST_F(LoadRequestTest, CompletesOnceRecordsAndTiesTheReference) {
  AssetLoadRequest* req = AssetLoadRequest::Get(false);
  EXPECT_EQ(req->priority(), AssetLoadRequest::Priority_Common);
  engine::GameObject* owner = engine::GameObject::Create("owner");
  req->set_path("a.png");
  req->set_autoRefObject(owner);
  EXPECT_TRUE(req->hasAutoRef());
  int calls = 0;
  req->AddOnCompleted([&](AssetLoadRequest* r) {
    ++calls;
    EXPECT_EQ(r->asset(), objects[0].get());
  });
  host.Serve(req);
  // The second call stops at the done check, so the callback count and the recorded list both stay
  // at one.
  req->Complete();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(req->isDone());
  EXPECT_FALSE(req->MoveNext());
  EXPECT_EQ(host.recorded, std::vector<engine::Object*>{objects[0].get()});
  EXPECT_EQ(RefOf("a.png")->refCount, 1);  // held by the owner's helper
  EXPECT_EQ(packages.GetRef(&package)->refCount, 1);
  EXPECT_TRUE(host.toFree.empty());  // not autoFree

  engine::Object::Destroy(owner);
  // By the end of this step the owner and its helper are gone. The asset's reference is released
  // with them, and the package count falls from 1 to 0.
  Step();
  EXPECT_EQ(packages.GetRef(&package)->refCount, 0);
  AssetLoadRequest::Free(req);
}

TEST_F(LoadRequestTest, FailedOrDeadOwnerLoadsRecordNothing) {
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  engine::GameObject* owner = engine::GameObject::Create("owner");
  req->set_path("missing.png");
  req->set_autoRefObject(owner);
  // A failed load still raises the event; subscribers recognise it by the null asset.
  req->AddOnCompleted([](AssetLoadRequest* r) { EXPECT_EQ(r->asset(), nullptr); });
  host.Serve(req);
  EXPECT_TRUE(host.recorded.empty());
  // With autoFree on and one subscriber, a failed request is queued for freeing just like a
  // successful one.
  EXPECT_EQ(host.toFree.size(), 1u);

  AssetLoadRequest* late = AssetLoadRequest::Get(false);
  late->set_path("b.png");
  // The owner must still be alive here, because the setter fixes hasAutoRef at this moment.
  // Destroying it afterwards leads Complete to the case where the flag is on but the object is
  // gone.
  late->set_autoRefObject(owner);
  engine::Object::DestroyImmediate(owner);
  host.Serve(late);
  EXPECT_EQ(host.recorded.size(), 1u);  // recorded, but tied to nobody
  EXPECT_EQ(RefOf("b.png")->refCount, 0);
  AssetLoadRequest::Free(late);
}

TEST_F(LoadRequestTest, AThrowingSubscriberDoesNotStopTheOthersOrTheFree) {
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_path("a.png");
  std::vector<int> order;
  req->AddOnCompleted([&](AssetLoadRequest*) {
    order.push_back(1);
    throw std::runtime_error("subscriber failed");
  });
  req->AddOnCompleted([&](AssetLoadRequest*) { order.push_back(2); });
  int removed = req->AddOnCompleted([&](AssetLoadRequest*) { order.push_back(3); });
  // Removed before completion, so its 3 must be missing from the order below.
  req->RemoveOnCompleted(removed);
  req->AddOnCompleted([&](AssetLoadRequest* r) {
    order.push_back(4);
    // Subscribing from within a subscriber is allowed; it does not run in this completion.
    r->AddOnCompleted([&](AssetLoadRequest*) { order.push_back(5); });
  });
  host.Serve(req);
  // 1 threw without stopping 2 and 4. 3 had been removed, and 5 joined the live list after
  // Complete had copied it.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(log().Count(engine::LogType::Error, "subscriber failed"), 1);
  // The free comes after the whole callback loop, so the exception from the first subscriber does
  // not prevent it.
  EXPECT_EQ(host.toFree, std::vector<AssetLoadRequest*>{req});
}

TEST_F(LoadRequestTest, AutoFreeWithoutSubscribersIsNotFreed) {
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_path("a.png");
  host.Serve(req);
  EXPECT_TRUE(req->isDone());
  EXPECT_TRUE(host.toFree.empty());
  // Complete returned early for lack of subscribers, before its autoFree step, so the test hands
  // the request back itself.
  AssetLoadRequest::Free(req);
}

TEST_F(LoadRequestTest, PoolingResetsLaterAndOnlyOnce) {
  while (AssetLoadRequest::pool().FreeCount() > 0) AssetLoadRequest::pool().Get();
  // The loop above emptied the pool, so this request is newly made and will be the only pooled one
  // after the flush. That makes the identity check at the end certain.
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_url("http://example.invalid/icon.png");
  EXPECT_TRUE(req->isUrl());
  EXPECT_EQ(req->url(), "http://example.invalid/icon.png");
  req->set_priority(5);
  req->set_type(&typeid(TestObject));
  req->AttachData("n", 3);
  req->AddOnCompleted([](AssetLoadRequest*) {});
  req->Complete();
  // Freed in its own completion, it is reset only when the free list is flushed.
  EXPECT_TRUE(req->isDone());
  // The request is now in toFree twice, and the flush offers it to the pool twice. A single Get
  // below leaves it no longer pooled, so the pool took it in only once.
  AssetLoadRequest::Free(req);  // a second free
  host.FlushFree();
  EXPECT_TRUE(AssetLoadRequest::pool().IsPooled(req));
  EXPECT_FALSE(req->isDone());
  EXPECT_EQ(req->path(), "");
  EXPECT_EQ(req->url(), "");
  EXPECT_FALSE(req->isUrl());
  EXPECT_EQ(req->priority(), AssetLoadRequest::Priority_Common);
  EXPECT_EQ(req->type(), nullptr);
  EXPECT_EQ(req->GetData("n"), nullptr);
  EXPECT_FALSE(req->HasOnCompleted());
  EXPECT_FALSE(req->autoFree());

  AssetLoadRequest* again = AssetLoadRequest::Get(false);
  // The pool hands out the same object, which is why a request must not be used after it has been
  // freed.
  EXPECT_EQ(again, req);
  EXPECT_FALSE(AssetLoadRequest::pool().IsPooled(req));
  AssetLoadRequest::Free(again);
}

TEST_F(LoadRequestTest, FreeWithoutAnAssetManagerDropsTheRequest) {
  AssetLoadRequest* req = AssetLoadRequest::Get(false);
  // With no current host, Free returns without queueing, so the request reaches neither the list
  // nor the pool.
  AssetRequestHost::SetCurrent(nullptr);
  AssetLoadRequest::Free(req);
  // Put back before the checks, so later calls in this test's lifetime find the host again.
  AssetRequestHost::SetCurrent(&host);
  EXPECT_TRUE(host.toFree.empty());
  EXPECT_FALSE(AssetLoadRequest::pool().IsPooled(req));
}

TEST_F(LoadRequestTest, UserData) {
  AssetLoadRequest* req = AssetLoadRequest::Get(false);
  EXPECT_EQ(req->GetData("x"), nullptr);
  EXPECT_EQ(req->GetDataValue<int>("x", 42), 42);
  // Wrapped in std::string on purpose: a bare literal would be stored as const char*, and asking
  // for std::string would then give null.
  req->AttachData("filePath", std::string("lua/logic.bundle"));
  req->AttachData("count", 7);
  ASSERT_NE(req->GetData<std::string>("filePath"), nullptr);
  EXPECT_EQ(*req->GetData<std::string>("filePath"), "lua/logic.bundle");
  EXPECT_EQ(req->GetData<int>("filePath"), nullptr);  // another type
  EXPECT_EQ(req->GetDataValue<int>("count", 0), 7);
  EXPECT_EQ(req->GetDataValue<int>("missing", -1), -1);
  // Attaching under an existing key replaces the value, so 7 becomes 8.
  req->AttachData("count", 8);
  EXPECT_EQ(req->GetDataValue<int>("count", 0), 8);
  AssetLoadRequest::Free(req);
}

// The routine keeps raw pointers across its suspension, so the request and the flag must outlive
// the wait.
engine::Routine WaitFor(AssetLoadRequest* req, bool* resumed) {
  co_await req->Wait();
  *resumed = true;
}

TEST_F(LoadRequestTest, RoutinesWaitUntilDone) {
  AssetLoadRequest* req = AssetLoadRequest::Get(false);
  req->set_path("a.png");
  bool resumed = false;
  engine::GameObject* go = engine::GameObject::Create("waiter");
  auto* mb = go->AddComponent<engine::MonoBehaviour>();
  mb->StartCoroutine(WaitFor(req, &resumed));
  // Several frames pass without a completion, to show that time alone does not end the wait.
  StepFrames(3);
  EXPECT_FALSE(resumed);
  host.Serve(req);
  // The wait is a condition to be tested again, not a subscription, so a step is run for the
  // routine to see it come true.
  Step();
  EXPECT_TRUE(resumed);
  AssetLoadRequest::Free(req);
}

// Adds nothing to the fixture; it only groups the batch tests under their own suite name.
class BatchTest : public LoadRequestTest {};

TEST_F(BatchTest, CompletesOnceWhenTheLastRequestCompletes) {
  AssetsLoadBatch batch;
  batch.AddRequest("a.png", nullptr);
  batch.AddRequest<TestObject>("b.png");
  batch.AddRequest("missing.png", nullptr);
  ASSERT_EQ(batch.GetRequests().size(), 3u);
  EXPECT_EQ(batch.GetRequest("b.png")->type(), &typeid(TestObject));
  EXPECT_EQ(batch.GetRequest("B.png"), nullptr);
  int calls = 0;
  // Starts at -1 so that a callback that did not run cannot pass for one that saw a count of 0.
  int refsSeen = -1;
  batch.Start([&](AssetsLoadBatch* b) {
    ++calls;
    EXPECT_TRUE(b->isDone());
    // The batch's own references are released before its callback.
    refsSeen = RefOf("a.png")->refCount;
  });
  EXPECT_EQ(host.started.size(), 3u);
  EXPECT_FALSE(batch.isDone());
  // The completions come in the order 0, 2, 1. The open count goes 3, 2, 1, 0, and the callback
  // must follow the last completion rather than the last request added.
  host.Serve(host.started[0]);
  EXPECT_EQ(RefOf("a.png")->refCount, 1);  // held for the batch until it completes
  host.Serve(host.started[2]);             // a failed load still counts down
  EXPECT_EQ(calls, 0);
  host.Serve(host.started[1]);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(refsSeen, 0);
  // The package count also covers b.png, whose reference must be gone as well.
  EXPECT_EQ(packages.GetRef(&package)->refCount, 0);
  // The batch took the auto-freeing requests over and frees them after its callback, once.
  EXPECT_EQ(host.toFree.size(), 3u);
}

TEST_F(BatchTest, CallerRequestsAreNotFreedAndSyncCompletionsCountDown) {
  // Each request now completes inside StartLoad, so the batch counts down to zero while its own
  // Start is still running.
  host.syncLoads = true;
  AssetLoadRequest* mine = AssetLoadRequest::Get(false);
  mine->set_path("c.png");
  AssetsLoadBatch batch;
  batch.AddRequest(mine);
  batch.AddRequest("a.png", nullptr);
  bool done = false;
  batch.Start([&](AssetsLoadBatch*) { done = true; });
  EXPECT_TRUE(done);  // completed inside Start
  // Only the request the batch made for "a.png" is queued. `mine` was taken with autoFree off, so
  // freeing it stays with the test.
  ASSERT_EQ(host.toFree.size(), 1u);
  EXPECT_NE(host.toFree[0], mine);
  AssetLoadRequest::Free(mine);
}

TEST_F(BatchTest, EmptyBatchIsDoneAndNeverCallsBack) {
  AssetsLoadBatch batch;
  bool called = false;
  // No completion will arrive to trigger the callback, so a caller that may start an empty batch
  // has to look at isDone().
  batch.Start([&](AssetsLoadBatch*) { called = true; });
  EXPECT_TRUE(batch.isDone());
  EXPECT_FALSE(batch.MoveNext());
  EXPECT_FALSE(called);
}

TEST_F(BatchTest, AThrowingCallerSubscriberStillLetsTheBatchComplete) {
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_path("a.png");
  // Subscribed before the batch gets the request, so it runs ahead of the batch's own subscriber.
  // The batch hears of the completion only because Complete catches each exception separately.
  req->AddOnCompleted([](AssetLoadRequest*) { throw std::runtime_error("caller failed"); });
  AssetsLoadBatch batch;
  batch.AddRequest(req);
  bool done = false;
  batch.Start([&](AssetsLoadBatch*) { done = true; });
  host.Serve(req);
  EXPECT_TRUE(done);
  EXPECT_EQ(host.toFree.size(), 1u);
}

TEST_F(BatchTest, ABatchGoneBeforeCompletingReleasesWhatItHolds) {
  // Declared outside the block because both requests are used after the batch is destroyed.
  AssetLoadRequest* first;
  AssetLoadRequest* second;
  {
    AssetsLoadBatch batch;
    batch.AddRequest("a.png", nullptr);
    batch.AddRequest("b.png", nullptr);
    batch.Start(nullptr);
    first = host.started[0];
    second = host.started[1];
    host.Serve(first);
    EXPECT_EQ(RefOf("a.png")->refCount, 1);
  }
  EXPECT_EQ(RefOf("a.png")->refCount, 0);
  // The batch frees only the request that had completed. The second is still loading and must not
  // return to the pool before it is served.
  EXPECT_EQ(host.toFree, std::vector<AssetLoadRequest*>{first});
  host.Serve(second);  // frees itself now
  EXPECT_EQ(host.toFree.size(), 2u);
  // No batch is left to take a reference when this load completes, so the count stays at 0.
  EXPECT_EQ(RefOf("b.png")->refCount, 0);
}

TEST_F(BatchTest, PreloadKeepsItsAssetsOnTheWeakList) {
  PreloadRequest preload;
  preload.AddRequest("a.png", nullptr);
  preload.AddRequest("missing.png", nullptr);
  bool done = false;
  preload.Start([&](AssetsLoadBatch*) { done = true; });
  host.Serve(host.started[0]);
  host.Serve(host.started[1]);
  EXPECT_TRUE(done);
  // Only a.png is listed; the failed load has no reference to keep.
  EXPECT_EQ(host.weak.Count(), 1);
  // The weak list is the one remaining holder: a count of 2 would mean that the batch had kept its
  // own reference too.
  EXPECT_EQ(RefOf("a.png")->refCount, 1);
  // Clearing the list drops that last reference, and the package is released along with it.
  host.weak.ClearRef();
  EXPECT_EQ(packages.GetRef(&package)->refCount, 0);
}

engine::Routine WaitForBatch(AssetsLoadBatch* batch, bool* resumed) {
  co_await batch->Wait();
  *resumed = true;
}

TEST_F(BatchTest, RoutinesWaitForTheBatch) {
  AssetsLoadBatch batch;
  batch.AddRequest("a.png", nullptr);
  batch.Start(nullptr);
  bool resumed = false;
  auto* mb = engine::GameObject::Create("waiter")->AddComponent<engine::MonoBehaviour>();
  // The routine holds the batch by address, so the batch stays in the test's scope until after the
  // resume.
  mb->StartCoroutine(WaitForBatch(&batch, &resumed));
  Step();
  EXPECT_FALSE(resumed);
  host.Serve(host.started[0]);
  Step();
  EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace assets
