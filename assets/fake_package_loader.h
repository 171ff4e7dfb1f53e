// FakePackageLoader: an in-memory package loader for the asset manager's tests and benchmarks.
// It implements the asset manager's package-loader interface (assets/package_loader.h) the way
// the package loader does (bundle map look-ups,
// asset records linked to package records, loads at once or completed by its per-frame routine,
// unloading of unreferenced packages) and counts what it was asked, without package files.
//
// Main thread only. The loader owns the objects it was given (plain objects and templates) and
// its records; handles it returns borrow them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/package_loader.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/text_asset.h"

namespace assets {

// The package object of the fake loader, with the scenes it lists.
class FakePackage final : public engine::Object {
 public:
  explicit FakePackage(std::string name) : engine::Object(Kind::Plain, std::move(name)) {}
  std::vector<std::string> scenes;
  std::vector<std::string> GetAllScenePaths() const { return scenes; }
};

class FakePackageLoader final : public IPackageLoader {
 public:
  bool preloadShader = false;  // a field, as the package loader has it

  struct AsyncAb final : PackageRequest {
    bool done = false;
    AssetHandle handle;
    bool isDone() const override { return done; }
    const AssetHandle& assetHandle() const override { return handle; }
  };

  explicit FakePackageLoader(std::string root) : m_root(std::move(root)) {}

  // Puts a plain asset (a text) under `assetPath` in package `abPath`; returns it.
  engine::TextAsset* AddText(const std::string& assetPath, const std::string& abPath) {
    auto text = std::make_unique<engine::TextAsset>(assetPath);
    engine::TextAsset* raw = text.get();
    AddEntry(assetPath, abPath, raw);
    m_plain.push_back(std::move(text));
    return raw;
  }
  // Puts a plain asset (a texture, a sprite, ...) under `assetPath` in package `abPath`; the
  // loader keeps it; returns it.
  template <class T>
  T* AddPlain(const std::string& assetPath, const std::string& abPath, std::unique_ptr<T> obj) {
    T* raw = obj.get();
    AddEntry(assetPath, abPath, raw);
    m_plain.push_back(std::move(obj));
    return raw;
  }
  // Puts an inactive, kept object template under `assetPath` in package `abPath`.
  engine::GameObject* AddTemplate(const std::string& assetPath, const std::string& abPath) {
    engine::GameObject* go = engine::GameObject::Create(assetPath);
    engine::Object::DontDestroyOnLoad(go);
    go->SetActive(false);
    AddEntry(assetPath, abPath, go);
    return go;
  }
  // The package object of `abPath` (made on first use), with its scenes.
  FakePackage* PackageOf(const std::string& abPath) {
    auto& p = m_packages[abPath];
    if (!p.object) p.object = std::make_unique<FakePackage>(abPath);
    return p.object.get();
  }

  // --- What the asset manager calls ---------------------------------------------------------
  const std::string& rootPath() const override { return m_root; }
  bool ContainAsset(std::string_view assetPath) const override {
    return m_map.find(assetPath) != m_map.end();
  }
  bool GetAbPath(std::string_view assetPath, std::string& abPath,
                 std::string& assetName) const override {
    auto it = m_map.find(assetPath);
    if (it == m_map.end()) {
      abPath.clear();
      assetName.clear();
      return false;
    }
    abPath = it->second.first;
    assetName = it->second.second;
    return true;
  }
  bool PreloadsShaders() const override { return preloadShader; }
  std::vector<AssetHandle> LoadAllShaders() override {
    std::vector<AssetHandle> out;
    for (const std::string& path : shaderPaths) {
      std::string abPath, name;
      if (GetAbPath(path, abPath, name)) out.push_back(LoadFromAb(abPath, name, nullptr));
    }
    return out;
  }
  engine::Routine AutoClear() override {
    autoClearStarted = true;
    return Idle();
  }
  engine::Routine ProcessAsyncLoadAb() override {
    pumpStarted = true;
    return Pump();
  }

  bool UnloadUnused(int, float) override {
    ++unloadUnusedCalls;
    UnloadUnreferenced();
    return true;
  }
  void UnloadUnusedTotal() override {
    ++unloadTotalCalls;
    while (UnloadUnreferenced()) {
    }
  }
  void Release() override { ++releaseCalls; }

  bool TryGetLoaded(const std::string& abPath, const std::string& assetName,
                    AssetHandle& out) override {
    auto it = m_packages.find(abPath);
    if (!reportLoaded || it == m_packages.end() || !it->second.loaded) {
      out = AssetHandle::invalid;
      return false;
    }
    if (assetName.empty()) {
      out = PackageHandle(abPath);
      return true;
    }
    if (!it->second.loadedAssets.count(assetName)) {
      out = AssetHandle::invalid;
      return false;
    }
    out = AssetHandleOf(abPath, assetName);
    return true;
  }
  AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName,
                         const std::type_info* type) override {
    ++syncLoads;
    return Load(abPath, assetName, type);
  }
  AssetHandle Load(const std::string& abPath, const std::string& assetName, const std::type_info*) {
    if (!OpenPackage(abPath)) return AssetHandle::invalid;
    if (assetName.empty()) return PackageHandle(abPath);
    if (!m_objects.count(assetName)) return AssetHandle::invalid;
    m_packages[abPath].loadedAssets.insert(assetName);
    return AssetHandleOf(abPath, assetName);
  }
  AssetHandle LoadAssetBundle(const std::string& abPath) override {
    return OpenPackage(abPath) ? PackageHandle(abPath) : AssetHandle::invalid;
  }
  // Completed by the loader's routine in the next frame.
  bool LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                       AssetLoadRequest* req) override {
    ++asyncLoads;
    m_pending.push_back({abPath, assetName, req});
    return true;
  }
  // Done at once.
  std::shared_ptr<const PackageRequest> LoadPackageAsync(const std::string& abPath, int) override {
    auto r = std::make_shared<AsyncAb>();
    r->done = true;
    r->handle = LoadAssetBundle(abPath);
    return r;
  }
  std::vector<std::string> ScenePathsOf(const engine::Object* package) const override {
    auto* p = dynamic_cast<const FakePackage*>(package);
    return p ? p->GetAllScenePaths() : std::vector<std::string>{};
  }

  // Completes every pending asynchronous load now.
  void CompletePending() {
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (Pending& p : pending) {
      p.req->set_assetHandle(Load(p.abPath, p.assetName, p.req->type()));
      p.req->Complete();
    }
  }

  // Completes the pending loads of one asset now, leaving the others pending.
  void CompletePending(const std::string& assetName) {
    std::vector<Pending> pending;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
      if (it->assetName == assetName) {
        pending.push_back(*it);
        it = m_pending.erase(it);
      } else {
        ++it;
      }
    }
    for (Pending& p : pending) {
      p.req->set_assetHandle(Load(p.abPath, p.assetName, p.req->type()));
      p.req->Complete();
    }
  }

  bool IsPackageLoaded(const std::string& abPath) const {
    auto it = m_packages.find(abPath);
    return it != m_packages.end() && it->second.loaded;
  }
  AssetRefPtr PackageRef(const std::string& abPath) {
    auto it = m_packages.find(abPath);
    return it == m_packages.end() || !it->second.loaded
               ? nullptr
               : bundleRefManager.GetRef(it->second.object.get());
  }
  int PendingCount() const { return static_cast<int>(m_pending.size()); }

  std::vector<std::string> shaderPaths;
  int syncLoads = 0;
  int asyncLoads = 0;
  int unloadUnusedCalls = 0;
  int unloadTotalCalls = 0;
  int releaseCalls = 0;
  bool autoClearStarted = false;
  bool pumpStarted = false;
  // When false, the routine leaves pending loads to CompletePending().
  bool autoComplete = true;
  // When false, TryGetLoaded finds nothing, so every request is a counted load.
  bool reportLoaded = true;
  AssetRefManager assetRefManager{"AssetRefManager"};
  AssetRefManager bundleRefManager{"BundleRefManager"};

 private:
  struct PackageState {
    std::unique_ptr<FakePackage> object;
    bool loaded = false;
    std::set<std::string> loadedAssets;
  };
  struct Pending {
    std::string abPath;
    std::string assetName;
    AssetLoadRequest* req;
  };

  void AddEntry(const std::string& assetPath, const std::string& abPath, engine::Object* obj) {
    m_map[assetPath] = {abPath, assetPath};
    m_objects[assetPath] = obj;
    PackageOf(abPath);
  }
  bool OpenPackage(const std::string& abPath) {
    auto it = m_packages.find(abPath);
    if (it == m_packages.end()) return false;
    if (!it->second.loaded) {
      it->second.loaded = true;
      bundleRefManager.GetOrCreateRef(it->second.object.get());
    }
    return true;
  }
  AssetHandle PackageHandle(const std::string& abPath) {
    FakePackage* p = m_packages[abPath].object.get();
    return AssetHandle(p, bundleRefManager.GetOrCreateRef(p));
  }
  AssetHandle AssetHandleOf(const std::string& abPath, const std::string& assetName) {
    engine::Object* obj = m_objects[assetName];
    AssetRefPtr ref = assetRefManager.GetOrCreateRef(obj);
    ref->linkRef = bundleRefManager.GetOrCreateRef(m_packages[abPath].object.get());
    return AssetHandle(obj, ref);
  }
  // Unloads every loaded package whose record holds no reference (its assets' records go
  // invalid); true when one was unloaded.
  bool UnloadUnreferenced() {
    bool any = false;
    for (auto& [abPath, p] : m_packages) {
      if (!p.loaded || bundleRefManager.HasRef(p.object.get())) continue;
      for (const std::string& name : p.loadedAssets) assetRefManager.DestroyRef(m_objects[name]);
      p.loadedAssets.clear();
      bundleRefManager.DestroyRef(p.object.get());
      p.loaded = false;
      any = true;
    }
    return any;
  }

  // Both wait a frame, then run once per frame (the idle one doing nothing).
  static engine::Routine Idle() {
    for (;;) co_await engine::NextFrame{};
  }
  engine::Routine Pump() {
    co_await engine::NextFrame{};
    for (;;) {
      if (autoComplete) CompletePending();
      co_await engine::NextFrame{};
    }
  }

  std::string m_root;
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> m_map;
  std::map<std::string, engine::Object*> m_objects;
  std::map<std::string, PackageState> m_packages;
  std::vector<std::unique_ptr<engine::Object>> m_plain;
  std::vector<Pending> m_pending;
};

}  // namespace assets
