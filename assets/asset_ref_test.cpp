#include "assets/asset_ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/asset_ref_helper.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

// A plain engine object standing for a package or an asset.
class TestObject : public engine::Object {
 public:
  explicit TestObject(std::string name) : Object(Kind::Plain, std::move(name)) {}
};

class AssetRefTest : public testing_support::EngineTest {
 protected:
  AssetRefTest() : packages("BundleRefManager"), assets("AssetRefManager") {}

  // An asset record linked to a package record, as the package loader makes them.
  AssetRefPtr AssetOf(const TestObject& asset, const TestObject& owner) {
    AssetRefPtr r = assets.GetOrCreateRef(&asset);
    r->linkRef = packages.GetOrCreateRef(&owner);
    return r;
  }

  AssetRefManager packages;
  AssetRefManager assets;
  TestObject package{"ui.bundle"};
  TestObject icon{"icon.png"};
  TestObject frame{"frame.png"};
};

TEST_F(AssetRefTest, ReferencesChainFromAssetsToTheirPackage) {
  AssetRefPtr a = AssetOf(icon, package);
  AssetRefPtr b = AssetOf(frame, package);
  AssetRefPtr p = packages.GetRef(&package);

  a->Ref();  // 0 -> 1 references the package once
  a->Ref();  // 1 -> 2 does not
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(p->refCount, 1);
  b->Ref();  // a second asset from 0 -> 1 adds to the package
  EXPECT_EQ(p->refCount, 2);
  p->Ref();  // a direct holder of the package
  EXPECT_EQ(p->refCount, 3);
  EXPECT_TRUE(packages.HasRef(&package));

  a->UnRef();
  EXPECT_EQ(p->refCount, 3);
  a->UnRef();  // a's last reference releases the package once
  EXPECT_EQ(p->refCount, 2);
  b->UnRef();
  p->UnRef();
  EXPECT_EQ(p->refCount, 0);
  EXPECT_FALSE(packages.HasRef(&package));
  EXPECT_EQ(a->ToString(), "refCount:0");
}

TEST_F(AssetRefTest, ReleasingBelowZeroWarnsKeepsZeroAndReleasesTheLinkOnce) {
  AssetRefPtr a = AssetOf(icon, package);
  AssetRefPtr p = packages.GetRef(&package);
  p->Ref();
  p->Ref();
  a->UnRef();
  EXPECT_EQ(a->refCount, 0);
  EXPECT_EQ(p->refCount, 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetRef::UnRef refCount < 0"), 1);
}

TEST_F(AssetRefTest, TableOperations) {
  EXPECT_EQ(assets.GetOrCreateRef(nullptr), nullptr);
  AssetRefPtr a = assets.GetOrCreateRef(&icon);
  EXPECT_EQ(assets.GetOrCreateRef(&icon), a);
  EXPECT_EQ(assets.GetRef(icon.GetInstanceID()), a);
  EXPECT_EQ(AssetRefManager::GetRefId(&icon), icon.GetInstanceID());
  EXPECT_TRUE(a->valid());
  EXPECT_FALSE(assets.HasRef(&icon));  // no references yet

  EXPECT_FALSE(assets.HasRef(nullptr));
  assets.DestroyRef(nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetRefManager.HasRef asset is null"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetRefManager.DestroyRef asset is null"), 1);

  a->Ref();
  assets.DestroyRef(&icon);
  EXPECT_FALSE(a->valid());  // invalid for whoever still holds it
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(assets.GetRef(&icon), nullptr);
  EXPECT_NE(assets.GetOrCreateRef(&icon), a);  // a fresh record afterwards

  AssetRefPtr f = assets.GetOrCreateRef(&frame);
  f->manager = nullptr;  // as if another table had destroyed it
  assets.ClearInValidRef();
  EXPECT_EQ(assets.GetRef(&frame), nullptr);
  EXPECT_EQ(assets.Count(), 1);
  AssetRefPtr kept = assets.GetRef(&icon);
  assets.ClearRefs();
  EXPECT_EQ(assets.Count(), 0);
  EXPECT_TRUE(kept->valid());  // records themselves are untouched
}

TEST_F(AssetRefTest, ListHoldsOneReferencePerDistinctValidRecord) {
  AssetRefPtr a = AssetOf(icon, package);
  AssetRefPtr b = AssetOf(frame, package);
  AssetRefList list;
  list.AddRef(a);
  list.AddRef(a);
  list.AddRef(nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(a->refCount, 1);

  AssetRefPtr stray = std::make_shared<AssetRef>();  // no table: invalid
  list.AddRef(stray);
  EXPECT_FALSE(list.Contains(stray));

  EXPECT_FALSE(list.RemoveRef(b));  // not in the list: releases nothing
  EXPECT_EQ(b->refCount, 0);
  EXPECT_EQ(log().Count("refCount < 0"), 0);

  list.AddRange({b, a});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(packages.GetRef(&package)->refCount, 2);
  EXPECT_TRUE(list.RemoveRef(a));
  EXPECT_EQ(a->refCount, 0);

  // A record destroyed afterwards is skipped by ClearRef.
  assets.DestroyRef(&frame);
  list.ClearRef();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(b->refCount, 1);
  EXPECT_EQ(packages.GetRef(&package)->refCount, 1);
}

TEST_F(AssetRefTest, HandleValidityFollowsTheObject) {
  EXPECT_FALSE(AssetHandle::invalid.isValid());
  AssetHandle::invalid.RefAsset();  // nothing happens
  AssetHandle::invalid.RleaseAssetRef();

  auto doomed = std::make_unique<TestObject>("doomed.png");
  AssetRefPtr r = assets.GetOrCreateRef(doomed.get());
  AssetHandle h(doomed.get(), r);
  EXPECT_TRUE(h.isValid());
  h.RefAsset();
  EXPECT_EQ(r->refCount, 1);
  h.RleaseAssetRef();
  EXPECT_EQ(r->refCount, 0);

  AssetHandle noRecord(doomed.get(), nullptr);
  EXPECT_FALSE(noRecord.isValid());

  engine::Object::DestroyImmediate(doomed.get());
  EXPECT_EQ(h.asset(), nullptr);
  EXPECT_FALSE(h.isValid());
  h.RefAsset();
  EXPECT_EQ(r->refCount, 0);

  // A destroyed record: the handle stays valid as a pair but references nothing.
  AssetRefPtr p = packages.GetOrCreateRef(&package);
  AssetHandle ph(&package, p);
  packages.DestroyRef(&package);
  ph.RefAsset();
  EXPECT_EQ(p->refCount, 0);
}

TEST_F(AssetRefTest, HelperReleasesItsRecordsOnceWhenItsObjectGoes) {
  AssetRefPtr a = AssetOf(icon, package);
  AssetRefPtr b = AssetOf(frame, package);
  engine::GameObject* go = engine::GameObject::Create("panel");
  auto* helper = go->AddComponent<AssetRefHelper>();
  EXPECT_EQ(helper->refList(), nullptr);
  helper->UnRef(a);  // no list yet: nothing
  helper->RefAsset(a);
  helper->RefAsset(a);
  helper->RefAsset(b);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(packages.GetRef(&package)->refCount, 2);
  helper->UnRef(b);
  EXPECT_EQ(b->refCount, 0);
  helper->UnRef(nullptr);

  engine::Object::Destroy(go);
  Step();
  EXPECT_EQ(a->refCount, 0);
  EXPECT_EQ(packages.GetRef(&package)->refCount, 0);
  EXPECT_EQ(log().Count("refCount < 0"), 0);
}

TEST_F(AssetRefTest, HelperOnAnObjectThatNeverWokeStillReleases) {
  AssetRefPtr a = AssetOf(icon, package);
  engine::GameObject* go = engine::GameObject::Create("hidden");
  go->SetActive(false);
  auto* helper = go->AddComponent<AssetRefHelper>();
  helper->RefAsset(a);
  engine::Object::DestroyImmediate(go);
  Step();  // memory reclaimed at the end of the frame
  EXPECT_EQ(a->refCount, 0);
  EXPECT_EQ(packages.GetRef(&package)->refCount, 0);
}

}  // namespace
}  // namespace assets
